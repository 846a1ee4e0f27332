/*
 * Keeps an initialisation file in memory as a list of lines and answers each read or write by
 * scanning those lines. The constructor splits the decoded text into lines. FindSection finds the
 * first "[name]" line that matches without regard to case. SectionEnd runs from there to the next
 * section line, and FindKey looks between the two for the first "key=" line. Writes edit FLines in
 * place, and only UpdateFile turns the lines back into text, in the encoding the file was read in.
 */
#include "IniFile.h"

#include "SafeFile.h"

#include <QFile>

namespace {

// Only spaces and tabs count as blanks; any other white space stays part of a name or value.
bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QStringView TrimBlanks(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && IsBlank(text[start]))
        ++start;
    while (end > start && IsBlank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// The section name of a "[name]" line, or a null view for any other line.
QStringView SectionName(QStringView line)
{
    const QStringView trimmed = TrimBlanks(line);
    if (!trimmed.startsWith(u'['))
        return {};
    // The name runs to the first ']' and anything after it is ignored, so "  [ Main ] x" gives
    // Main.
    const qsizetype close = trimmed.indexOf(u']');
    if (close < 0)
        return {};
    return TrimBlanks(trimmed.mid(1, close - 1));
}

bool IsComment(QStringView line)
{
    // A comment needs ';' as its first non-blank character; a ';' later in a line is part of the
    // value.
    const QStringView trimmed = TrimBlanks(line);
    return trimmed.startsWith(u';');
}

QStringView KeyOf(QStringView line)
{
    // Without '=' the whole trimmed line is the key, so FindKey and ReadSection skip such lines
    // before asking for it.
    const qsizetype eq = line.indexOf(u'=');
    return TrimBlanks(eq < 0 ? line : line.left(eq));
}

QString ValueOf(QStringView line)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return {};
    QStringView value = TrimBlanks(line.mid(eq + 1));
    // Quotes go only when the same quote opens and closes the value: key = "a b" gives a b, while
    // 'a b" keeps both quotes.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    // The cap applies after the quotes are removed, so a quoted value can still keep 2,047
    // characters of its own.
    return value.left(TIniFile::MaxValueLength).toString();
}

bool SameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A line break inside a value or name would split its line and change the file's
// structure; the profile service cannot store one either, so it becomes a blank.
QString OneLine(const QString &text)
{
    QString result = text;
    result.replace(u'\r', u' ').replace(u'\n', u' ');
    return result;
}

} // namespace

TIniFile::TIniFile(const QString &fileName)
    : FFileName(fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // FEncoding remembers how the bytes were decoded so that UpdateFile writes them back the same
    // way. A file that cannot be opened leaves FLines empty and the default encoding in place.
    const TDecodedText decoded = DecodeText(file.readAll());
    FEncoding = decoded.Encoding;
    const QString &text = decoded.Text;
    // Lines end at CR LF, CR or LF.
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            FLines.append(text.mid(start, i - start));
            // A CR directly followed by LF is one break: "a\r\nb" gives a and b, while "a\r\rb"
            // gives a, an empty line and b.
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    // A last line without a break is still kept, but a trailing break adds no empty line, so "a\n"
    // reads as the single line a.
    if (start < text.size())
        FLines.append(text.mid(start));
}

qsizetype TIniFile::FindSection(const QString &section) const
{
    // Only the first section of a name is found, so reads, writes and erasures all act on it, and
    // a later section with the same name stays out of their reach.
    for (qsizetype i = 0; i < FLines.size(); ++i) {
        const QStringView name = SectionName(FLines[i]);
        if (!name.isNull() && SameName(name, section))
            return i;
    }
    return -1;
}

qsizetype TIniFile::SectionEnd(qsizetype sectionLine) const
{
    qsizetype i = sectionLine + 1;
    // Comments and blank lines before the next header belong to the section, so EraseSection
    // removes them as well.
    while (i < FLines.size() && SectionName(FLines[i]).isNull())
        ++i;
    return i;
}

