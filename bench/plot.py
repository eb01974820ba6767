#!/usr/bin/env python3
"""Draws lookup and load time against N from zltlang_bench's JSON output
(gnuplot, PNG) and prints the ratios the performance targets are stated in.

Usage: bench/plot.py RESULTS.json OUTPUT.png

With --benchmark_repetitions the medians are used, otherwise the single runs.
"""
import json
import math
import os
import subprocess
import sys
import tempfile

SIZES = [100, 10000, 65535]
UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}

LOOKUPS = [
    ("BM_LookupW", "ZLTlang GetLanguageStringW"),
    ("BM_LookupA", "ZLTlang GetLanguageStringA (1252)"),
    ("BM_Dgettext", "glibc dgettext"),
    ("BM_LookupFloor", "floor: lower\\_bound + copy"),
]
LOADS = [
    ("BM_LoadStringTable", "ZLTlang load (SetMLGFile + lookup)"),
    ("BM_LoadFloor", "floor: read, N zeroed copies, sort"),
]


def read_times(path):
    """{(benchmark, N): nanoseconds}, medians where repetitions were run."""
    with open(path) as f:
        data = json.load(f)
    medians, singles = {}, {}
    for b in data["benchmarks"]:
        if b.get("error_occurred"):
            continue
        name = b.get("run_name", b["name"])
        base, _, n = name.partition("/")
        if not n.isdigit():
            continue
        ns = b["real_time"] * UNIT_NS[b.get("time_unit", "ns")]
        key = (base, int(n))
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                medians[key] = ns
        else:
            singles.setdefault(key, []).append(ns)
    times = {k: sorted(v)[len(v) // 2] for k, v in singles.items()}
    times.update(medians)
    return data.get("context", {}), times


def ratio(times, a, b):
    if a in times and b in times:
        return "%.2f" % (times[a] / times[b])
    return "n/a"


def print_summary(context, times):
    print("%-20s %10s %10s %10s" % ("benchmark", *("N=%d" % n for n in SIZES)))
    for name, _ in LOOKUPS + LOADS:
        cells = []
        for n in SIZES:
            t = times.get((name, n))
            cells.append("n/a" if t is None else ("%.1f ns" % t if t < 1e4 else "%.0f us" % (t / 1e3)))
        print("%-20s %10s %10s %10s" % (name, *cells))
    print()
    print("dgettext / LookupW at 10000 (target >= 5):      ",
          ratio(times, ("BM_Dgettext", 10000), ("BM_LookupW", 10000)))
    print("LookupW / LookupFloor at 10000 (target <= 2):   ",
          ratio(times, ("BM_LookupW", 10000), ("BM_LookupFloor", 10000)))
    print("LookupA / LookupW at 10000 (target <= 3):       ",
          ratio(times, ("BM_LookupA", 10000), ("BM_LookupW", 10000)))
    print("LoadStringTable / LoadFloor at 65535 (<= 1.5):  ",
          ratio(times, ("BM_LoadStringTable", 65535), ("BM_LoadFloor", 65535)))
    nlogn = 65535 * math.log(65535) / (10000 * math.log(10000))
    for name in ("BM_LoadStringTable", "BM_LoadFloor"):
        print("%s 65535 / 10000 (N log N: %.2f): %s" % (name, nlogn, ratio(times, (name, 65535), (name, 10000))))
    if "table_payload_bytes" in context:
        payload = int(context["table_payload_bytes"])
        print("table of %s entries: texts + array %d bytes, heap %s (%.2fx), resident %s (%.2fx)" % (
            context.get("table_entries"), payload,
            context["table_heap_bytes"], int(context["table_heap_bytes"]) / payload,
            context["table_resident_bytes"], int(context["table_resident_bytes"]) / payload))


def write_series(directory, times, series, scale):
    files = []
    for name, title in series:
        points = [(n, times[(name, n)] / scale) for n in SIZES if (name, n) in times]
        if not points:
            continue
        path = os.path.join(directory, name + ".dat")
        with open(path, "w") as f:
            for n, t in points:
                f.write("%d %g\n" % (n, t))
        files.append((path, title))
    return files


def plot(times, context, output):
    with tempfile.TemporaryDirectory() as directory:
        lookups = write_series(directory, times, LOOKUPS, 1.0)
        loads = write_series(directory, times, LOADS, 1e3)
        reference = ""
        if ("BM_LoadFloor", 10000) in times:
            # N log N through the floor's time at N = 10000.
            t = times[("BM_LoadFloor", 10000)] / 1e3
            reference = ", %g * x * log(x) / (10000 * log(10000)) with lines dt 2 lc rgb '#888888' title 'N log N'" % t
        cpu = context.get("cpu_model", "")
        script = [
            "set terminal pngcairo size 1400,560 font 'DejaVu Sans,11'",
            "set output '%s'" % output.replace("'", "''"),
            "set multiplot layout 1,2 title 'N entries of 32-unit texts, random present ids%s'"
            % ((", " + cpu) if cpu else ""),
            "set logscale x",
            "set logscale y",
            "set grid",
            "set key top left",
            "set xlabel 'entries N'",
            "set xtics (100, 1000, 10000, 65535)",
            "set xrange [70:90000]",
            "set title 'lookup'",
            "set ylabel 'ns per lookup'",
            "plot " + ", ".join("'%s' using 1:2 with linespoints lw 2 pt 7 title '%s'" % f for f in lookups),
            "set title 'load of the whole table'",
            "set ylabel 'microseconds per load'",
            "plot " + ", ".join("'%s' using 1:2 with linespoints lw 2 pt 7 title '%s'" % f for f in loads)
            + reference,
            "unset multiplot",
        ]
        try:
            subprocess.run(["gnuplot"], input="\n".join(script), text=True, check=True)
        except FileNotFoundError:
            sys.exit("gnuplot is not installed (apt-get install gnuplot-nox): no plot drawn")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    context, times = read_times(sys.argv[1])
    print_summary(context, times)
    plot(times, context, sys.argv[2])
    print("plot:", sys.argv[2])


if __name__ == "__main__":
    main()
