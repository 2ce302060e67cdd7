"""vorlan.plot draws what the arrays hold, and its command line picks the picture by the
file's header."""

import subprocess
import sys

import matplotlib
import numpy as np
import pytest

matplotlib.use("Agg")

import vorlan  # noqa: E402
import vorlan.plot as vplot  # noqa: E402
from conftest import sample, sim_ok  # noqa: E402

PNG = b"\x89PNG\r\n\x1a\n"


@pytest.fixture(scope="module")
def ecology():
    trace, record = vorlan.run(sample("ECOLOGY.SCN"), 600, record=["0:probes", "7:0-7"],
                               every=5)
    return vorlan.Scene(sample("ECOLOGY.SCN")), trace, record


def test_paths_draw_each_beast_and_every_object(ecology):
    scene, trace, _ = ecology
    fig = vplot.paths(trace, scene)
    ax = fig.axes[0]
    paths = [line for line in ax.lines if line.get_label().startswith("beast ")]
    assert len(paths) == len(np.unique(trace["index"]))
    for line in paths:
        index = int(line.get_label().split()[1])
        rows = trace[trace["index"] == index]
        np.testing.assert_array_equal(line.get_xdata(), rows["x"])
        np.testing.assert_array_equal(line.get_ydata(), rows["y"])
    assert len(ax.patches) == len(scene.objects)
    colours = vorlan.palette()
    for patch, obj in zip(ax.patches, scene.objects):
        assert matplotlib.colors.to_hex(patch.get_facecolor()) == colours[obj.color].lower()
    assert ax.get_ylim() == (scene.board[1], 0)  # y downwards, as on the screen


def test_raster_marks_every_recorded_spike(ecology):
    _, _, record = ecology
    fig = vplot.raster(record)
    marks = sum(len(line.get_xdata()) for line in fig.axes[0].lines)
    assert marks == int(np.count_nonzero(record["fired"]))
    assert marks > 0


@pytest.mark.parametrize("neurons,count", [(None, 10), ([0], 2), ([(7, 2), (7, 3)], 2)])
def test_charges_draw_the_neurons_asked_for(ecology, neurons, count):
    _, _, record = ecology
    lines = [line for line in vplot.charges(record, neurons).axes[0].lines
             if line.get_label()[0].isdigit()]
    assert len(lines) == count
    first = lines[0]
    b, n = map(int, first.get_label().split(":"))
    mine = record[(record["beast"] == b) & (record["neuron"] == n)]
    np.testing.assert_array_equal(first.get_ydata(), mine["charge"])


def test_weights_draw_the_neurons_that_learn(ecology):
    _, _, record = ecology
    lines = vplot.weights(record).axes[0].lines
    learning = {(b, n) for b, n, w in zip(record["beast"], record["neuron"],
                                          record["learn_weight_in"]) if w != 0}
    assert {tuple(map(int, line.get_label().split(":"))) for line in lines} == learning


def test_population_over_time_counts_the_living(ecology):
    _, trace, _ = ecology
    fig = vplot.population(trace)
    alive = fig.axes[0].lines[0].get_ydata()
    ticks = np.unique(trace["tick"])
    assert len(alive) == len(ticks)
    assert alive[0] == np.count_nonzero(trace[trace["tick"] == 0]["dammage"] > 0)


@pytest.mark.parametrize("as_array", [False, True])
def test_fitness_draws_best_and_mean_of_each_generation(tmp_path, as_array):
    rows = [{"generation": g, "best": 1.0 + g, "mean": 0.5 * g} for g in range(4)]
    log = rows
    if as_array:
        path = tmp_path / "log.csv"
        path.write_text("generation,evaluations,best,mean,std,min,seconds\n" + "".join(
            f"{r['generation']},8,{r['best']},{r['mean']},0.1,0,0.5\n" for r in rows))
        log = np.genfromtxt(path, delimiter=",", names=True)
    fig = vplot.fitness(log)
    best, mean = fig.axes[0].lines
    assert list(best.get_xdata()) == [0, 1, 2, 3]
    assert list(best.get_ydata()) == [1.0, 2.0, 3.0, 4.0]
    assert list(mean.get_ydata()) == [0.0, 0.5, 1.0, 1.5]
    with pytest.raises(ValueError, match="generation, best and mean"):
        vplot.fitness([{"generation": 0}])


def test_bad_arrays_are_refused(ecology):
    _, trace, record = ecology
    with pytest.raises(ValueError, match="columns"):
        vplot.raster(trace)
    with pytest.raises(ValueError, match="columns"):
        vplot.paths(record)
    with pytest.raises(ValueError, match="not in the record"):
        vplot.charges(record, [99])


def plot_cli(*args):
    return subprocess.run([sys.executable, "-m", "vorlan.plot", *map(str, args)],
                          capture_output=True, text=True, check=False)


@pytest.mark.parametrize("kind", ["trace", "record", "summary"])
def test_command_line_draws_each_kind_of_file(tmp_path, in_data, kind):
    csv = tmp_path / f"{kind}.csv"
    option = {"trace": ["--trace", csv], "record": ["--record", "0:probes", "--record-file", csv],
              "summary": ["--summary", csv, "--repeat", "3"]}[kind]
    sim_ok(sample("ECOLOGY.SCN"), "--ticks", 200, *option)
    png = tmp_path / f"{kind}.png"
    done = plot_cli(csv, "-o", png, *(["--scene", sample("ECOLOGY.SCN")] if kind == "trace"
                                      else []))
    assert done.returncode == 0, done.stderr
    assert png.read_bytes()[:8] == PNG


@pytest.mark.parametrize("content,status,text", [
    (None, 2, "No such file"),
    ("a,b,c\n1,2,3\n", 2, "not a trace, record or summary"),
])
def test_command_line_refuses_what_it_cannot_draw(tmp_path, content, status, text):
    csv = tmp_path / "x.csv"
    if content is not None:
        csv.write_text(content)
    done = plot_cli(csv, "-o", tmp_path / "x.png")
    assert done.returncode == status
    assert text in done.stderr
    assert not (tmp_path / "x.png").exists()


def test_command_line_reports_an_unwritable_picture(tmp_path, in_data):
    csv = tmp_path / "t.csv"
    sim_ok(sample("SEEKER.SCN"), "--ticks", 10, "--trace", csv)
    done = plot_cli(csv, "-o", tmp_path / "missing" / "t.png")
    assert done.returncode == 1
    assert "cannot write" in done.stderr
