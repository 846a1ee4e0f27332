# The same work as the extraction core of garner-bench-extract, written the way a Python user
# would: split the page at the first-record marker with str.find, cut the four fields between
# their start and end texts, clean each value as HtmlToText does, and drop records whose title
# was seen before (ignoring letter case); an "&" that "&amp;" leaves starts no further
# character reference. Prints records taken, records dropped, a digest of
# the kept values and the processor seconds the work took (best of three). With
# "PAGE --csv FILE" it does the work once and writes the kept records to FILE as CSV.
import hashlib
import html.entities
import re
import sys
import time

MARKER = '<li class="item">'
FIELDS = [('<h3 class="t">', '</h3>'), ('<span class="p">', '</span>'),
          ('<a class="link" href="', '"'), ('<div class="d">', '</div>')]


def trim(text):
    start, end = 0, len(text)
    while start < end and text[start] <= ' ':
        start += 1
    while end > start and text[end - 1] <= ' ':
        end -= 1
    return text[start:end]


def remove_blocks(text, find, m1, m2):
    start1 = find.find(m1)
    if start1 < 0:
        return text
    out = []
    rest = 0
    while start1 >= 0:
        end2 = find.find(m2, rest)
        if end2 < 0:
            break
        out.append(text[rest:start1])
        rest = end2 + len(m2)
        if start1 < rest:
            start1 = find.find(m1, rest)
    tail = text[rest:]
    if trim(tail):
        out.append(tail)
    return ''.join(out)


def ascii_lower(text):
    return text.translate(LOWER)


LOWER = {c: c + 32 for c in range(ord('A'), ord('Z') + 1)}


# Stands for an "&" that replacing "&amp;" left, until the last step.
LEFT_AMP = '\uffff'
REFERENCE = re.compile('&(#[0-9]+|#[xX][0-9A-Fa-f]+|[0-9A-Za-z]+);')
WINDOWS_1252_HIGH = bytes(range(0x80, 0xA0)).decode('cp1252', errors='surrogateescape')


def code_point(code):
    if code == 0 or code > 0x10FFFF or 0xD800 <= code <= 0xDFFF:
        return '\ufffd'
    if 0x80 <= code <= 0x9F:
        char = WINDOWS_1252_HIGH[code - 0x80]
        return chr(code) if '\udc80' <= char <= '\udcff' else char
    return chr(code)


def reference(match):
    name = match.group(1)
    if name[0] == '#':
        text = code_point(int(name[2:], 16) if name[1] in 'xX' else int(name[1:]))
    else:
        text = html.entities.html5.get(name + ';')
        if text is None:
            return match.group(0)
    return text.replace('\xa0', ' ')


def html_to_text(text):
    body = ascii_lower(text).find('<body')
    if body > 0:
        text = text[body:]
    text = remove_blocks(text, ascii_lower(text), '<script', '</script>')
    text = remove_blocks(text, ascii_lower(text), '<style', '</style>')
    text = remove_blocks(text, text, '<', '>')
    text = text.replace('\r\n', '')
    amp = LEFT_AMP if '&' in text and LEFT_AMP not in text else '&'
    text = text.replace('&nbsp;', ' ').replace('&amp;', amp)
    for entity, char in (('lt;', '<'), ('gt;', '>'), ('quot;', '"'), ('qpos;', "'")):
        text = text.replace('&' + entity, char).replace(amp + entity, char)
    text = trim(text)
    lower = text.lower()
    if 'nbsp;' in lower:
        parts, at = [], 0
        while True:
            found = min((f for f in (lower.find('&nbsp;', at), lower.find(amp + 'nbsp;', at)) if f >= 0),
                        default=-1)
            if found < 0:
                break
            parts.append(text[at:found])
            parts.append(' ')
            at = found + 6
        parts.append(text[at:])
        text = ''.join(parts)
    if '&' in text:
        text = REFERENCE.sub(reference, text)
    return text.replace(LEFT_AMP, '&') if amp == LEFT_AMP else text


def cut(record, start, end):
    at = record.find(start)
    if at < 0:
        return None
    value = record[at + len(start):]
    stop = value.find(end)
    if stop >= 0:
        value = value[:stop]
    value = html_to_text(value).replace('\r', ' ').replace('\n', ' ')
    return trim(value)


def extract(page):
    taken = dropped = 0
    keys = set()
    kept = []
    at = page.find(MARKER)
    rest = page[at + len(MARKER):] if at >= 0 else page
    pos = 0
    while True:
        nxt = rest.find(MARKER, pos)
        record = rest[pos:nxt] if nxt >= 0 else rest[pos:]
        values = [cut(record, s, e) for s, e in FIELDS]
        if all(v is None for v in values):
            break
        taken += 1
        values = ['' if v is None else v for v in values]
        key = '#' + values[0]
        if key.lower() in keys:
            dropped += 1
        else:
            keys.add(key.lower())
            kept.append('\t'.join(values))
        if nxt < 0:
            break
        pos = nxt + len(MARKER)
    return taken, dropped, kept


def csv_field(value):
    if any(c in value for c in ',"\r\n'):
        return '"' + value.replace('"', '""') + '"'
    return value


def write_csv(path, kept):
    """The kept records as CSV, the form garner-tool extract writes (without its extra columns)."""
    with open(path, 'w', encoding='utf-8-sig', newline='') as f:
        f.write(','.join(name for name, _, _ in NAMED_FIELDS) + '\r\n')
        for record in kept:
            f.write(','.join(csv_field(value) for value in record.split('\t')) + '\r\n')


NAMED_FIELDS = [('标题',) + FIELDS[0], ('价格',) + FIELDS[1], ('链接',) + FIELDS[2], ('描述',) + FIELDS[3]]


def main():
    with open(sys.argv[1], encoding='utf-8', newline='') as f:
        page = f.read()
    if len(sys.argv) == 4 and sys.argv[2] == '--csv':
        # As a user runs such a script: one pass, the kept records written out.
        taken, dropped, kept = extract(page)
        write_csv(sys.argv[3], kept)
        print(taken, dropped)
        return
    best = None
    for _ in range(3):
        began = time.process_time()
        taken, dropped, kept = extract(page)
        seconds = time.process_time() - began
        best = seconds if best is None else min(best, seconds)
    digest = hashlib.md5('\n'.join(kept).encode('utf-8')).hexdigest()
    print(taken, dropped, digest, f'{best:.6f}')


if __name__ == '__main__':
    main()
