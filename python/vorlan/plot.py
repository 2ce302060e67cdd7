"""Pictures of runs with matplotlib: paths on the board, spike rasters, charges, learned
weights and the population over time. Every function returns a matplotlib Figure.

The arrays are those of vorlan.run and vorlan.read_csv (a trace, a record, a summary).

From the command line, ``python3 -m vorlan.plot FILE.csv -o FILE.png`` draws a trace (paths),
a record (raster and charges) or a summary (population), chosen by the file's header.
"""

import argparse
import sys

import matplotlib

if __name__ == "__main__":
    matplotlib.use("Agg")

import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import vorlan  # noqa: E402

__all__ = ["paths", "raster", "charges", "weights", "population", "main"]


def _require(array, columns, what):
    """Refuses an array that lacks `columns` with a ValueError naming `what` it should be."""
    names = getattr(getattr(array, "dtype", None), "names", None) or ()
    missing = [c for c in columns if c not in names]
    if missing:
        raise ValueError(f"{what} needs the columns {', '.join(missing)} "
                         f"(a structured array from vorlan.run or vorlan.read_csv)")


def _figure(title, ax=None, figsize=(7, 5)):
    """A new figure with one axes, or the figure of the axes given."""
    if ax is None:
        fig, ax = plt.subplots(figsize=figsize)
    else:
        fig = ax.figure
    ax.set_title(title)
    return fig, ax


def _neuron_label(beast, neuron):
    return f"{beast}:{neuron}"


def paths(trace, scene=None, title="Paths"):
    """The board with its objects in their colours and each beast's path.

    `trace` is a trace array (tick, index, x, y, ...); `scene`, a vorlan.Scene, gives the
    board's size, its background and its objects (without it the paths alone are drawn).
    A beast's path is the row sequence of its index; the start is marked with a dot and the
    end with a cross. y grows downwards, as on the program's screen.
    """
    _require(trace, ("tick", "index", "x", "y"), "paths")
    fig, ax = _figure(title)
    colours = vorlan.palette()
    if scene is not None:
        xmax, ymax = scene.board
        ax.set_facecolor(colours[scene.back_color])
        ax.set_xlim(0, xmax)
        ax.set_ylim(ymax, 0)
        for o in scene.objects:
            ax.add_patch(plt.Circle((o.x, o.y), o.radi, color=colours[o.color], alpha=0.8))
    else:
        ax.invert_yaxis()
    cycle = plt.rcParams["axes.prop_cycle"].by_key()["color"]
    for k, index in enumerate(np.unique(trace["index"])):
        rows = trace[trace["index"] == index]
        colour = cycle[k % len(cycle)]
        ax.plot(rows["x"], rows["y"], color=colour, linewidth=1, label=f"beast {index}")
        ax.plot(rows["x"][:1], rows["y"][:1], "o", color=colour)
        ax.plot(rows["x"][-1:], rows["y"][-1:], "x", color=colour)
    ax.set_aspect("equal")
    ax.set_xlabel("x")
    ax.set_ylabel("y")
    if len(trace):
        ax.legend(loc="best", fontsize="small")
    return fig


def raster(record, title="Spikes", ax=None):
    """The spikes of the recorded neurons over time: one row per (beast, neuron), a mark at
    every recorded tick on which the neuron fired. With `ax` it draws into that axes."""
    _require(record, ("tick", "beast", "neuron", "fired"), "raster")
    fig, ax = _figure(title, ax)
    keys = sorted(set(zip(record["beast"].tolist(), record["neuron"].tolist())))
    for row, (b, n) in enumerate(keys):
        mine = record[(record["beast"] == b) & (record["neuron"] == n) & (record["fired"] != 0)]
        ax.plot(mine["tick"], np.full(len(mine), row), "|", color="black", markersize=8)
    ax.set_yticks(range(len(keys)))
    ax.set_yticklabels([_neuron_label(b, n) for b, n in keys])
    ax.set_ylim(-0.5, max(len(keys), 1) - 0.5)
    ax.set_xlabel("tick")
    ax.set_ylabel("beast:neuron")
    return fig


def _pick(record, neurons):
    """The (beast, neuron) pairs to draw: all of the record, or those named by `neurons`
    (neuron indices of every recorded beast, or (beast, neuron) pairs)."""
    keys = sorted(set(zip(record["beast"].tolist(), record["neuron"].tolist())))
    if neurons is None:
        return keys
    chosen = []
    for item in neurons:
        if isinstance(item, tuple):
            wanted = [tuple(int(v) for v in item)]
        else:
            wanted = [k for k in keys if k[1] == int(item)]
        missing = [w for w in wanted if w not in keys]
        if missing or not wanted:
            raise ValueError(f"neuron {item} is not in the record")
        chosen.extend(wanted)
    return chosen


def charges(record, neurons=None, title="Charges", ax=None):
    """The charge of recorded neurons over time, one line each. `neurons`: neuron indices
    (of every recorded beast) or (beast, neuron) pairs; default every recorded neuron. With
    `ax` it draws into that axes."""
    _require(record, ("tick", "beast", "neuron", "charge"), "charges")
    fig, ax = _figure(title, ax)
    for b, n in _pick(record, neurons):
        mine = record[(record["beast"] == b) & (record["neuron"] == n)]
        ax.plot(mine["tick"], mine["charge"], linewidth=1, label=_neuron_label(b, n))
    ax.axhline(1.0, color="grey", linestyle=":", linewidth=1)  # the firing threshold
    ax.set_xlabel("tick")
    ax.set_ylabel("charge")
    ax.legend(loc="best", fontsize="small")
    return fig


