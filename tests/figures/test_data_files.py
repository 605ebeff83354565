"""sweep-render's data as NumPy and CSV read them: the .npy of each pixel's
k equals the PNG picture's colour indices once folded, keeps k beyond 15,
and marks divergence and overflow; double's array comes beside it; the
orbit's CSV holds the same numbers as its JSON."""

import csv
import io
import json
import os
import subprocess

import numpy as np
import pytest
from PIL import Image

SWEEP_RENDER = os.environ["SWEEP_RENDER"]


def sweep_render(*arguments):
    done = subprocess.run([SWEEP_RENDER, *arguments], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return done.stdout


def folded(k, divergence_colour):
    """The picture's colour indices of an array of k, as the sweep folds them."""
    colours = np.where((k >= 1) & (k < 254), (k.astype(int) - 1) % 15 + 1, 0)
    colours = np.where(k == 254, divergence_colour, colours)
    return np.where(k == 255, 16, colours)


def palette_indices(path):
    image = Image.open(path)
    assert image.mode == "P"
    return np.asarray(image)


CASES = [
    # (arguments, divergence colour)
    (["--region", "logistic", "--param", "3.4:4", "--start", "0:1", "--size", "320x240", "--iterations", "20"], 14),
    (["--region", "logistic", "--param", "-5:7.8", "--start", "-1:2", "--size", "160x120", "--divergence", "9"], 9),
    (["--region", "quadratic", "--param", "-2.5:0.5", "--start", "-3:3", "--size", "96x64", "--iterations", "12",
      "--divergence", "off", "--overflow", "mark"], 0),
]


@pytest.mark.parametrize("arguments,divergence", CASES)
def test_the_data_is_the_pictures_k_unfolded(tmp_path, arguments, divergence):
    data, picture = tmp_path / "k.npy", tmp_path / "picture.png"
    sweep_render(*arguments, "--data", str(data), "-o", str(picture))
    k = np.load(data)
    indices = palette_indices(picture)
    assert k.dtype == np.uint8
    assert k.shape == indices.shape
    assert np.array_equal(folded(k, divergence), indices)
    iterations = int(arguments[arguments.index("--iterations") + 1]) if "--iterations" in arguments else 8
    values = set(np.unique(k).tolist())
    assert values <= set(range(iterations)) | {254, 255}
    if iterations == 20:
        beyond = k[(k > 15) & (k < 254)]
        assert beyond.size > 0
        assert set(indices[(k > 15) & (k < 254)].tolist()) <= {1, 2, 3, 4}
    if divergence == 9:
        assert 254 in values
    if "--overflow" in arguments:
        assert 255 in values


def test_compare_double_writes_doubles_array_beside(tmp_path):
    data = tmp_path / "view.npy"
    stats = json.loads(sweep_render("--region", "logistic", "--param", "-5:7.8", "--start", "-1:2", "--size", "320x240",
                                    "--data", str(data), "--compare", "double", "--stats"))
    mine, theirs = np.load(data), np.load(tmp_path / "view.double.npy")
    assert mine.shape == theirs.shape == (240, 320)
    assert stats["double_differs"] == int(np.count_nonzero(folded(mine, 14) != folded(theirs, 14)))
    assert stats["double_differs"] > 0


def test_the_orbits_csv_holds_the_json_numbers():
    view = ["--region", "logistic", "--param", "3.4:4", "--start", "0:1", "--size", "640x480", "--orbit", "--at",
            "3.7:0.5"]
    table = json.loads(sweep_render(*view, "--json"))
    rows = list(csv.DictReader(io.StringIO(sweep_render(*view, "--csv"))))
    assert len(rows) == len(table["orbit"]) == 9
    for row, entry in zip(rows, table["orbit"]):
        assert int(row["k"]) == entry["k"]
        assert row["real48"] == entry["real48"]
        assert row["real48_text"] == entry["real48_text"]
        assert row["double"] == entry["double"]
        assert row["real48_side"] in {"-1", "0", "1"}
