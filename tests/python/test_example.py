"""The Matplotlib example runs as the documentation shows it and draws a picture."""

import os
import subprocess
import sys

EXAMPLE = os.path.join(os.environ["PD_SOURCE_DIR"], "python", "examples", "plot_diagram.py")


def test_the_example_draws_a_png(tmp_path):
    output = tmp_path / "logistic.png"
    subprocess.run([sys.executable, EXAMPLE, str(output)], check=True, env=os.environ)
    assert output.read_bytes().startswith(b"\x89PNG\r\n\x1a\n")
    assert output.stat().st_size > 10000
