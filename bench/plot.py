#!/usr/bin/env python3
"""Prints the medians, the memory figures and the target ratios from
zltlang_bench's JSON output and draws lookup and load time against N
(gnuplot, PNG).

Usage: bench/plot.py RESULTS.json OUTPUT.png

With --benchmark_repetitions the medians are used, otherwise the single runs.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

SIZES = [100, 10000, 65535]
UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}

LOOKUPS = [
    ("BM_LookupW", "ZLTlang GetLanguageStringW"),
    ("BM_LookupA/1252", "ZLTlang GetLanguageStringA, 1252"),
    ("BM_LookupA/1251", "ZLTlang GetLanguageStringA, 1251"),
    ("BM_Dgettext", "glibc dgettext + copy"),
    ("BM_IcuByKey", "ICU ures\\_getStringByKey + copy"),
    ("BM_IcuByIndex", "ICU ures\\_getStringByIndex + copy"),
    ("BM_QtTranslate", "Qt QTranslator::translate + copy"),
    ("BM_FloorDirect", "floor: 65536-slot array + memcpy"),
]
COLD = [
    ("BM_LookupWCold", "ZLTlang GetLanguageStringW"),
    ("BM_DgettextCold", "glibc dgettext + copy"),
    ("BM_IcuByKeyCold", "ICU by key + copy"),
    ("BM_QtTranslateCold", "Qt translate + copy"),
]
LOADS = [
    ("BM_Load", "ZLTlang, 2-language file"),
    ("BM_Load8", "ZLTlang, 8-language file"),
    ("BM_LoadFloor", "floor: one read of the block, 65536-slot array"),
    ("BM_Switch", "ZLTlang: SetActiveLanguage to the other language + first text"),
    ("BM_LoadDgettext", "gettext: bind + first lookup (lazy)"),
    ("BM_LoadIcu", "ICU: open + first lookup (lazy)"),
    ("BM_LoadQt", "Qt: load + first lookup (lazy)"),
]
MEMORY = ["BM_MemoryLoad", "BM_MemoryLoad8", "BM_MemoryDgettext", "BM_MemoryIcu", "BM_MemoryQt"]

# (description, numerator, denominator, comparison, bound)
TARGETS = [
    ("BM_Dgettext / BM_LookupW", ("BM_Dgettext", 10000), ("BM_LookupW", 10000), ">=", 5),
    ("BM_IcuByKey / BM_LookupW", ("BM_IcuByKey", 10000), ("BM_LookupW", 10000), ">=", 3),
    ("BM_QtTranslate / BM_LookupW", ("BM_QtTranslate", 10000), ("BM_LookupW", 10000), ">=", 3),
    ("BM_IcuByIndex / BM_LookupW", ("BM_IcuByIndex", 10000), ("BM_LookupW", 10000), ">=", 1.5),
    ("BM_LookupW / BM_FloorDirect", ("BM_LookupW", 10000), ("BM_FloorDirect", 10000), "<=", 1.5),
    ("BM_LookupW / BM_FloorDirect at 65535", ("BM_LookupW", 65535), ("BM_FloorDirect", 65535), "<=", 1.5),
    ("BM_LookupA/1252 / BM_LookupW", ("BM_LookupA/1252", 10000), ("BM_LookupW", 10000), "<=", 1.8),
    ("BM_LookupA/1252 / BM_LookupW at 65535", ("BM_LookupA/1252", 65535), ("BM_LookupW", 65535), "<=", 1.8),
    ("BM_LookupABuffer 64 KiB / 256 bytes", ("BM_LookupABuffer/65536", 10000), ("BM_LookupABuffer/256", 10000),
     "<=", 1.5),
    ("BM_Dgettext / BM_LookupA (1251, both Russian)", ("BM_Dgettext", 10000), ("BM_LookupA/1251", 10000), ">=", 2),
    ("BM_IcuByKeyCold / BM_LookupWCold at 65535", ("BM_IcuByKeyCold", 65535), ("BM_LookupWCold", 65535), ">=", 1.5),
    ("BM_Load / BM_LoadFloor", ("BM_Load", 10000), ("BM_LoadFloor", 10000), "<=", 1.3),
    ("BM_Load / BM_LoadFloor at 65535", ("BM_Load", 65535), ("BM_LoadFloor", 65535), "<=", 1.3),
    ("BM_Load8 / BM_Load", ("BM_Load8", 10000), ("BM_Load", 10000), "<=", 1.1),
    ("BM_Load8 / BM_Load at 65535", ("BM_Load8", 65535), ("BM_Load", 65535), "<=", 1.1),
    ("BM_SwitchSame / BM_Load at 65535", ("BM_SwitchSame", 65535), ("BM_Load", 65535), "<=", 0.05),
]


def split_name(name):
    """('BM_LookupA/1252', 100) from 'BM_LookupA/1252/100/iterations:300/manual_time'."""
    parts = [p for p in name.split("/") if not re.match(r"^(iterations|repeats|manual_time|real_time)", p)]
    if len(parts) > 1 and parts[-1].isdigit():
        return "/".join(parts[:-1]), int(parts[-1])
    return "/".join(parts), None


def read_results(path):
    """{(benchmark, N): nanoseconds} (medians where repetitions were run) and
    {benchmark: counters} of the runs without a size."""
    with open(path) as f:
        data = json.load(f)
    medians, singles, counters = {}, {}, {}
    for b in data["benchmarks"]:
        if b.get("error_occurred"):
            continue
        base, n = split_name(b.get("run_name", b["name"]))
        if n is None:
            if b.get("run_type") != "aggregate":
                counters[base] = b
            continue
        ns = b["real_time"] * UNIT_NS[b.get("time_unit", "ns")]
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                medians[(base, n)] = ns
        else:
            singles.setdefault((base, n), []).append(ns)
    times = {k: sorted(v)[len(v) // 2] for k, v in singles.items()}
    times.update(medians)
    return data.get("context", {}), times, counters


def show(t):
    if t is None:
        return "n/a"
    if t < 1e4:
        return "%.1f ns" % t
    return "%.0f us" % (t / 1e3)


def print_summary(times, counters):
    print("%-22s %10s %10s %10s" % ("benchmark", *("N=%d" % n for n in SIZES)))
    for name, _ in LOOKUPS + COLD + LOADS:
        print("%-22s %10s %10s %10s" % (name, *(show(times.get((name, n))) for n in SIZES)))
    print()
    print("memory of one 65535-text load (bytes; growth after it, peak during it):")
    for name in MEMORY:
        b = counters.get(name)
        if not b:
            continue
        print("  %-18s heap after %9.0f  heap peak %9.0f  resident after %9.0f  resident peak %9.0f" % (
            name, b.get("heap_after", 0), b.get("heap_peak", 0), b.get("resident_after", 0),
            b.get("resident_peak", 0)))
        if "payload" in b and b.get("heap_after"):
            print("  %-18s peak / table (heap) %.2f; table / texts, pointers and lengths %.2f" % (
                "", b["heap_peak"] / b["heap_after"], b["heap_after"] / b["payload"]))
    print()
    print("targets (N = 10000 unless named):")
    for text, a, b, comparison, bound in TARGETS:
        if a in times and b in times:
            r = times[a] / times[b]
            met = r >= bound if comparison == ">=" else r <= bound
            print("  %-44s %6.2f  (%s %g) %s" % (text, r, comparison, bound, "met" if met else "MISSED"))
        else:
            print("  %-44s    n/a" % text)
    b = counters.get("BM_MemoryLoad")
    if b and b.get("heap_after"):
        r = b["heap_peak"] / b["heap_after"]
        print("  %-44s %6.2f  (<= 1.2) %s" % ("peak heap during a 65535 load / table", r,
                                              "met" if r <= 1.2 else "MISSED"))


def write_series(directory, times, series, scale, tag):
    files = []
    for name, title in series:
        points = [(n, times[(name, n)] / scale) for n in SIZES if (name, n) in times]
        if not points:
            continue
        path = os.path.join(directory, tag + name.replace("/", "_") + ".dat")
        with open(path, "w") as f:
            for n, t in points:
                f.write("%d %g\n" % (n, t))
        files.append((path, title))
    return files


def plot_command(files):
    return "plot " + ", ".join("'%s' using 1:2 with linespoints lw 2 pt 7 title '%s'" % f for f in files)


def plot(times, context, output):
    with tempfile.TemporaryDirectory() as directory:
        lookups = write_series(directory, times, LOOKUPS, 1.0, "w")
        cold = write_series(directory, times, COLD, 1.0, "c")
        loads = write_series(directory, times, LOADS, 1e3, "l")
        cpu = context.get("cpu_model", "")
        script = [
            "set terminal pngcairo size 1800,600 font 'DejaVu Sans,10'",
            "set output '%s'" % output.replace("'", "''"),
            "set multiplot layout 1,3 title 'N texts of 10 to 80 characters, ids in clusters, random present ids%s'"
            % ((", " + cpu) if cpu else ""),
            "set logscale x",
            "set logscale y",
            "set grid",
            "set key top left",
            "set xlabel 'texts N'",
            "set xtics (100, 1000, 10000, 65535)",
            "set xrange [70:90000]",
            "set title 'warm lookup'",
            "set ylabel 'ns per lookup'",
            plot_command(lookups),
            "set title 'cold lookup (caches evicted before each)'",
            plot_command(cold),
            "set title 'load: language switch + first lookup'",
            "set ylabel 'microseconds per load'",
            plot_command(loads),
            "unset multiplot",
        ]
        try:
            subprocess.run(["gnuplot"], input="\n".join(script), text=True, check=True)
        except FileNotFoundError:
            sys.exit("gnuplot is not installed (apt-get install gnuplot-nox): no plot drawn")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    context, times, counters = read_results(sys.argv[1])
    print_summary(times, counters)
    plot(times, context, sys.argv[2])
    print("plot:", sys.argv[2])


if __name__ == "__main__":
    main()
