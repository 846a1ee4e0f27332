# Where a long run's heap grows: reads a heaptrack recording and prints, between two moments
# of the run, the heap in use and its growth by allocation site (the first frames outside the
# allocation functions and the container templates), largest first. With the soak:
#
#   GARNER_SOAK_HEAPTRACK=/tmp/soak python3 bench/soak.py build/bench/bin/garner-tool 500
#   python3 bench/heap_growth.py /tmp/soak.zst 150 560 [FRAMES]
#
# The moments are seconds from the start of the recording (the soak's curve gives the seconds
# at every hundredth page).
import collections
import subprocess
import sys

# Frames that only say how memory was asked for, not who keeps it.
PLUMBING = ('QArrayData', 'QString', 'QByteArray', 'operator new', 'malloc', 'realloc', 'std::', 'QList',
            'QHash', 'QMap', 'QArrayDataPointer', 'QTypedArrayData', 'QVariant', 'QPodArrayOps',
            'QGenericArrayOps', 'QMovableArrayOps', 'QCommonArrayOps', 'QtPrivate')


def read(path, moments):
    """The live allocation counts at each moment, with the tables that name them."""
    strings, ips, traces, allocations = [None], [None], [None], []
    live = collections.Counter()
    taken = {}
    with subprocess.Popen(['zstdcat', path], stdout=subprocess.PIPE, text=True, errors='replace') as feed:
        for line in feed.stdout:
            kind, rest = line[0], line[2:].rstrip('\n')
            if kind == '+':
                live[int(rest, 16)] += 1
            elif kind == '-':
                live[int(rest, 16)] -= 1
            elif kind == 'c':
                now = int(rest, 16) / 1000
                for moment in moments:
                    if moment not in taken and now >= moment:
                        taken[moment] = (now, dict(live))
            elif kind == 'a':
                size, trace = rest.split()
                allocations.append((int(size, 16), int(trace, 16)))
            elif kind == 't':
                ip, parent = rest.split()
                traces.append((int(ip, 16), int(parent, 16)))
            elif kind == 'i':
                ips.append(rest.split())
            elif kind == 's':
                strings.append(rest.split(' ', 1)[1] if ' ' in rest else '')
    return strings, ips, traces, allocations, taken


def main():
    if len(sys.argv) < 4:
        sys.exit('usage: heap_growth.py RECORDING.zst FROM_SECONDS TO_SECONDS [FRAMES]')
    path, moments = sys.argv[1], (float(sys.argv[2]), float(sys.argv[3]))
    frames = int(sys.argv[4]) if len(sys.argv) > 4 else 4
    strings, ips, traces, allocations, taken = read(path, moments)

    def function(ip):
        fields = ips[ip]
        if len(fields) >= 3 and int(fields[2], 16):
            return strings[int(fields[2], 16)][:80]
        return '?' + strings[int(fields[1], 16)].rsplit('/', 1)[-1]

    def site(trace):
        names = []
        while trace and len(names) < frames:
            ip, trace = traces[trace]
            name = function(ip)
            if names or not name.startswith(PLUMBING):
                names.append(name)
        return ' <- '.join(names)

    by_site = []
    for moment in moments:
        if moment not in taken:
            sys.exit('the recording ends before %.0f s' % moment)
        now, counts = taken[moment]
        heap = collections.Counter()
        for allocation, count in counts.items():
            if count:
                size, trace = allocations[allocation]
                heap[site(trace)] += count * size
        print('at %5.0f s: heap in use %6.1f MB' % (now, sum(heap.values()) / 1048576))
        by_site.append(heap)
    growth = collections.Counter(by_site[1])
    growth.subtract(by_site[0])
    print('growth by site:')
    for name, grown in growth.most_common(20):
        if grown > 0:
            print('%9.0f KB  %s' % (grown / 1024, name))


if __name__ == '__main__':
    main()
