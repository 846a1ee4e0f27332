# A long unattended run: garner-tool run over PAGES local list pages of RECORDS records each,
# paged by "下一页", waiting time 0. Every 100 pages it samples the resident memory of
# garner-tool and of the browser's processes (its descendants) and prints one line of the
# curve; at the end it checks data.dat (every record exactly once) and the run log's size,
# and prints Garner's growth per record from page 200 on. Two figures for Garner: its
# resident size, and its anonymous memory (the heap and the stacks, without the pages of
# its libraries' files, which come in as code paths are first used and are shared). A run
# of the same pages with one record each (RECORDS 1) shows what a page costs besides its
# records. With GARNER_SOAK_HEAPTRACK=PATH the run goes under heaptrack, which records to
# PATH.zst for bench/heap_growth.py.
#
#   python3 bench/soak.py build/bench/bin/garner-tool [PAGES] [RECORDS]
import http.server
import os
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

TOOL = sys.argv[1] if len(sys.argv) > 1 else 'build/bench/bin/garner-tool'
PAGES = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
RECORDS = int(sys.argv[3]) if len(sys.argv) > 3 else 20
SAMPLE_EVERY = 100


def page(n):
    rows = ''.join('<li class="rec"><b>Name of P%dR%d</b> <i>P%dR%d</i> <span>%s</span></li>\n'
                   % (n, r, n, r, 'text ' * 8) for r in range(RECORDS))
    nxt = '<a href="/list%d.html">下一页</a>' % (n + 1) if n < PAGES else ''
    return ('<html><head><meta charset="utf-8"></head><body><h1>Page %d</h1><ul>\n%s</ul>%s</body></html>'
            % (n, rows, nxt)).encode('utf-8')


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        try:
            n = int(self.path.removeprefix('/list').removesuffix('.html'))
            body = page(n) if 1 <= n <= PAGES else None
        except ValueError:
            body = None
        self.send_response(200 if body else 404)
        self.send_header('Content-Type', 'text/html; charset=utf-8')
        self.send_header('Content-Length', str(len(body or b'')))
        self.end_headers()
        self.wfile.write(body or b'')

    def log_message(self, *args):
        pass


def status_kb(pid, field):
    try:
        with open('/proc/%d/status' % pid) as status:
            for line in status:
                if line.startswith(field + ':'):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def rss_kb(pid):
    return status_kb(pid, 'VmRSS')


def descendants(root):
    children = {}
    for entry in os.listdir('/proc'):
        if entry.isdigit():
            try:
                with open('/proc/%s/stat' % entry) as stat:
                    ppid = int(stat.read().rsplit(')', 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    found, todo = [], [root]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def command_of(pid):
    try:
        with open('/proc/%d/cmdline' % pid, 'rb') as cmdline:
            return cmdline.read().split(b'\0')[0].decode(errors='replace')
    except OSError:
        return ''


def tool(home, *args, **kw):
    return subprocess.run([TOOL, '--home', home] + list(args), capture_output=True, text=True, **kw)


def main():
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = 'http://127.0.0.1:%d' % server.server_port
    home = tempfile.mkdtemp(prefix='garner-soak-')
    category = tool(home, 'rules', 'mkdir', 'Soak').stdout.strip()
    rule = ('{"ANAME": "soak", "URL": {"URL_URL": "%s/list1.html"},'
            ' "MEMO": [{"NAME": "NAME", "VALUE": "{#start#}<b>{#@#}{#end#}</b>{#@#}"},'
            '          {"NAME": "CODE", "VALUE": "{#start#}<i>{#@#}{#end#}</i>{#@#}"}],'
            ' "MEMO2": {"MEMO_SOURCE": "1-网页", "MEMO_FIRSTRECBS": "<li class=\\"rec\\">", "MEMO_WAINTTIME": "0"},'
            ' "PAGE": {"PAGE_NEEDGOPAGE": "1", "PAGE_GOPAGEBS": "下一页"}}' % base)
    put = tool(home, 'rules', 'put', '--parent', category, '-', input=rule)
    if put.returncode != 0:
        sys.exit('rules put failed: ' + put.stderr.strip())
    rule_id = put.stdout.strip()
    log_path = os.path.join(home, 'run.log')
    started = time.time()
    command = [TOOL, '--home', home, 'run', rule_id, '--log', log_path]
    heaptrack = os.environ.get('GARNER_SOAK_HEAPTRACK')
    runner = TOOL + '-browser'   # what garner-tool execs for a run
    if heaptrack:
        # heaptrack follows no exec: it starts the run's own program.
        command = ['heaptrack', '-o', heaptrack, runner] + command[1:]
    run = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    print('pages  seconds  garner_MB  garner_anon_MB  browser_MB  log_KB', flush=True)
    curve = []
    next_sample = SAMPLE_EVERY
    while run.poll() is None:
        time.sleep(1)
        try:
            with open(log_path, encoding='utf-8', errors='replace') as log:
                text = log.read()
        except OSError:
            continue
        reached = text.count('成功跳转到第') + 1
        if reached >= next_sample:
            garner_pid = run.pid
            if heaptrack:
                runners = [p for p in descendants(run.pid) if os.path.basename(command_of(p)) == os.path.basename(runner)]
                garner_pid = runners[0] if runners else run.pid
            garner = rss_kb(garner_pid) / 1024
            anon = status_kb(garner_pid, 'RssAnon') / 1024
            browser = sum(rss_kb(p) for p in descendants(garner_pid)) / 1024
            window_log = text.rsplit('开始采集，网址为', 1)[-1]
            curve.append((reached, garner, browser, anon))
            print('%5d  %7.0f  %9.1f  %14.1f  %10.1f  %6d' % (reached, time.time() - started, garner, anon, browser,
                                                               len(window_log.encode()) // 1024), flush=True)
            next_sample += SAMPLE_EVERY
    out, err = run.communicate()
    print('exit', run.returncode, out.strip(), err.strip()[-2000:] if run.returncode else '')
    db = sqlite3.connect(os.path.join(home, 'data', rule_id, 'data.dat'))
    titles = [r[0] for r in db.execute('select title from columns order by position')]
    code = titles.index('CODE')
    codes = [r[code + 1] for r in db.execute('select * from rows')]
    expected = {'P%dR%d' % (n, r) for n in range(1, PAGES + 1) for r in range(RECORDS)}
    print('data.dat rows %d, distinct %d, expected %d, missing %d, unexpected %d'
          % (len(codes), len(set(codes)), len(expected), len(expected - set(codes)), len(set(codes) - expected)))
    late = [c for c in curve if c[0] >= 200]
    if len(late) >= 2:
        pages = late[-1][0] - late[0][0]
        records = pages * RECORDS
        for name, column in (('resident', 1), ('anonymous', 3)):
            grown = (late[-1][column] - late[0][column]) * 1024 * 1024
            print('garner %s growth from page %d to %d: %.1f MB, %.0f bytes per record, %.0f per page'
                  % (name, late[0][0], late[-1][0], grown / 1048576, grown / records, grown / pages))
        print('browser %+.1f MB' % (late[-1][2] - late[0][2]))


if __name__ == '__main__':
    main()
