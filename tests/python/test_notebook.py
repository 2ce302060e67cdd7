"""The example notebook runs from start to end and keeps its pictures in its output."""

import json
import pathlib
import subprocess
import sys

NOTEBOOK = pathlib.Path(__file__).parents[2] / "examples" / "first_experiment.ipynb"


def test_first_experiment_runs_end_to_end(tmp_path):
    done = subprocess.run(
        [sys.executable, "-m", "jupyter", "nbconvert", "--to", "notebook", "--execute",
         "--ExecutePreprocessor.timeout=300", str(NOTEBOOK), "--output-dir", str(tmp_path)],
        capture_output=True, text=True, check=False)
    assert done.returncode == 0, done.stderr[-3000:]
    cells = json.loads((tmp_path / NOTEBOOK.name).read_text())["cells"]
    outputs = [o for c in cells if c["cell_type"] == "code" for o in c["outputs"]]
    assert not [o for o in outputs if o["output_type"] == "error"]
    pictures = [o for o in outputs if "image/png" in o.get("data", {})]
    # Paths and raster of the seeker, paths, raster with charges and weights of the learner,
    # the outcome of the ten runs.
    assert len(pictures) == 6
    printed = "".join("".join(o.get("text", "")) for o in outputs)
    assert printed.count("reached the lamp at tick") == 10
