# The CPU-bound script of garner-bench-script, written the way a Python user would write it,
# so that both interpreters do the same work. Prints the result and the seconds it took.
import math
import time


def collatz(n):
    steps = 0
    while n != 1:
        if n % 2 == 0:
            n = n // 2
        else:
            n = 3 * n + 1
        steps = steps + 1
    return steps


def fib(n):
    if n < 2:
        return n
    return fib(n - 1) + fib(n - 2)


laps = []
clock = [0.0]


def lap(name):
    now = time.perf_counter()
    if name != 'start':
        laps.append('%s %.3f' % (name, now - clock[0]))
    clock[0] = now


def main():
    total = 0
    lap('start')
    for i in range(1, 30001):
        total = total + collatz(i)
    lap('collatz')
    x = 0.0
    for i in range(1, 1000001):
        x = x + math.sqrt(i) * 0.5 / (i + 1)
    lap('float')
    s = ''
    for i in range(1, 100001):
        s = s + str(i % 10)
    lap('string')
    total = total + fib(22)
    lap('fib')
    items = []
    for i in range(1, 100001):
        items.append(str((i * 7919) % 100003))
    items.sort(key=str.lower)
    lap('list')
    return '%d %.3f %d %s %s' % (total, x, len(s), items[0], items[-1])


if __name__ == '__main__':
    start = time.perf_counter()
    cpu_start = time.process_time()
    result = main()
    cpu = time.process_time() - cpu_start
    elapsed = time.perf_counter() - start
    print(result)
    print('%.6f' % elapsed)
    print('  '.join(laps))
    print('%.6f' % cpu)
