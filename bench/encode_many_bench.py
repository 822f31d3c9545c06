"""How fast wordcode.encode_many codes a list of Python str words.

    taskset -c 0 VENV/bin/python bench/encode_many_bench.py [--words N] [--list FILE]

The list's words (by default /usr/share/dict/american-english), drawn in
random order with a fixed seed until there are N (1,000,000) of them, are
coded whole in each of the runs; the figure is the fastest run, as words
a second. encode_many works on one thread: taskset pins it to one core.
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

    times = []
    for _ in range(options.runs):
        start = time.perf_counter()
        codes = wordcode.encode_many(words)
        times.append(time.perf_counter() - start)
    assert len(codes) == len(words)
    best = min(times)
    median = sorted(times)[len(times) // 2]
    print(f"encode_many: {len(words):,} str words from {options.list}, {options.runs} runs")
    print(f"fastest run {best * 1e3:.1f} ms: {len(words) / best / 1e6:.2f} million words a second")
    print(f"median run  {median * 1e3:.1f} ms: {len(words) / median / 1e6:.2f} million words a second")


if __name__ == "__main__":
    main()
