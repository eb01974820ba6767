#!/usr/bin/env bash
# Benchmarks, not part of the tests: installs the peers' packages when they are
# missing (gettext, ICU, Qt 5; as root or through sudo), builds the bench
# preset (Release), runs the suite five times over with the repetitions
# interleaved and JSON output, prints the medians and ratios and draws the
# plot. Extra arguments go to the benchmark program.
# Results: build/bench/results.json, build/bench/performance.png.
set -euo pipefail
cd "$(dirname "$0")/.."

peers=(libbenchmark-dev gettext libicu-dev icu-devtools qtbase5-dev qttools5-dev-tools gnuplot-nox)
missing=()
for package in "${peers[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake --preset bench
cmake --build --preset bench
# genrb's bundles for the ICU peer, kept for the next run.
export ZLT_BENCH_CACHE=${ZLT_BENCH_CACHE:-$PWD/build/bench/cache}
build/bench/zltlang_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_out=build/bench/results.json --benchmark_out_format=json "$@"
bench/plot.py build/bench/results.json build/bench/performance.png
