"""Changes made from Python reach the run as the same change written in the file does, and
beast files keep their designs: design weights, compiling, saving."""

import re

import numpy as np
import pytest

import vorlan
from conftest import assert_same_rows, beast_rows, sample, sim_ok


def rows_every(scene, ticks, every):
    """The beasts' trace rows every `every` ticks up to `ticks`, one array."""
    out = [beast_rows(scene)]
    for _ in range(ticks // every):
        scene.step(every)
        out.append(beast_rows(scene))
    return np.concatenate(out)


def with_connect_changed(text, k, field, value):
    """Scene text with operand `field` (0 target, 1 weight, 2 learn rate, 3 forget rate) of the
    k-th connect line set to `value`."""
    lines = text.split("\n")
    connects = [i for i, line in enumerate(lines) if line.startswith("connect ")]
    words = lines[connects[k]].split()
    words[1 + field] = value
    lines[connects[k]] = " ".join(words)
    return "\n".join(lines)


# (scene, link, operand, value, Links attribute): a one-beast scene, whose connect lines are
# its links in the brain's order.
CHANGES = [
    ("SEEKER.SCN", 0, 1, "0.5", "weight"),
    ("SEEKER.SCN", 5, 1, "-2", "weight"),
    # A fixed link made to learn: which neurons learn follows, as when a file is read.
    ("LEARN.SCN", 0, 2, "0.25", "learn_rate"),
    ("LEARN.SCN", 4, 3, "0.5", "forget_rate"),
]


@pytest.mark.parametrize("scene,link,operand,value,attribute", CHANGES)
def test_a_link_set_from_python_runs_as_the_same_link_in_the_file(
        tmp_path, in_data, scene, link, operand, value, attribute):
    changed = tmp_path / scene
    changed.write_text(with_connect_changed(sample(scene).read_text(), link, operand, value))
    from_file = rows_every(vorlan.Scene(changed), 1500, 50)

    s = vorlan.Scene(sample(scene))
    values = getattr(s.beasts[0].links, attribute).copy()
    values[link] = np.float32(value)
    setattr(s.beasts[0].links, attribute, values)
    np.testing.assert_array_equal(getattr(s.beasts[0].links, attribute), values)
    from_python = rows_every(s, 1500, 50)

    assert_same_rows(from_python, from_file)
    # The change matters: the run differs from the unchanged scene's.
    unchanged = rows_every(vorlan.Scene(sample(scene)), 1500, 50)
    assert not np.array_equal(unchanged, from_python)


def test_a_weight_set_from_python_reaches_vorlan_sim_through_a_save(tmp_path, in_data):
    s = vorlan.Scene(sample("SEEKER.SCN"))
    w = s.beasts[0].links.weight.copy()
    w[1] = np.float32(0.25)
    s.beasts[0].links.weight = w
    saved = tmp_path / "s.SCN"
    s.save(saved)
    trace = tmp_path / "t.csv"
    sim_ok(saved, "--ticks", 800, "--trace", trace)
    s.step(800)
    expected = vorlan.read_csv(trace)
    assert_same_rows(beast_rows(s), expected[expected["tick"] == 800])


def test_neuron_levels_set_from_python_take_effect(in_data):
    # Charging the seeker's motor neurons differently turns it; the arrays show the values at
    # once and the run from there depends on them.
    s = vorlan.Scene(sample("SEEKER.SCN"))
    b = s.beasts[0]
    charge = b.neurons.charge
    new = np.arange(len(charge), dtype=np.float32) / 4
    b.neurons.charge = new
    np.testing.assert_array_equal(charge, new)
    fired = np.zeros(len(charge), dtype=np.int16)
    fired[0] = 1
    b.neurons.fired = fired
    np.testing.assert_array_equal(b.neurons.fired, fired)
    s.step(300)
    plain = vorlan.Scene(sample("SEEKER.SCN"))
    plain.step(300)
    assert (b.x, b.y) != (plain.beasts[0].x, plain.beasts[0].y)


def test_beast_fields_set_from_python(in_data):
    s = vorlan.Scene(sample("SEEKER.SCN"))
    b = s.beasts[0]
    b.x, b.y, b.heading, b.fat = 20.5, 15.25, 1.0, 0.5
    assert (b.x, b.y, b.heading, b.fat) == (20.5, 15.25, 1.0, 0.5)
    b.jaw_fatigue = 0.125
    assert b.jaw_fatigue == 0.125
    # float32 fields keep what a 32-bit float keeps.
    b.x = 0.1
    assert b.x == float(np.float32(0.1))


def test_a_dead_beast_leaves_the_scene_and_its_arrays_stay_readable(in_data):
    s = vorlan.Scene(sample("ECOLOGY.SCN"))
    b = s.beasts[3]
    charge = b.neurons.charge
    b.dammage = 0.0
    s.step(1)
    assert not b.alive and not b.in_scene
    assert len(s.beasts) == 9
    last = charge.copy()
    s.step(50)
    np.testing.assert_array_equal(charge, last)  # the dead keep their last state
    assert len(b.links.weight) == len(b.links)
    with pytest.raises(vorlan.Error, match="left the scene"):
        b.x = 1.0
    with pytest.raises(vorlan.Error, match="left the scene"):
        b.neurons.charge = last


def test_views_are_read_only():
    s = vorlan.Scene(sample("SEEKER.SCN"))
    with pytest.raises(ValueError):
        s.beasts[0].neurons.charge[0] = np.nan


# -- beast files -----------------------------------------------------------------------------

def stored_brain(beast):
    """The brain's links as they stand: (source, target, weight, learn_rate, forget_rate)."""
    links = beast.links
    return [links.source, links.target, links.weight, links.learn_rate, links.forget_rate]


@pytest.mark.parametrize("name", ["SEEKER.BST", "FORAGER.BST", "LEARNER.BST", "PREDATOR.BST"])
def test_compiling_a_sample_design_gives_its_stored_brain(name):
    # The samples' brains were written by vorlan-compile from their designs.
    b = vorlan.Beast(sample(name))
    before = stored_brain(b)
    b.compile()
    for got, want in zip(stored_brain(b), before):
        np.testing.assert_array_equal(got, want)


def test_design_weights_compile_into_link_weights_and_survive_a_save(tmp_path):
    b = vorlan.Beast(sample("SEEKER.BST"))
    w = b.design_weights()
    assert len(w) % 6 == 0 and len(w) > 0
    scaled = w * 0.5
    b.set_design_weights(scaled)
    np.testing.assert_array_equal(b.design_weights(), scaled.astype(np.float32))
    b.compile()
    weights = b.links.weight
    before = vorlan.Beast(sample("SEEKER.BST")).links.weight
    # Every link's weight is a product of both ends' weights on three axes: one end halved
    # on each of its three axes and the other too makes 1/64 of the weight.
    np.testing.assert_allclose(weights, before / 64, rtol=1e-6)
    path = tmp_path / "half.BST"
    b.save(path)
    again = vorlan.Beast(path)
    np.testing.assert_array_equal(again.design_weights(), b.design_weights())
    for got, want in zip(stored_brain(again), stored_brain(b)):
        np.testing.assert_array_equal(got, want)
    again.compile()
    np.testing.assert_array_equal(again.links.weight, weights)


def test_a_compiled_beast_runs_in_vorlan_sim_as_its_brain_says(tmp_path, in_data):
    # A beast file saved from Python and named by a scene runs in vorlan-sim as in Python.
    b = vorlan.Beast(sample("SEEKER.BST"))
    b.set_design_weights(b.design_weights() * 1.1)
    b.compile()
    b.save(tmp_path / "B.BST")
    text = sample("SEEKER.SCN").read_text()
    beast_at = text.index("\nbeast\n")
    scene = text[:beast_at] + f"\nbeastfile {tmp_path / 'B.BST'}\nendscenario\n"
    (tmp_path / "S.SCN").write_text(scene)
    s = vorlan.Scene(tmp_path / "S.SCN")
    # The file holds six significant digits, as every beast file does.
    np.testing.assert_allclose(s.beasts[0].links.weight, b.links.weight, rtol=1e-5)
    np.testing.assert_array_equal(s.beasts[0].links.weight,
                                  vorlan.Beast(tmp_path / "B.BST").links.weight)
    trace = tmp_path / "t.csv"
    sim_ok(tmp_path / "S.SCN", "--ticks", 500, "--trace", trace)
    s.step(500)
    expected = vorlan.read_csv(trace)
    assert_same_rows(beast_rows(s), expected[expected["tick"] == 500])
