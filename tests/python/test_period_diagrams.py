"""The Python module against the tools: Real48's operations, decimals and
floats against real48-calc, renders and orbits against sweep-render, errors
as Python exceptions, and a large render that lets other threads run."""

import json
import os
import random
import subprocess
import sys
import threading
import time
from fractions import Fraction

import numpy as np
import pytest

import period_diagrams as pd

REAL48_CALC = os.environ["REAL48_CALC"]
SWEEP_RENDER = os.environ["SWEEP_RENDER"]


def tool(program, *arguments, input=None):
    done = subprocess.run([program, *arguments], capture_output=True, text=True, input=input)
    assert done.returncode in (0, 1), done.stderr
    return done.stdout


def words_text(x):
    return " ".join(f"{w:04X}" for w in x.words)


def operands():
    """Edge values and random ones, as words."""
    edges = ["0081 0000 0000", "0083 0000 A000", "CD7D CCCC 4CCC", "0000 0000 0000", "FFFF FFFF 7FFF",
             "FFFF FFFF FFFF", "0001 0000 0000", "0081 0000 8000", "9A83 9999 7999", "0E82 0000 0000"]
    rng = random.Random(48)
    values = edges + [" ".join(f"{rng.randrange(0x10000):04X}" for _ in range(3)) for _ in range(60)]
    return [pd.Real48(*(int(w, 16) for w in v.split())) for v in values]


OPERATIONS = {"add": lambda a, b: a + b, "sub": lambda a, b: a - b, "mul": lambda a, b: a * b,
              "div": lambda a, b: a / b}


def test_operations_agree_with_real48_calc():
    values = operands()
    pairs = [(a, b) for a in values[:25] for b in values[:25]] + list(zip(values, reversed(values)))
    requests = [(op, a, b) for op in [*OPERATIONS, "cmp"] for a, b in pairs]
    lines = tool(REAL48_CALC, "--batch",
                 input="".join(f"{op} {words_text(a)} {words_text(b)}\n" for op, a, b in requests)).splitlines()
    assert len(lines) == len(requests)
    seen = set()
    for (op, a, b), expected in zip(requests, lines):
        if op == "cmp":
            got = "less" if a < b else "greater" if a > b else "equal"
            assert (a == b) == (expected == "equal") and (a != b) == (expected != "equal")
            assert (a <= b) == (expected != "greater") and (a >= b) == (expected != "less")
        else:
            try:
                got = words_text(OPERATIONS[op](a, b))
            except ZeroDivisionError:
                got = "error 200"
            except OverflowError:
                got = "error 205"
        seen.add(got if got.startswith("error") else op)
        assert got == expected, f"{op} {words_text(a)} {words_text(b)}"
    assert {"error 200", "error 205"} <= seen


@pytest.mark.parametrize("text", ["7.8", "-5", "0.1", "1e-30", "3.4", "1.5944578990456648e-11", "1.7e38"])
def test_decimals_agree_with_real48_calc(text):
    x = pd.Real48.from_decimal(text)
    assert tool(REAL48_CALC, "from", text).split()[:3] == words_text(x).split()
    exact, shortest = x.to_decimal(exact=True), x.to_decimal()
    assert tool(REAL48_CALC, "to", *words_text(x).split()) == f"exact {exact} shortest {shortest}\n"
    assert pd.Real48.from_decimal(shortest).words == x.words
    # float() is exact: the same rational as the exact decimal.
    assert Fraction(float(x)) == Fraction(exact)