qsizetype TIniFile::FindKey(qsizetype sectionLine, const QString &key) const
{
    const qsizetype end = SectionEnd(sectionLine);
    for (qsizetype i = sectionLine + 1; i < end; ++i) {
        const QString &line = FLines[i];
        // Comment lines and lines without '=' are never keys, and the first matching key wins.
        if (IsComment(line) || !line.contains(u'='))
            continue;
        // Both sides are trimmed, so " Name " finds the line "name=1".
        if (SameName(KeyOf(line), TrimBlanks(key)))
            return i;
    }
    return -1;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const qsizetype sectionLine = FindSection(section);
    // The default is capped like a stored value, so the caller gets at most MaxValueLength
    // characters either way.
    if (sectionLine < 0)
        return defaultValue.left(MaxValueLength);
    const qsizetype keyLine = FindKey(sectionLine, key);
    if (keyLine < 0)
        return defaultValue.left(MaxValueLength);
    return ValueOf(FLines[keyLine]);
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    // The value is written untrimmed and unquoted; reading it back strips blanks at its ends and
    // one pair of matching quotes, so such a value does not read back as written.
    const QString line = OneLine(TrimBlanks(key).toString()) + u'=' + OneLine(value);
    qsizetype sectionLine = FindSection(section);
    // A missing section is added at the end of the file, its header and then the line, with no
    // blank line before it.
    if (sectionLine < 0) {
        FLines.append(u'[' + OneLine(section) + u']');
        FLines.append(line);
        return;
    }
    const qsizetype keyLine = FindKey(sectionLine, key);
    // An existing key line is replaced whole, so the key's old spelling and spacing are lost.
    if (keyLine >= 0) {
        FLines[keyLine] = line;
        return;
    }
    // New keys go after the section's last non-empty line, so the blank line that
    // separates it from the next section stays where it is.
    qsizetype insertAt = SectionEnd(sectionLine);
    // Example: for "[A]", "x=1", "", "[B]", SectionEnd is 3 and the blank line moves insertAt to
    // 2, giving "[A]", "x=1", "y=2", "", "[B]".
    while (insertAt > sectionLine + 1 && TrimBlanks(FLines[insertAt - 1]).isEmpty())
        --insertAt;
    FLines.insert(insertAt, line);
}

bool TIniFile::SectionExists(const QString &section) const
{
    return FindSection(section) >= 0;
}

QStringList TIniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    const qsizetype sectionLine = FindSection(section);
    if (sectionLine < 0)
        return keys;
    const qsizetype end = SectionEnd(sectionLine);
    for (qsizetype i = sectionLine + 1; i < end; ++i) {
        const QString &line = FLines[i];
        if (IsComment(line) || !line.contains(u'='))
            continue;
        const QString key = KeyOf(line).toString();
        bool seen = false;
        // Duplicates are dropped by a scan that ignores case, so "Key" followed by "KEY" lists
        // only Key.
        for (const QString &k : std::as_const(keys))
            seen = seen || SameName(k, key);
        if (!seen)
            keys.append(key);
    }
    return keys;
}

QStringList TIniFile::ReadSections() const
{
    QStringList sections;
    for (const QString &line : FLines) {
        // Every header counts here, so a section name that appears twice is listed twice.
        const QStringView name = SectionName(line);
        if (!name.isNull())
            sections.append(name.toString());
    }
    return sections;
}

void TIniFile::EraseSection(const QString &section)
{
    const qsizetype sectionLine = FindSection(section);
    if (sectionLine < 0)
        return;
    // Removes the header and every line up to the next header, or up to the end of the file.
    FLines.remove(sectionLine, SectionEnd(sectionLine) - sectionLine);
}

void TIniFile::DeleteKey(const QString &section, const QString &key)
{
    const qsizetype sectionLine = FindSection(section);
    if (sectionLine < 0)
        return;
    const qsizetype keyLine = FindKey(sectionLine, key);
    // Only the first of equal keys goes; a later duplicate then becomes the one ReadString
    // returns.
    if (keyLine >= 0)
        FLines.removeAt(keyLine);
}

void TIniFile::UpdateFile()
{
    QString text;
    // Every line, including the last, ends in CR LF, whatever line breaks the file had when it was
    // read.
    for (const QString &line : std::as_const(FLines))
        text += line + u"\r\n";
    WriteFileAtomically(FFileName, EncodeText(text, FEncoding));
}
