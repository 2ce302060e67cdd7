"""A scene run from Python is vorlan-sim's run: the same trace, the same neuron record, the
same saved scene, bit for bit."""

import numpy as np
import pytest

import vorlan
from conftest import assert_same_rows, beast_rows, sample, sim_ok

# Scenes with one beast, with learning, with many beasts that eat, bite and die.
SCENES = ["SEEKER.SCN", "LEARN.SCN", "ECOLOGY.SCN", "HUNT.SCN"]


@pytest.mark.parametrize("scene", SCENES)
@pytest.mark.parametrize("chunks", [[600], [1] * 20 + [580], [7] * 85 + [5], [200, 0, 400]])
def test_stepping_ends_where_the_trace_ends(tmp_path, in_data, scene, chunks):
    trace = tmp_path / "t.csv"
    sim_ok(sample(scene), "--ticks", sum(chunks), "--trace", trace)
    expected = vorlan.read_csv(trace)
    s = vorlan.Scene(sample(scene))
    for n in chunks:
        s.step(n)
    assert s.tick == 600
    assert_same_rows(beast_rows(s), expected[expected["tick"] == 600])


@pytest.mark.parametrize("scene,every", [("SEEKER.SCN", 1), ("ECOLOGY.SCN", 25)])
def test_run_returns_the_trace_vorlan_sim_writes(tmp_path, in_data, scene, every):
    trace = tmp_path / "t.csv"
    sim_ok(sample(scene), "--ticks", 400, "--every", every, "--trace", trace, "--threads", 2)
    got, record = vorlan.run(sample(scene), 400, every=every, threads=2)
    assert record is None
    assert_same_rows(got, vorlan.read_csv(trace))


def learning_in(beast):
    """Sum of the weights of the learning links that end at each neuron, in the brain's order
    (as the recorder adds them)."""
    links = beast.links
    total = np.zeros(len(beast.neurons))
    for target, w, rate in zip(links.target, links.weight, links.learn_rate):
        if rate != -1 and target >= 0:
            total[target] += float(w)
    return total


def test_neuron_arrays_equal_the_record(tmp_path, in_data):
    record = tmp_path / "r.csv"
    s = vorlan.Scene(sample("ECOLOGY.SCN"))
    beasts = s.beasts
    every_neuron = [f"{i}:0-{len(b.neurons) - 1}" for i, b in enumerate(beasts)]
    sim_ok(sample("ECOLOGY.SCN"), "--ticks", 300, "--every", 5,
           *[a for sel in every_neuron for a in ("--record", sel)], "--record-file", record)
    rows = vorlan.read_csv(record)
    views = [b.neurons for b in beasts]
    held = [b.neurons.charge for b in beasts]  # fetched once, before the run
    seen_input = 0
    for t in range(0, 301, 5):
        if t:
            s.step(5)
        for index, beast in enumerate(beasts):
            mine = rows[(rows["tick"] == t) & (rows["beast"] == index)]
            n = mine["neuron"]
            nv = views[index]
            np.testing.assert_array_equal(nv.stimin[n], mine["stimin"], err_msg=f"tick {t}")
            np.testing.assert_array_equal(nv.charge[n], mine["charge"], err_msg=f"tick {t}")
            np.testing.assert_array_equal(nv.fired[n], mine["fired"], err_msg=f"tick {t}")
            np.testing.assert_array_equal(nv.input[n], mine["input"], err_msg=f"tick {t}")
            np.testing.assert_array_equal(learning_in(beast)[n], mine["learn_weight_in"])
            seen_input += int(np.count_nonzero(mine["input"] != mine["stimin"]))
    # The input column shows what the sensors fed, which stimin (relaxed after the cycle)
    # does not.
    assert seen_input > 0
    # The arrays fetched before the run are views: they followed it without being fetched again.
    for index, charge in enumerate(held):
        mine = rows[(rows["tick"] == 300) & (rows["beast"] == index)]
        if len(mine) == 0:  # it died: its array keeps its last state
            assert not beasts[index].alive
            continue
        np.testing.assert_array_equal(charge[mine["neuron"]], mine["charge"])


def test_run_returns_the_record_vorlan_sim_writes(tmp_path, in_data):
    record = tmp_path / "r.csv"
    sim_ok(sample("ECOLOGY.SCN"), "--ticks", 120, "--every", 3, "--record", "0:probes",
           "--record", "7:2-6", "--record-file", record)
    _, got = vorlan.run(sample("ECOLOGY.SCN"), 120, record=["0:probes", "7:2-6"], every=3)
    assert_same_rows(got, vorlan.read_csv(record))


@pytest.mark.parametrize("scene,at", [("SEEKER.SCN", 250), ("ECOLOGY.SCN", 400)])
def test_save_resumes_exactly_in_vorlan_sim(tmp_path, in_data, scene, at):
    # The file is the one vorlan-sim's --save-at writes at the same tick.
    sim_saved = tmp_path / "sim.SCN"
    sim_ok(sample(scene), "--ticks", at, "--save-at", at, sim_saved)
    s = vorlan.Scene(sample(scene))
    s.step(at)
    py_saved = tmp_path / "py.SCN"
    s.save(py_saved)
    assert py_saved.read_bytes() == sim_saved.read_bytes()
    # vorlan-sim goes on from it where the Python scene goes on.
    trace = tmp_path / "t.csv"
    sim_ok(py_saved, "--ticks", 300, "--trace", trace)
    s.step(300)
    expected = vorlan.read_csv(trace)
    assert_same_rows(beast_rows(s), expected[expected["tick"] == at + 300])
    # And a Python scene loaded from it goes on the same way.
    again = vorlan.Scene(py_saved)
    assert again.tick == at
    again.step(300)
    assert_same_rows(beast_rows(again), beast_rows(s))


