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


def main():
    total = 0
    for i in range(1, 30001):
        total = total + collatz(i)
    x = 0.0
    for i in range(1, 1000001):
        x = x + math.sqrt(i) * 0.5 / (i + 1)
    s = ''
    for i in range(1, 100001):
        s = s + str(i % 10)
    total = total + fib(22)
    items = []
    for i in range(1, 100001):
        items.append(str((i * 7919) % 100003))
    items.sort(key=str.lower)
    return '%d %.3f %d %s %s' % (total, x, len(s), items[0], items[-1])


if __name__ == '__main__':
    start = time.perf_counter()
    result = main()
    elapsed = time.perf_counter() - start
    print(result)
    print('%.6f' % elapsed)
