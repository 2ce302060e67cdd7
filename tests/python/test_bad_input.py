"""Every call refuses what the model or its files would refuse, with vorlan.Error or
ValueError and a message that names the problem, and leaves the model as it was."""

import pathlib

import numpy as np
import pytest

import vorlan
from conftest import sample


@pytest.fixture
def scene():
    return vorlan.Scene(sample("LEARN.SCN"))


@pytest.fixture
def bad_files(tmp_path):
    (tmp_path / "junk.SCN").write_text("hello world\n")
    (tmp_path / "cut.SCN").write_text(sample("SEEKER.SCN").read_text()[:400])
    (tmp_path / "junk.BST").write_text("beastfile\nnum_neurons 2\nneuron 9 bogus\nendbeast\n")
    (tmp_path / "empty.BST").write_text("beastfile\nendbeast\n")
    (tmp_path / "named.BST").write_bytes(sample("SEEKER.BST").read_bytes())
    (tmp_path / "named.SCN").write_text(f"scenariofile\nbeastfile {tmp_path / 'named.BST'}\n"
                                        "endscenario\n")
    return tmp_path


def setter(obj_of, name, value):
    """A call that sets attribute `name` of obj_of(scene) to `value`."""
    return lambda s, d: setattr(obj_of(s), name, value(s) if callable(value) else value)


def first(s):
    return s.beasts[0]


def neurons(s):
    return s.beasts[0].neurons


def links(s):
    return s.beasts[0].links


def full(getter, field, put):
    """An array of the right length for `field` with `put(array)` applied."""
    def make(s):
        a = np.array(getattr(getter(s), field), dtype=np.float64)
        put(a)
        return a
    return make


def nan_at_end(a):
    a[-1] = np.nan


