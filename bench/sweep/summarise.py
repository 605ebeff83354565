#!/usr/bin/env python3
"""Turns sweep-bench --benchmark_format=json output into the Markdown tables
of RESULTS.md: the median of every case, its spread, the peers' differences
from Real48, the ratios of the all-programs cases, and the column-orbit cases.

    sweep-bench --benchmark_format=json > run.json
    bench/sweep/summarise.py run.json [real_time|cpu_time]

The times are wall time (real_time) unless cpu_time is asked for, which on a
machine shared with other work leaves out the time the process waited for
its core.
"""

import json
import sys

PROGRAMS = ["logwide", "logzoom", "quadwide", "quadzoom", "logfine8", "logfine16", "all"]
PEERS = ["double", "double:native", "mpfr40", "boost40"]


def main(path, time="real_time"):
    with open(path) as f:
        run = json.load(f)
    context = run.get("context", {})
    medians, cvs = {}, {}
    for b in run["benchmarks"]:
        if b.get("aggregate_name") == "median":
            medians[b["run_name"]] = b
        elif b.get("aggregate_name") == "cv":
            cvs[b["run_name"]] = b[time]
    kernels = sorted({name.split("/")[2] for name in medians if name.startswith("BM_Sweep/all/real48:")})
    arithmetics = ["real48"] + kernels + [p for p in PEERS if f"BM_Sweep/all/{p}" in medians]
    kind = "wall time" if time == "real_time" else "CPU time"

    print(f"CPU features: {context.get('cpu_features', '?')}; real48 ran the "
          f"{context.get('real48_kernel', '?')} kernel; not run: {context.get('kernels_not_run', 'none')}.\n")
    print(f"Whole sweeps, median of the repetitions in milliseconds of {kind}, with the")
    print("coefficient of variation over the repetitions:\n")
    ratios = [("real48 ÷ double", "real48", "double"), ("real48 ÷ double:native", "real48", "double:native"),
              ("real48:avx2 ÷ double", "real48:avx2", "double"), ("mpfr40 ÷ real48", "mpfr40", "real48"),
              ("boost40 ÷ real48", "boost40", "real48")]
    ratios = [r for r in ratios if r[1] in arithmetics and r[2] in arithmetics]
    print("| program | " + " | ".join(arithmetics) + " | " + " | ".join(r[0] for r in ratios) + " |")
    print("|---|" + "---:|" * (len(arithmetics) + len(ratios)))
    for p in PROGRAMS:
        t = {a: medians[f"BM_Sweep/{p}/{a}"][time] for a in arithmetics}
        cells = [f"{t[a]:.1f} (±{100 * cvs.get(f'BM_Sweep/{p}/{a}', 0):.0f}%)" for a in arithmetics]
        print(f"| {p} | " + " | ".join(cells) + " | " + " | ".join(f"{t[a] / t[b]:.2f}" for _, a, b in ratios) + " |")

    print("\nWhat the peers draw, against the real48 run of the same program:\n")
    print("| program | arithmetic | put_pixels | differing_put_pixels | differing_screen_pixels | differing_labels |")
    print("|---|---|---:|---:|---:|---:|")
    for p in PROGRAMS:
        for a in ["real48"] + PEERS:
            b = medians[f"BM_Sweep/{p}/{a}"]
            diff = [b.get(k) for k in ("differing_put_pixels", "differing_screen_pixels", "differing_labels")]
            cells = ["–" if d is None else f"{d:.0f}" for d in diff]
            print(f"| {p} | {a} | {b['put_pixels']:.0f} | " + " | ".join(cells) + " |")

    orbits = [(name, b) for name, b in sorted(medians.items()) if name.startswith("BM_ColumnOrbits/")]
    if orbits:
        print("\nThe column orbits alone (every column's orbits, signs and crossings), median:\n")
        print("| program | kernel | ms | ns per row |")
        print("|---|---|---:|---:|")
        for name, b in orbits:
            _, program, kernel = name.split("/")
            print(f"| {program} | {kernel} | {b[time]:.1f} | {1e9 * b['ns_per_row']:.1f} |")

    others = [b for name, b in sorted(medians.items()) if not name.startswith("BM_")]
    if others:
        print("\nPer-operation Real48 cases, median time per operation:\n")
        print("| case | time |")
        print("|---|---:|")
        for b in others:
            print(f"| {b['run_name']} | {b[time]:.2f} {b['time_unit']} |")


if __name__ == "__main__":
    main(*sys.argv[1:3])
