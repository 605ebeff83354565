#!/usr/bin/env python3
"""How often does a SIGINT sent as a program starts still end it by the signal?

Launches a program many times on a private Xvfb server, sends it SIGINT after
a random delay (uniform in [0, --max-ms] from the moment the child exists) and
counts how each run ended: killed by SIGINT (the signal came before the
program could take it), exit code 255 (taken as a break request), or
anything else (reported, with the code).

    bench/break-at-start/sigint_window.py build/programs/logwide --runs 1000 --max-ms 3
"""
import argparse
import os
import random
import signal
import subprocess
import sys
import time


def start_xvfb():
    for number in range(180, 260):
        if os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
            continue
        display = f":{number}"
        server = subprocess.Popen(["Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(200):
            if os.path.exists(f"/tmp/.X11-unix/X{number}"):
                return server, display
            if server.poll() is not None:
                break
            time.sleep(0.01)
        server.kill()
        server.wait()
    sys.exit("no Xvfb display could be started")


def spin_until(deadline):
    # A busy wait: sleeping would add the scheduler's wake-up latency.
    while time.perf_counter() < deadline:
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("--runs", type=int, default=200)
    parser.add_argument("--max-ms", type=float, default=3.0)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--timeout", type=float, default=30.0)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    server, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display)
    env.pop("WAYLAND_DISPLAY", None)
    killed, caught, other = [], [], []
    try:
        for _ in range(args.runs):
            delay = rng.uniform(0.0, args.max_ms) / 1000.0
            child = subprocess.Popen([args.program], env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            spin_until(time.perf_counter() + delay)
            child.send_signal(signal.SIGINT)
            try:
                code = child.wait(timeout=args.timeout)
            except subprocess.TimeoutExpired:
                child.kill()
                child.wait()
                code = "timeout"
            if code == -signal.SIGINT:
                killed.append(delay)
            elif code == 255:
                caught.append(delay)
            else:
                other.append((delay, code))
    finally:
        server.terminate()
        server.wait()

    print(f"{os.path.basename(args.program)}: {args.runs} runs, SIGINT at 0-{args.max_ms:g} ms: "
          f"{len(killed)} killed by SIGINT ({100.0 * len(killed) / args.runs:.1f}%), "
          f"{len(caught)} ended with 255, {len(other)} other")
    if killed:
        print(f"  latest delay that still killed: {1000.0 * max(killed):.3f} ms; "
              f"earliest that was caught: {1000.0 * min(caught):.3f} ms" if caught else "")
    for delay, code in other:
        print(f"  delay {1000.0 * delay:.3f} ms: exit {code}")


if __name__ == "__main__":
    main()