# (id, call(scene, bad_files dir), exception, text the message holds)
CASES = [
    # Loading.
    ("missing_scene", lambda s, d: vorlan.Scene(d / "nothere.SCN"), vorlan.Error,
     "cannot open"),
    ("junk_scene", lambda s, d: vorlan.Scene(d / "junk.SCN"), vorlan.Error, "not a readable"),
    ("cut_scene", lambda s, d: vorlan.Scene(d / "cut.SCN"), vorlan.Error, "not a readable"),
    ("directory_scene", lambda s, d: vorlan.Scene(d), vorlan.Error, "cannot open"),
    ("path_not_text", lambda s, d: vorlan.Scene(42), ValueError, "path"),
    ("path_empty", lambda s, d: vorlan.Scene(""), ValueError, "empty"),
    ("path_nul", lambda s, d: vorlan.Scene("a\0b"), ValueError, "NUL"),
    ("threads_zero", lambda s, d: vorlan.Scene(sample("LEARN.SCN"), threads=0), ValueError,
     "threads"),
    ("threads_many", lambda s, d: vorlan.Scene(sample("LEARN.SCN"), threads=5000), ValueError,
     "threads"),
    ("threads_float", lambda s, d: vorlan.Scene(sample("LEARN.SCN"), threads=2.0), ValueError,
     "whole number"),
    ("random_negative", lambda s, d: vorlan.Scene(sample("LEARN.SCN"), random_state=-1),
     ValueError, "random_state"),
    ("random_too_big", lambda s, d: vorlan.Scene(sample("LEARN.SCN"), random_state=2**32),
     ValueError, "random_state"),
    ("missing_beast", lambda s, d: vorlan.Beast(d / "nothere.BST"), vorlan.Error,
     "cannot open"),
    ("junk_beast", lambda s, d: vorlan.Beast(d / "junk.BST"), vorlan.Error,
     "not a readable beast file"),
    # Stepping.
    ("step_negative", lambda s, d: s.step(-1), ValueError, "n must be"),
    ("step_float", lambda s, d: s.step(2.5), ValueError, "whole number"),
    ("step_text", lambda s, d: s.step("10"), ValueError, "whole number"),
    ("step_bool", lambda s, d: s.step(True), ValueError, "whole number"),
    ("step_beyond_the_count", lambda s, d: s.step(2**64), ValueError, "out of range"),
    ("watch_negative", lambda s, d: s.watch(-1, s.beasts[0]), ValueError, "n must be"),
    ("watch_float", lambda s, d: s.watch(2.0, s.beasts[0]), ValueError, "whole number"),
    ("watch_no_beast", lambda s, d: s.watch(5, None), ValueError, "vorlan.Beast"),
    ("watch_an_index", lambda s, d: s.watch(5, 0), ValueError, "vorlan.Beast"),
    ("watch_beast_of_another_scene", lambda s, d: s.watch(
        5, vorlan.Scene(sample("LEARN.SCN")).beasts[0]), ValueError, "not a beast of this scene"),
    ("watch_beast_of_a_file", lambda s, d: s.watch(5, vorlan.Beast(sample("SEEKER.BST"))),
     ValueError, "not a beast of this scene"),
    ("watch_others_not_a_list", lambda s, d: s.watch(5, s.beasts[0], 3), ValueError, "others"),
    ("watch_others_holding_an_index", lambda s, d: s.watch(5, s.beasts[0], [1]), ValueError,
     "others must be"),
    ("watch_others_of_another_scene", lambda s, d: s.watch(
        5, s.beasts[0], vorlan.Scene(sample("LEARN.SCN")).beasts), ValueError,
     "not a beast of this scene"),
    ("run_negative", lambda s, d: vorlan.run(sample("LEARN.SCN"), -5), ValueError, "ticks"),
    ("run_every_zero", lambda s, d: vorlan.run(sample("LEARN.SCN"), 5, every=0), ValueError,
     "every"),
    ("run_bad_record", lambda s, d: vorlan.run(sample("LEARN.SCN"), 5, record="0-3"),
     ValueError, "--record"),
    ("run_record_not_text", lambda s, d: vorlan.run(sample("LEARN.SCN"), 5, record=[3]),
     ValueError, "record"),
    ("run_record_no_beast", lambda s, d: vorlan.run(sample("LEARN.SCN"), 5, record="4:0"),
     vorlan.Error, "no beast 4"),
    ("run_record_no_neuron", lambda s, d: vorlan.run(sample("LEARN.SCN"), 5, record="0:99"),
     vorlan.Error, "not 99"),
    # Scene settings.
    ("random_state_set_negative", setter(lambda s: s, "random_state", -3), ValueError,
     "random_state"),
    ("wind_nan", setter(lambda s: s, "wind", float("nan")), ValueError, "finite"),
    ("wind_text", setter(lambda s: s, "wind", "north"), ValueError, "number"),
    # Beast fields.
    ("x_nan", setter(first, "x", float("nan")), ValueError, "finite"),
    ("y_inf", setter(first, "y", float("inf")), ValueError, "finite"),
    ("fat_beyond_float32", setter(first, "fat", 1e39), ValueError, "32-bit"),
    ("heading_none", setter(first, "heading", None), ValueError, "number"),
    ("alive_is_read_only", setter(first, "alive", False), AttributeError, ""),
    # Neuron arrays.
    ("charge_short", setter(neurons, "charge", np.zeros(3, np.float32)), ValueError,
     "entries"),
    ("charge_2d", setter(neurons, "charge", np.zeros((8, 1), np.float32)), ValueError,
     "one-dimensional"),
    ("charge_text", setter(neurons, "charge", np.array(["a"] * 8)), ValueError, "dtype"),
    ("charge_complex", setter(neurons, "charge", np.zeros(8, np.complex64)), ValueError,
     "dtype"),
    ("charge_nan", setter(neurons, "charge", full(neurons, "charge", nan_at_end)), ValueError,
     "entry 7"),
    ("leak_huge", setter(neurons, "stimin_leak", np.full(8, 1e300)), ValueError, "32-bit"),
    ("fired_two", setter(neurons, "fired", np.full(8, 2)), ValueError, "neither 0 nor 1"),
    ("fired_float", setter(neurons, "fired", np.zeros(8)), ValueError, "dtype"),
    ("charge_not_array", setter(neurons, "charge", object()), ValueError, ""),
    # Link arrays.
    ("weight_long", setter(links, "weight", np.zeros(99)), ValueError, "entries"),
    ("weight_nan", setter(links, "weight", full(links, "weight", nan_at_end)), ValueError,
     "entry 4"),
    ("learn_rate_inf", setter(links, "learn_rate", np.full(5, np.inf)), ValueError, "finite"),
    ("forget_factor_inf", setter(links, "forget_rate", np.full(5, 1e-39)), ValueError,
     "forgetting factor"),
    ("source_is_read_only", setter(links, "source", np.zeros(5, np.int32)), AttributeError,
     ""),
    # Saving.
    ("save_over_scene", lambda s, d: s.save(sample("LEARN.SCN")), vorlan.Error,
     "would overwrite"),
    ("save_over_a_named_file", lambda s, d: vorlan.Scene(d / "named.SCN").save(d / "named.BST"),
     vorlan.Error, "which the scene is read from"),
    ("beast_save_over_scene", lambda s, d: s.beasts[0].save(sample("LEARN.SCN")), vorlan.Error,
     "would overwrite"),
    ("beast_save_over_its_file", lambda s, d: vorlan.Scene(d / "named.SCN").beasts[0].save(
        d / "named.BST"), vorlan.Error, "would overwrite"),
    ("save_missing_directory", lambda s, d: s.save(d / "no" / "x.SCN"), vorlan.Error,
     "cannot save"),
    ("beast_save_missing_directory", lambda s, d: s.beasts[0].save(d / "no" / "x.BST"),
     vorlan.Error, "cannot save"),
    ("save_path_not_text", lambda s, d: s.save(None), ValueError, "path"),
    # Designs.
    ("design_weights_short", lambda s, d: vorlan.Beast(sample("SEEKER.BST"))
     .set_design_weights([1.0]), ValueError, "entries"),
    ("design_weights_nan", lambda s, d: (lambda b: b.set_design_weights(
        np.where(np.arange(len(b.design_weights())) == 2, np.nan, b.design_weights()))
    )(vorlan.Beast(sample("SEEKER.BST"))), ValueError, "entry 2"),
    ("compile_scene_beast", lambda s, d: s.beasts[0].compile(), vorlan.Error, "beast file"),
    ("compile_without_design", lambda s, d: vorlan.Beast(d / "empty.BST").compile(),
     vorlan.Error, "No neurons to compile"),
]


