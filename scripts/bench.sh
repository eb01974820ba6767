#!/usr/bin/env bash
# Benchmarks, not part of the tests: builds the bench preset (Release), runs
# the suite three times over with JSON output, prints the ratios and draws the
# plot. Extra arguments go to the benchmark program.
# Results: build/bench/results.json, build/bench/performance.png.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset bench
cmake --build --preset bench
build/bench/zltlang_bench --benchmark_repetitions=3 \
    --benchmark_out=build/bench/results.json --benchmark_out_format=json "$@"
bench/plot.py build/bench/results.json build/bench/performance.png
