"""The exact period diagrams from Python.

Real48 arithmetic as the programs compute it, views of either map (a
region, a program's picture or a view file), renders into NumPy arrays of
each pixel's k, and the orbit table of one grid point::

    import period_diagrams as pd
    view = pd.View(map="logistic", param=("3.4", "4"), start=("0", "1"), size=(640, 480))
    k = pd.render(view)              # (480, 640) uint8
    table = pd.orbit(view, "3.7", "0.5")
"""

from ._period_diagrams import Real48, View, orbit, render

__all__ = ["Real48", "View", "render", "orbit"]