def test_errors_are_python_exceptions():
    big = pd.Real48.from_decimal("1e38")
    with pytest.raises(OverflowError):
        big * big
    with pytest.raises(ZeroDivisionError):
        big / pd.Real48(0, 0, 0)
    with pytest.raises(ValueError, match="not a decimal number"):
        pd.Real48.from_decimal("seven")
    with pytest.raises(ValueError):
        pd.Real48.from_decimal("1e39")
    with pytest.raises(ValueError):
        pd.Real48(0x10000, 0, 0)
    with pytest.raises(ValueError, match="unknown preset"):
        pd.View(preset="logwid")
    with pytest.raises(ValueError):
        pd.View(map="logistic", param=("4", "3.4"), start=("0", "1"), size=(640, 480))
    with pytest.raises(ValueError):
        pd.View(map="cubic", param=("0", "1"), start=("0", "1"))
    with pytest.raises(ValueError, match="no such file|cannot"):
        pd.View(file="/nonexistent/view.json")
    wild = pd.View(map="logistic", param=("-5", "7.8"), start=("-1", "2"), size=(64, 48), divergence=None)
    with pytest.raises(OverflowError, match="overflows"):
        pd.render(wild)
    assert (pd.render(wild, overflow="mark") == 255).any()
    with pytest.raises(ValueError):
        pd.orbit(wild, "100", "0.5")
    with pytest.raises(ValueError):
        pd.render(wild, compare="float")


def sweep_render_data(tmp_path, *view_arguments):
    data = tmp_path / "k.npy"
    subprocess.run([SWEEP_RENDER, *view_arguments, "--data", str(data), "--compare", "double"], check=True)
    return np.load(data), np.load(tmp_path / "k.double.npy")


@pytest.mark.parametrize("arguments,view", [
    (["--region", "quadratic", "--param", "-2:0.25", "--start", "-2:2", "--size", "480x360", "--iterations", "18"],
     lambda: pd.View(map="quadratic", param=(-2, 0.25), start=("-2", "2"), size=(480, 360), iterations=18)),
    (["--preset", "logfine16"], lambda: pd.View(preset="logfine16")),
])
def test_render_equals_sweep_render(tmp_path, arguments, view):
    mine, theirs = sweep_render_data(tmp_path, *arguments)
    k, double_k = pd.render(view(), threads=3, compare="double")
    assert k.dtype == np.uint8 and k.shape == mine.shape
    assert np.array_equal(k, mine)
    assert np.array_equal(double_k, theirs)
    assert np.array_equal(pd.render(view()), mine)


def test_a_view_file_renders_as_its_region(tmp_path):
    view = pd.View(map="logistic", param=("3.4", "4"), start=("0", "1"), size=(200, 100))
    path = tmp_path / "view.json"
    path.write_text(view.to_json())
    assert np.array_equal(pd.render(pd.View(file=str(path))), pd.render(view))


def test_orbit_is_sweep_renders_json():
    arguments = ["--region", "logistic", "--param", "3.4:4", "--start", "0:1", "--size", "640x480"]
    expected = json.loads(tool(SWEEP_RENDER, *arguments, "--orbit", "--at", "3.7:0.5", "--json"))
    view = pd.View(map="logistic", param=("3.4", "4"), start=("0", "1"), size=(640, 480))
    assert pd.orbit(view, "3.7", "0.5") == expected
    assert pd.orbit(view, 3.7, pd.Real48.from_decimal("0.5")) == expected


def test_a_large_render_lets_other_threads_run():
    """While a 4096 x 4096 render runs, another thread keeps running Python
    code: it ticks all through the middle of the render. Were the lock
    held, no tick could fall there (at most one switch interval at either
    end)."""
    view = pd.View(map="logistic", param=("-5", "7.8"), start=("-1", "2"), size=(4096, 4096), iterations=12)
    ticks = []
    stop = threading.Event()

    def ticker():
        while not stop.is_set():
            ticks.append(time.perf_counter())
            time.sleep(0.0005)

    thread = threading.Thread(target=ticker)
    thread.start()
    try:
        began = time.perf_counter()
        k = pd.render(view, threads=2)
        ended = time.perf_counter()
    finally:
        stop.set()
        thread.join()
    assert k.shape == (4096, 4096)
    length = ended - began
    margin = 4 * sys.getswitchinterval()
    assert length > 4 * margin, "the render was too short to tell"
    middle = [t for t in ticks if began + margin < t < ended - margin]
    assert len(middle) > 10
