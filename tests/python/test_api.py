"""Every call of the package says what it does (help() shows it)."""

import inspect

import pytest

import vorlan
import vorlan.plot

CLASSES = [vorlan.Scene, vorlan.Beast, vorlan.Neurons, vorlan.Links, vorlan.BoardObject]


def members():
    for cls in CLASSES:
        for name, value in vars(cls).items():
            if name.startswith("_") and name not in ("__init__", "__len__"):
                continue
            yield f"{cls.__name__}.{name}", value
    for name in ("run", "read_csv", "palette"):
        yield name, getattr(vorlan, name)
    for name in vorlan.plot.__all__:
        yield f"plot.{name}", getattr(vorlan.plot, name)


@pytest.mark.parametrize("name,member", list(members()), ids=[n for n, _ in members()])
def test_every_call_has_a_docstring(name, member):
    doc = inspect.getdoc(member) or ""
    # pybind11 puts the signature first: the text after it must say something.
    text = "\n".join(line for line in doc.splitlines() if "(self:" not in line).strip()
    assert len(text) > 10, f"{name} has no docstring"
