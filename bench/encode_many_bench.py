"""How fast wordcode.encode_many codes, and check_many checks, a list of Python str words.

    taskset -c 0 VENV/bin/python bench/encode_many_bench.py [--words N] [--list FILE]

The list's words (by default /usr/share/dict/american-english), drawn in
random order with a fixed seed until there are N (1,000,000) of them, are
coded (and checked) whole in each of the runs; the figures are the fastest
and the median run, as words a second. Both work on one thread: taskset
pins it to one core.
"""

import argparse
import random
import time

import wordcode


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--words", type=int, default=1_000_000)
    parser.add_argument("--list", default="/usr/share/dict/american-english")
    parser.add_argument("--runs", type=int, default=7)
    options = parser.parse_args()

    with open(options.list, encoding="utf-8") as file:
        source = [line.rstrip("\n") for line in file if line.strip()]
    rng = random.Random(20261220)
    words = [rng.choice(source) for _ in range(options.words)]

    codes = None
    for function in (wordcode.encode_many, wordcode.check_many):
        times = []
        for _ in range(options.runs):
            start = time.perf_counter()
            result = function(words)
            times.append(time.perf_counter() - start)
        # Both code alike: the figures are of the same work, and of work done.
        found = result if function is wordcode.encode_many else result["code"]
        assert codes is None or found.tolist() == codes.tolist()
        codes = found
        report(function.__name__, len(words), times)
    print(f"({len(words):,} str words from {options.list}, {options.runs} runs each)")


def report(name, count, times):
    best = min(times)
    median = sorted(times)[len(times) // 2]
    print(f"{name}: fastest run {best * 1e3:.1f} ms, {count / best / 1e6:.2f} million words a "
          f"second; median run {median * 1e3:.1f} ms, {count / median / 1e6:.2f} million")


if __name__ == "__main__":
    main()
