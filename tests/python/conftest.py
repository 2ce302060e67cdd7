"""Shared helpers of the Python package's tests: where vorlan-sim and the samples are, and
how to run vorlan-sim and read what it writes. CTest sets VORLAN_SIM, VORLAN_DATA and
PYTHONPATH (see python/CMakeLists.txt)."""

import os
import pathlib
import subprocess

import numpy as np
import pytest

import vorlan

SIM = os.environ.get("VORLAN_SIM", "")
DATA = pathlib.Path(os.environ.get("VORLAN_DATA", pathlib.Path(__file__).parents[2] / "data"))


def run_sim(*args, cwd=DATA):
    """Runs vorlan-sim with `args` (from the sample directory); the finished process."""
    if not SIM:
        pytest.skip("VORLAN_SIM is not set (run the tests through ctest)")
    return subprocess.run([SIM, *map(str, args)], cwd=cwd, capture_output=True, text=True,
                          check=False)


def sim_ok(*args, cwd=DATA):
    """Runs vorlan-sim and fails the test unless it ends with status 0."""
    done = run_sim(*args, cwd=cwd)
    assert done.returncode == 0, done.stderr
    return done


def sample(name):
    """Absolute path of a sample file."""
    return DATA / name


@pytest.fixture
def in_data(monkeypatch):
    """Runs the test from the sample directory, as vorlan-sim runs there."""
    monkeypatch.chdir(DATA)
    return DATA


def beast_rows(scene):
    """The scene's beasts as trace rows (tick, index, x, y, heading, fat, dammage,
    jaw_fatigue) in a structured array of vorlan.TRACE_DTYPE."""
    rows = [(scene.tick, i, b.x, b.y, b.heading, b.fat, b.dammage, b.jaw_fatigue)
            for i, b in enumerate(scene.beasts)]
    return np.array(rows, dtype=vorlan.TRACE_DTYPE)


def assert_same_rows(a, b):
    """Two structured arrays hold the same rows, every field bit for bit."""
    assert a.dtype.names == b.dtype.names
    assert len(a) == len(b)
    for name in a.dtype.names:
        x, y = a[name], b[name]
        if x.dtype.kind == "f":
            x = x.view(f"u{x.dtype.itemsize}")
            y = y.astype(a[name].dtype).view(f"u{x.dtype.itemsize}")
        np.testing.assert_array_equal(x, y, err_msg=f"column {name}")