def weights(record, neurons=None, title="Learned weights"):
    """The sum of the learning links' weights ending at each recorded neuron
    (learn_weight_in) over time; neurons without learning links coming in are left out
    unless named in `neurons`."""
    _require(record, ("tick", "beast", "neuron", "learn_weight_in"), "weights")
    fig, ax = _figure(title)
    for b, n in _pick(record, neurons):
        mine = record[(record["beast"] == b) & (record["neuron"] == n)]
        if neurons is None and not np.any(mine["learn_weight_in"]):
            continue
        ax.plot(mine["tick"], mine["learn_weight_in"], linewidth=1, label=_neuron_label(b, n))
    ax.set_xlabel("tick")
    ax.set_ylabel("learning weight in")
    if ax.lines:
        ax.legend(loc="best", fontsize="small")
    return fig


def population(data, title="Population"):
    """Beasts alive, mean fat and mean health: over time from a trace, per run from a
    summary (vorlan-sim --summary)."""
    names = getattr(getattr(data, "dtype", None), "names", None) or ()
    if "run" in names:
        _require(data, ("run", "beasts_alive", "mean_fat", "mean_health"), "population")
        fig, (top, bottom) = plt.subplots(2, 1, figsize=(7, 6), sharex=True)
        top.set_title(title)
        x = np.arange(len(data))
        top.bar(x, data["beasts_alive"], color="tab:blue")
        top.set_ylabel("beasts alive")
        bottom.plot(x, data["mean_fat"], "o-", label="mean fat")
        bottom.plot(x, data["mean_health"], "s-", label="mean health")
        bottom.set_xticks(x)
        bottom.set_xticklabels(data["run"], rotation=45, ha="right", fontsize="small")
        bottom.legend(loc="best", fontsize="small")
        fig.tight_layout()
        return fig
    _require(data, ("tick", "fat", "dammage"), "population")
    ticks, first = np.unique(data["tick"], return_index=True)
    groups = np.split(data, first[1:])
    alive = [int(np.count_nonzero(g["dammage"] > 0)) for g in groups]
    fat = [float(np.mean(g["fat"])) for g in groups]
    health = [float(np.mean(g["dammage"])) for g in groups]
    fig, (top, bottom) = plt.subplots(2, 1, figsize=(7, 6), sharex=True)
    top.set_title(title)
    top.step(ticks, alive, where="post", color="tab:blue")
    top.set_ylabel("beasts alive")
    bottom.plot(ticks, fat, label="mean fat")
    bottom.plot(ticks, health, label="mean health")
    bottom.set_xlabel("tick")
    bottom.legend(loc="best", fontsize="small")
    fig.tight_layout()
    return fig


def fitness(log, title="Fitness"):
    """Best and mean fitness over the generations of an evolution (vorlan.evolve): `log` is
    its log.csv as a structured array (``numpy.genfromtxt(path, delimiter=",", names=True)``)
    or rows (mappings) with generation, best and mean."""
    if hasattr(log, "dtype"):
        _require(log, ("generation", "best", "mean"), "fitness")
        generations, best, mean = log["generation"], log["best"], log["mean"]
    else:
        rows = list(log)
        try:
            generations = [r["generation"] for r in rows]
            best = [r["best"] for r in rows]
            mean = [r["mean"] for r in rows]
        except (KeyError, TypeError):
            raise ValueError("fitness needs rows with generation, best and mean") from None
    fig, ax = _figure(title, figsize=(6.4, 4.0))
    ax.plot(generations, best, label="best")
    ax.plot(generations, mean, label="mean")
    ax.set_xlabel("generation")
    ax.set_ylabel("fitness")
    ax.legend(loc="best")
    fig.tight_layout()
    return fig


def _record_figure(record):
    """Raster above charges, for a record drawn from the command line."""
    fig, (top, bottom) = plt.subplots(2, 1, figsize=(8, 7), sharex=True)
    raster(record, ax=top)
    charges(record, ax=bottom)
    fig.tight_layout()
    return fig


def main(argv=None):
    """``python3 -m vorlan.plot FILE.csv -o FILE.png [--scene FILE.SCN]``: 0 drawn, 2 bad
    input (a file that cannot be read or is none of the three kinds), 1 the picture could not
    be written."""
    parser = argparse.ArgumentParser(
        prog="python3 -m vorlan.plot",
        description="Draws a vorlan-sim CSV: a trace as paths, a record as raster and "
                    "charges, a summary as the population, chosen by its header.")
    parser.add_argument("csv", help="a trace, record or summary CSV of vorlan-sim")
    parser.add_argument("-o", "--output", required=True, help="the picture to write (PNG)")
    parser.add_argument("--scene", help="the scene file of a trace: board and objects")
    args = parser.parse_args(argv)
    try:
        data = vorlan.read_csv(args.csv)
        scene = vorlan.Scene(args.scene) if args.scene else None
    except (OSError, ValueError, vorlan.Error) as e:
        print(f"vorlan.plot: {e}", file=sys.stderr)
        return 2
    names = data.dtype.names
    if "run" in names:
        fig = population(data)
    elif "neuron" in names:
        fig = _record_figure(data)
    else:
        fig = paths(data, scene)
    try:
        fig.savefig(args.output, dpi=100)
    except (OSError, ValueError) as e:
        print(f"vorlan.plot: cannot write {args.output}: {e}", file=sys.stderr)
        return 1
    finally:
        plt.close(fig)
    return 0


if __name__ == "__main__":
    sys.exit(main())
