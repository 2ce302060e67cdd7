"""The output directory: log, best beast and scene, hall of fame, picture and checkpoint.

Every file is written to a temporary beside it and renamed over its final name once complete,
so a file under a final name is always whole, and the checkpoint of the last finished
generation stays until the next one has been written.
"""

from __future__ import annotations

import csv
import io
import os
import pickle

LOG_COLUMNS = ("generation", "evaluations", "best", "mean", "std", "min", "seconds")
CHECKPOINT_VERSION = 1


class OutputError(Exception):
    """An output that cannot be written: reported, status 1."""


def write_file(path: str, data: bytes | str) -> None:
    """Writes `data` to `path` through a temporary that is renamed when complete."""
    tmp = f"{path}.tmp{os.getpid()}"
    try:
        with open(tmp, "wb") as f:
            f.write(data.encode("latin-1") if isinstance(data, str) else data)
            f.flush()
            os.fsync(f.fileno())
        os.replace(tmp, path)
    except OSError as e:
        try:
            os.unlink(tmp)
        except OSError:
            pass
        raise OutputError(f"cannot write {path}: {e.strerror or e}") from None


def number(value: float) -> str:
    """A fitness as the log writes it: enough digits to read back the same double."""
    return repr(float(value))


def log_text(logbook) -> str:
    out = io.StringIO()
    w = csv.writer(out, lineterminator="\n")
    w.writerow(LOG_COLUMNS)
    for row in logbook:
        w.writerow(
            [row["generation"], row["evaluations"], number(row["best"]), number(row["mean"]),
             number(row["std"]), number(row["min"]), f"{row['seconds']:.3f}"]
        )
    return out.getvalue()


def read_log(path: str) -> list[dict]:
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def write_hall_of_fame(directory: str, entries: list[tuple[str, float, float]]) -> None:
    """entries: (beast file text, fitness, deviation), best first: 01.BST ... and fitness.csv."""
    fame = os.path.join(directory, "hall_of_fame")
    try:
        os.makedirs(fame, exist_ok=True)
    except OSError as e:
        raise OutputError(f"cannot make {fame}: {e.strerror}") from None
    width = max(2, len(str(len(entries))))
    names = []
    for rank, (text, _, _) in enumerate(entries, start=1):
        name = f"{rank:0{width}d}.BST"
        write_file(os.path.join(fame, name), text)
        names.append(name)
    table = io.StringIO()
    w = csv.writer(table, lineterminator="\n")
    w.writerow(("rank", "file", "fitness", "deviation"))
    for rank, (name, (_, fit, dev)) in enumerate(zip(names, entries), start=1):
        w.writerow((rank, name, number(fit), number(dev)))
    write_file(os.path.join(fame, "fitness.csv"), table.getvalue())
    keep = set(names) | {"fitness.csv"}
    for old in os.listdir(fame):
        if old.endswith(".BST") and old not in keep:
            try:
                os.unlink(os.path.join(fame, old))
            except OSError:
                pass


def write_checkpoint(directory: str, state: dict) -> None:
    state = dict(state, version=CHECKPOINT_VERSION)
    write_file(os.path.join(directory, "checkpoint"), pickle.dumps(state, protocol=4))


def read_checkpoint(directory: str) -> dict:
    """The state of the last finished generation; raises ValueError for a damaged file."""
    path = os.path.join(directory, "checkpoint")
    with open(path, "rb") as f:
        try:
            state = pickle.load(f)
        except Exception as e:  # a damaged or foreign file: any unpickling failure
            raise ValueError(f"{path} is not a checkpoint of this tool ({e})") from None
    if not isinstance(state, dict) or state.get("version") != CHECKPOINT_VERSION:
        raise ValueError(f"{path} is not a checkpoint of this tool")
    return state


def fitness_figure(logbook):
    """Best and mean fitness over the generations, as vorlan.plot draws them."""
    import matplotlib

    matplotlib.use("Agg")
    from vorlan import plot

    return plot.fitness(logbook)


def write_figure(path: str, fig) -> None:
    out = io.BytesIO()
    fig.savefig(out, format="png")
    # A figure a generation: each is let go once written, so a long run holds none.
    import matplotlib.pyplot as plt

    plt.close(fig)
    write_file(path, out.getvalue())
