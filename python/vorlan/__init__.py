"""Vorlan from Python: scenes, beasts and brains of the model as objects and numpy arrays.

``vorlan.Scene(path)`` loads a scenario file as vorlan-sim does and ``step(n)`` runs it with
the program's own tick; ``scene.beasts`` gives each beast's fields, its neurons and its links
as numpy arrays; ``vorlan.Beast(path)`` reads a beast file with its design; ``vorlan.run``
returns a run's trace and record as numpy structured arrays; ``vorlan.plot`` draws them.
"""

import io as _io

import numpy as _np

from ._vorlan import BoardObject, Beast, Error, Links, Neurons, Scene, palette

__all__ = ["Scene", "Beast", "Neurons", "Links", "BoardObject", "Error", "run", "palette",
           "TRACE_DTYPE", "RECORD_DTYPE", "read_csv"]

#: Columns of a trace (vorlan-sim --trace), in file order.
TRACE_DTYPE = _np.dtype([("tick", "i8"), ("index", "i8"), ("x", "f4"), ("y", "f4"),
                         ("heading", "f8"), ("fat", "f4"), ("dammage", "f4"),
                         ("jaw_fatigue", "f4")])
#: Columns of a record (vorlan-sim --record-file), in file order.
RECORD_DTYPE = _np.dtype([("tick", "i8"), ("beast", "i8"), ("neuron", "i8"), ("stimin", "f4"),
                          ("charge", "f4"), ("fired", "i2"), ("learn_weight_in", "f8"),
                          ("input", "f4")])
#: Columns of a summary (vorlan-sim --summary).
SUMMARY_DTYPE = _np.dtype([("run", "U64"), ("random_state", "i8"), ("ticks", "i8"),
                           ("seconds", "f8"), ("ticks_per_second", "f8"),
                           ("beasts_alive", "i8"), ("mean_fat", "f8"), ("mean_health", "f8"),
                           ("smell_particles", "i8"), ("fat_particles", "i8")])

_DTYPES = {dt.names: dt for dt in (TRACE_DTYPE, RECORD_DTYPE, SUMMARY_DTYPE)}


def _parse_csv(text, dtype):
    """Rows of CSV `text` (header line first) as a structured array of `dtype`."""
    rows = text.splitlines()[1:]
    if not rows:
        return _np.zeros(0, dtype=dtype)
    return _np.loadtxt(_io.StringIO("\n".join(rows)), delimiter=",", dtype=dtype, ndmin=1)


def read_csv(path):
    """Reads a trace, record or summary CSV of vorlan-sim into a numpy structured array.

    The kind is told by the header; a record written before the ``input`` column existed reads
    without it. Raises vorlan.Error for a file whose header is none of these.
    """
    with open(path, encoding="ascii") as f:
        text = f.read()
    header = tuple(text.split("\n", 1)[0].strip().split(","))
    dtype = _DTYPES.get(header)
    if dtype is None and header == RECORD_DTYPE.names[:-1]:
        dtype = _np.dtype([(n, RECORD_DTYPE.fields[n][0]) for n in header])
    if dtype is None:
        raise Error(f"{path}: not a trace, record or summary of vorlan-sim (header {header})")
    return _parse_csv(text, dtype)


def run(scene_path, ticks, record=None, every=1, threads=None, random_state=None):
    """Runs a scene file and returns ``(trace, record)`` as numpy structured arrays.

    The columns are those of vorlan-sim's CSV files (see TRACE_DTYPE and RECORD_DTYPE), and
    the values are the same: ``vorlan.run(path, n)`` gives what ``vorlan-sim path --ticks n
    --trace`` writes. `record` names neurons as --record does: a text or a list of texts such
    as ``"0:10-19"`` or ``"0:probes"``; without it the record is None. Rows are taken at the
    start and every `every` ticks. `threads` and `random_state` as for vorlan.Scene.
    """
    scene = Scene(scene_path, threads=threads, random_state=random_state)
    trace_text, record_text = scene._run_csv(ticks, every, record)
    trace = _parse_csv(trace_text, TRACE_DTYPE)
    rec = None if record_text is None else _parse_csv(record_text, RECORD_DTYPE)
    return trace, rec
