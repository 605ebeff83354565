#!/usr/bin/env python3
"""Turns sweep-bench --benchmark_format=json output into the Markdown tables
of RESULTS.md: the median of every case, its spread, the peers' differences
from Real48, the ratios of the all-programs cases, and the column-orbit cases.

    sweep-bench --benchmark_format=json > run.json
    bench/sweep/summarise.py run.json
"""

import json
import sys

PROGRAMS = ["logwide", "logzoom", "quadwide", "quadzoom", "logfine8", "logfine16", "all"]
PEERS = ["double", "mpfr40", "boost40"]


def main(path):
    with open(path) as f:
        run = json.load(f)
    context = run.get("context", {})
    medians, cvs = {}, {}
    for b in run["benchmarks"]:
        if b.get("aggregate_name") == "median":
            medians[b["run_name"]] = b
        elif b.get("aggregate_name") == "cv":
            cvs[b["run_name"]] = b["real_time"]
    kernels = sorted({name.split("/")[2] for name in medians if name.startswith("BM_Sweep/all/real48:")})
    arithmetics = ["real48"] + kernels + PEERS

    print(f"CPU features: {context.get('cpu_features', '?')}; real48 ran the "
          f"{context.get('real48_kernel', '?')} kernel; not run: {context.get('kernels_not_run', 'none')}.\n")
    print("Whole sweeps, median of the repetitions in milliseconds of wall time, with the")
    print("coefficient of variation over the repetitions:\n")
    print("| program | " + " | ".join(arithmetics) + " | real48 ÷ double | mpfr40 ÷ real48 | boost40 ÷ real48 |")
    print("|---|" + "---:|" * (len(arithmetics) + 3))
    for p in PROGRAMS:
        t = {a: medians[f"BM_Sweep/{p}/{a}"]["real_time"] for a in arithmetics}
        cells = [f"{t[a]:.1f} (±{100 * cvs.get(f'BM_Sweep/{p}/{a}', 0):.0f}%)" for a in arithmetics]
        ratios = [t["real48"] / t["double"], t["mpfr40"] / t["real48"], t["boost40"] / t["real48"]]
        print(f"| {p} | " + " | ".join(cells) + " | " + " | ".join(f"{r:.2f}" for r in ratios) + " |")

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
            print(f"| {program} | {kernel} | {b['real_time']:.1f} | {1e9 * b['ns_per_row']:.1f} |")

    others = [b for name, b in sorted(medians.items()) if not name.startswith("BM_")]
    if others:
        print("\nPer-operation Real48 cases, median time per operation:\n")
        print("| case | time |")
        print("|---|---:|")
        for b in others:
            print(f"| {b['run_name']} | {b['real_time']:.2f} {b['time_unit']} |")


if __name__ == "__main__":
    main(sys.argv[1])