@pytest.mark.parametrize("call,error,text", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_bad_input_raises(scene, bad_files, call, error, text):
    before = (scene.tick, scene.random_state, scene.wind,
              [np.copy(getattr(scene.beasts[0].neurons, f)) for f in ("charge", "fired")],
              np.copy(scene.beasts[0].links.weight), scene.beasts[0].x)
    with pytest.raises(error) as caught:
        call(scene, bad_files)
    assert text in str(caught.value)
    after = (scene.tick, scene.random_state, scene.wind,
             [np.copy(getattr(scene.beasts[0].neurons, f)) for f in ("charge", "fired")],
             np.copy(scene.beasts[0].links.weight), scene.beasts[0].x)
    assert before[:3] == after[:3]
    for x, y in zip(before[3], after[3]):
        np.testing.assert_array_equal(x, y)
    np.testing.assert_array_equal(before[4], after[4])
    assert before[5] == after[5]


def test_error_is_an_exception_class():
    assert issubclass(vorlan.Error, Exception)


def test_a_failed_save_leaves_nothing_behind(tmp_path, scene):
    (tmp_path / "adir").mkdir()
    (tmp_path / "B.BST").write_text("kept")
    with pytest.raises(vorlan.Error, match="cannot save"):
        scene.save(tmp_path / "adir")
    with pytest.raises(vorlan.Error, match="cannot save"):
        scene.beasts[0].save(tmp_path / "adir")
    assert sorted(p.name for p in tmp_path.iterdir()) == ["B.BST", "adir"]
    assert list((tmp_path / "adir").iterdir()) == []
