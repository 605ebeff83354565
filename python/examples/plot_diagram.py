"""Draws a region of the logistic map with Matplotlib from period_diagrams.render.

    /usr/bin/python3 python/examples/plot_diagram.py logistic.png

Each pixel's k (the first iterate whose side of the start value changed)
is shown in its own colour, k beyond 15 included; diverged and overflowed
pixels are masked out.
"""

import sys

import matplotlib

matplotlib.use("Agg")  # draws into a file; no display needed
import matplotlib.pyplot as plt
import numpy as np

import period_diagrams as pd

view = pd.View(map="logistic", param=("3.4", "4"), start=("0", "1"), size=(800, 600), iterations=20)
k = pd.render(view)
shown = np.ma.masked_where((k == 0) | (k >= 254), k)

figure, axes = plt.subplots(figsize=(8, 6), dpi=100)
image = axes.imshow(shown, extent=(3.4, 4, 0, 1), aspect="auto", cmap="viridis", interpolation="nearest")
axes.set_xlabel("param")
axes.set_ylabel("start")
axes.set_title("logistic map, first sign change k, 20 iterations (Real48)")
figure.colorbar(image, label="k")
figure.savefig(sys.argv[1] if len(sys.argv) > 1 else "logistic.png")