def test_scenes_keep_their_own_random_sources(in_data):
    # Stepped in turns, two scenes each give their run alone.
    alone = []
    for name in ("ECOLOGY.SCN", "HUNT.SCN"):
        s = vorlan.Scene(sample(name))
        s.step(500)
        alone.append(beast_rows(s))
    a, b = vorlan.Scene(sample("ECOLOGY.SCN")), vorlan.Scene(sample("HUNT.SCN"))
    for _ in range(10):
        a.step(50)
        b.step(50)
    assert_same_rows(beast_rows(a), alone[0])
    assert_same_rows(beast_rows(b), alone[1])


def test_random_state_chooses_the_run_as_in_vorlan_sim(tmp_path, in_data):
    trace = tmp_path / "t.csv"
    sim_ok(sample("ECOLOGY.SCN"), "--ticks", 300, "--random-state", 7, "--trace", trace)
    got, _ = vorlan.run(sample("ECOLOGY.SCN"), 300, random_state=7)
    assert_same_rows(got, vorlan.read_csv(trace))
    default, _ = vorlan.run(sample("ECOLOGY.SCN"), 300)
    assert not np.array_equal(default["x"], got["x"])


def test_scenes_stepped_on_threads_at_once_each_give_their_run(in_data):
    # step() lets go of the interpreter: two threads step two scenes at the same time, and
    # each still ends as it does alone (each keeps its own random source).
    import threading

    alone = []
    for name in ("ECOLOGY.SCN", "HUNT.SCN"):
        s = vorlan.Scene(sample(name))
        s.step(2000)
        alone.append(beast_rows(s))
    scenes = [vorlan.Scene(sample("ECOLOGY.SCN")), vorlan.Scene(sample("HUNT.SCN"))]

    def run(s):
        for _ in range(100):
            s.step(20)

    threads = [threading.Thread(target=run, args=(s,)) for s in scenes]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for s, expected in zip(scenes, alone):
        assert s.tick == 2000
        assert_same_rows(beast_rows(s), expected)


FIELDS = ("x", "y", "fat", "dammage", "jaw_fatigue", "alive")


def stepped_one_by_one(scene, ticks, beast, others):
    """What the fields of beast `beast` and the health of `others` read after each of `ticks`
    single steps."""
    b = scene.beasts[beast]
    rest = [scene.beasts[k] for k in others]
    rows = {f: [] for f in FIELDS}
    health = []
    for _ in range(ticks):
        scene.step(1)
        for f in FIELDS:
            rows[f].append(getattr(b, f))
        health.append([o.dammage for o in rest])
    return rows, health


# (scene, watched beast, others, ticks, whether it dies): the prey bitten to death, a beast
# that dies and leaves while others watched die too, one that lives through while another
# watched dies, no others, no ticks.
WATCH_CASES = [
    ("HUNT.SCN", 1, [0], 2000, True),
    ("ECOLOGY.SCN", 4, [0, 1, 2, 3, 5], 500, True),
    ("ECOLOGY.SCN", 0, [4], 700, False),
    ("SEEKER.SCN", 0, [], 300, False),
    ("LEARN.SCN", 0, [], 0, False),
]


@pytest.mark.parametrize("scene,beast,others,ticks,dies", WATCH_CASES,
                         ids=[f"{c[0]}-{c[1]}-{c[3]}" for c in WATCH_CASES])
def test_watching_reads_what_single_steps_read(in_data, scene, beast, others, ticks, dies):
    one = vorlan.Scene(sample(scene), random_state=7)
    expected, expected_health = stepped_one_by_one(one, ticks, beast, others)
    two = vorlan.Scene(sample(scene), random_state=7)
    seen = two.watch(ticks, two.beasts[beast], [two.beasts[k] for k in others])
    assert (not seen["alive"].all()) == dies
    for f in FIELDS:
        assert seen[f].shape == (ticks,)
        np.testing.assert_array_equal(seen[f], np.array(expected[f], dtype=seen[f].dtype),
                                      err_msg=f)
    assert seen["others_dammage"].shape == (ticks, len(others))
    np.testing.assert_array_equal(seen["others_dammage"].reshape(ticks, len(others)),
                                  np.array(expected_health).reshape(ticks, len(others)))
    # The scenes stand alike afterwards and go on alike.
    assert (two.tick, two.random_state) == (one.tick, one.random_state)
    one.step(50)
    two.step(50)
    assert_same_rows(beast_rows(two), beast_rows(one))


def test_watching_a_beast_through_its_death_and_beyond(in_data):
    s = vorlan.Scene(sample("HUNT.SCN"), random_state=7)
    prey = s.beasts[1]
    seen = s.watch(2500, prey)
    alive = seen["alive"]
    assert alive[0] and not alive[-1]
    died = int(np.argmin(alive))
    assert not alive[died:].any()  # once gone it stays gone
    # After it left, it reads as it was when it left.
    assert (seen["x"][died:] == prey.x).all() and (seen["fat"][died:] == prey.fat).all()
    assert seen["others_dammage"].shape == (2500, 0)
