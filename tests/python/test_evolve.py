"""python3 -m vorlan.evolve: determinism, scoring, the evolved beast in vorlan-sim, bad input.

Run by CTest with PYTHONPATH at the built package and VORLAN_SIM at the built vorlan-sim.
"""

import math
import os
import re
import shutil
import signal
import subprocess
import sys

import numpy as np
import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DATA = os.path.join(ROOT, "data")
EXAMPLES = os.path.join(ROOT, "examples")
SIM = os.environ.get("VORLAN_SIM", os.path.join(ROOT, "build", "src", "vorlan-sim"))
LAMP = (48.0, 10.0)  # the lamp of SEEKER.SCN

# A score function that also lets a test kill the driver in the middle of a generation: with
# EVOLVE_TEST_KILL_AT=N the process kills itself at its Nth call, as a crash or a power cut
# would, without writing anything.
SCORE_MODULE = """
import os, signal
calls = 0
def score(scene, beast):
    global calls
    calls += 1
    if calls == int(os.environ.get("EVOLVE_TEST_KILL_AT", "0")):
        os.kill(os.getpid(), signal.SIGKILL)
    return float(beast.fat)
def raises(scene, beast):
    raise RuntimeError("no score today")
def not_finite(scene, beast):
    return float("nan")
"""

SMALL = """
seed = 5
generations = 3
population = 6
hall_of_fame = 3

[beast]
file = "{data}/SEEKER.BST"
weights = [-3.0, 3.0]
init = "uniform"

[[scene]]
file = "{data}/SEEKER.SCN"
beast = 0
object = 0

[trial]
ticks = 300
runs = 2

[fitness]
final_distance = -1.0
function = "score:score"
function_weight = 0.5

[algorithm]
elitism = 1
mutation_rate = 0.5
mutation_sigma = 0.2
"""


def evolve(*args, env=None, check=True):
    full_env = dict(os.environ)
    full_env.update(env or {})
    r = subprocess.run([sys.executable, "-m", "vorlan.evolve", *map(str, args)],
                       capture_output=True, text=True, env=full_env, timeout=300)
    if check and r.returncode != 0:
        raise AssertionError(f"status {r.returncode}\n{r.stdout}\n{r.stderr}")
    return r


def experiment(tmp_path, text=SMALL, name="small.toml"):
    (tmp_path / "score.py").write_text(SCORE_MODULE)
    path = tmp_path / name
    path.write_text(text.format(data=DATA))
    return path


def outcome(out):
    """What must not depend on workers or interruptions: the log's first four columns, the
    best beast and the hall of fame."""
    with open(out / "log.csv") as f:
        log = [",".join(line.split(",")[:4]) for line in f.read().splitlines()]
    fame = {p.name: p.read_bytes() for p in sorted((out / "hall_of_fame").iterdir())}
    return log, (out / "best.BST").read_bytes(), fame


@pytest.fixture(scope="module")
def reference(tmp_path_factory):
    tmp = tmp_path_factory.mktemp("reference")
    exp = experiment(tmp)
    evolve(exp, "--out", tmp / "out", "--workers", "1")
    return exp, tmp / "out"


@pytest.fixture(scope="module")
def dask_scheduler():
    from distributed import LocalCluster

    cluster = LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                           dashboard_address=None)
    yield cluster.scheduler_address
    cluster.close()


# ---------------------------------------------------------------------------------------------
# Determinism


def run_workers(exp, out, n, **_):
    evolve(exp, "--out", out, "--workers", n)


def run_scheduler(exp, out, _, scheduler):
    evolve(exp, "--out", out, "--scheduler", scheduler)


def run_killed_and_resumed(exp, out, kill_at, **_):
    # Killed during generation 2 (6 genotypes of 2 runs make 12 calls per generation).
    scratch = out.parent / "scratch"  # what a killed run leaves in its temporaries' place
    scratch.mkdir()
    r = evolve(exp, "--out", out, "--workers", "1", check=False,
               env={"EVOLVE_TEST_KILL_AT": str(kill_at), "TMPDIR": str(scratch)})
    assert r.returncode == -signal.SIGKILL
    log_before = (out / "log.csv").read_text().splitlines()
    assert 1 < len(log_before) < 5, "the run was not stopped in the middle"
    assert not [p for p in out.iterdir() if ".tmp" in p.name]
    evolve(exp, "--resume", out, "--workers", "1")


@pytest.mark.parametrize(
    "run, arg",
    [(run_workers, 3), (run_scheduler, None), (run_killed_and_resumed, 12 + 12 + 5),
     (run_killed_and_resumed, 12 + 1)],
    ids=["3 workers", "dask cluster of 2", "killed in generation 2", "killed in generation 1"],
)
def test_same_outcome_however_it_is_run(reference, tmp_path, dask_scheduler, run, arg):
    exp, ref_out = reference
    out = tmp_path / "out"
    run(exp, out, arg, scheduler=dask_scheduler)
    assert outcome(out) == outcome(ref_out)


def test_outputs_are_complete(reference):
    _, out = reference
    log = (out / "log.csv").read_text().splitlines()
    assert log[0] == "generation,evaluations,best,mean,std,min,seconds"
    assert [row.split(",")[0] for row in log[1:]] == ["0", "1", "2", "3"]
    best = [float(row.split(",")[2]) for row in log[1:]]
    assert best == sorted(best), "with elitism the best never falls"
    fame = sorted(p.name for p in (out / "hall_of_fame").iterdir())
    assert fame == ["01.BST", "02.BST", "03.BST", "fitness.csv"]
    assert (out / "hall_of_fame" / "01.BST").read_bytes() == (out / "best.BST").read_bytes()
    assert (out / "fitness.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert not [p for p in out.iterdir() if ".tmp" in p.name]


# ---------------------------------------------------------------------------------------------
# The evolved beast outside the evolution


def test_evaluate_gives_the_logged_best(reference):
    exp, out = reference
    logged_best = (out / "log.csv").read_text().splitlines()[-1].split(",")[2]
    r = evolve(exp, "--evaluate", out / "best.BST")
    assert r.stdout.splitlines()[0] == f"fitness {logged_best}"
    fame = (out / "hall_of_fame" / "fitness.csv").read_text().splitlines()
    second = fame[2].split(",")
    r = evolve(exp, "--evaluate", out / "hall_of_fame" / second[1])
    assert r.stdout.splitlines()[0] == f"fitness {second[2]}"


def test_best_scene_replays_the_scored_run_in_vorlan_sim(tmp_path):
    # One run from the program's first random state, scored by the distance to the lamp only:
    # vorlan-sim running best.SCN must end where the evolution's run of the best beast ended.
    text = SMALL.replace("runs = 2", "runs = 1").replace('function = "score:score"\n', "")
    exp = experiment(tmp_path, text.replace("function_weight = 0.5\n", ""))
    evolve(exp, "--out", tmp_path / "out", "--workers", "2", "--generations", "1")
    best = float((tmp_path / "out" / "log.csv").read_text().splitlines()[-1].split(",")[2])
    trace = tmp_path / "t.csv"
    r = subprocess.run([SIM, tmp_path / "out" / "best.SCN", "--ticks", "300", "--trace", trace],
                       capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    assert "beasts alive: 1" in r.stdout
    last = trace.read_text().splitlines()[-1].split(",")
    assert last[0] == "300"
    distance = math.hypot(float(last[2]) - LAMP[0], float(last[3]) - LAMP[1])
    assert -best == pytest.approx(distance, rel=1e-7)


def test_best_beast_loads_as_a_beast_file(reference):
    import vorlan

    _, out = reference
    beast = vorlan.Beast(str(out / "best.BST"))
    weights = beast.design_weights()
    assert len(weights) > 0 and all(-3.0 <= w <= 3.0 for w in weights)


def test_seeker_example_improves_within_a_few_generations(tmp_path):
    exp = os.path.join(EXAMPLES, "evolve_seeker.toml")
    evolve(exp, "--out", tmp_path / "out", "--generations", "4", "--population", "12",
           "--workers", "3")
    rows = [r.split(",") for r in (tmp_path / "out" / "log.csv").read_text().splitlines()[1:]]
    first_mean = float(rows[0][3])
    last_best = float(rows[-1][2])
    assert last_best > first_mean
    assert float(rows[-1][3]) > first_mean, "the population as a whole got better"


def test_forager_example_breeds_steady_state_until_it_stagnates(tmp_path):
    # Steady state keeps the best of parents and children: the worst of the population never
    # gets worse. The forager fills its store within a few generations, and then nothing
    # better can come: two generations later the run stops, long before its 40 generations.
    with open(os.path.join(EXAMPLES, "evolve_forager.toml")) as f:
        text = f.read().replace("../data/", DATA + "/")
    exp = tmp_path / "forager.toml"
    exp.write_text(text.replace("hall_of_fame = 5", "hall_of_fame = 5\nstagnation = 2"))
    out = tmp_path / "out"
    evolve(exp, "--out", out, "--generations", "40", "--population", "6", "--workers", "3")
    rows = [r.split(",") for r in (out / "log.csv").read_text().splitlines()[1:]]
    generations = len(rows) - 1
    assert 2 <= generations < 40
    assert [int(r[1]) for r in rows] == [6 + 10 * g for g in range(generations + 1)]
    worst = [float(r[5]) for r in rows]
    assert worst == sorted(worst)
    best = [float(r[2]) for r in rows]
    assert best[-1] == best[-2] == best[-3] > best[0] and best[-4] < best[-1]
    # The cruise group's Seek evolves within its bounds, and the file scores as logged.
    seek = re.search(r"serial 7 endDGlyph(?:.|\n)*?s_seek (\S+)", (out / "best.BST").read_text())
    assert 0.0 <= float(seek.group(1)) <= 2.0
    r = evolve(exp, "--evaluate", out / "best.BST")
    assert r.stdout.splitlines()[0] == f"fitness {rows[-1][2]}"


# Each measure, worked out again from vorlan-sim's trace of best.SCN (the run that was scored:
# one run from the program's first random state): rows[t] are the beasts at tick t.


def trace_rows(path):
    rows = {}
    with open(path) as f:
        next(f)
        for line in f:
            tick, _, x, y, _, fat, dammage, jaw = line.split(",")
            # The fields are 32-bit, printed with the digits that read back the same float.
            rows.setdefault(int(tick), []).append(
                tuple(float(np.float32(v)) for v in (x, y, fat, dammage, jaw)))
    return [rows[t] for t in sorted(rows)]


def bred(rows, place):
    """The rows with the bred beast first; None once it has died and left the scene."""
    return [[r[place]] + r[:place] + r[place + 1:] if place < len(r) else [None] + r
            for r in rows]


def path_of(rows):
    return sum(math.hypot(b[0][0] - a[0][0], b[0][1] - a[0][1]) for a, b in zip(rows, rows[1:]))


def eaten(rows):
    return sum(max(0.0, b[0][2] - a[0][2]) for a, b in zip(rows, rows[1:]))


def alive(rows):
    return next((t - 1 for t in range(1, len(rows)) if rows[t][0] is None or rows[t][0][3] <= 0.0),
                len(rows) - 1)


def lamp_distance(row):
    return math.hypot(row[0][0] - LAMP[0], row[0][1] - LAMP[1])


def reached(rows):
    return next((t for t, r in enumerate(rows) if lamp_distance(r) <= 6.0), len(rows) - 1)


def bites(rows):
    # A beast bitten to death becomes food in the same tick and is gone from the trace.
    return sum(1 for a, b in zip(rows, rows[1:]) if b[0][4] > a[0][4] and (
        len(b) < len(a) or any(o[3] < p[3] for o, p in zip(b[1:], a[1:]))))


# The forager first eats after about 2000 ticks; the predator bites twice in 600 ticks, the
# second bite killing the prey.
MEASURE_CASES = [
    ("FORAGER", "FORAGER", 0, 2500, "distance_travelled", "", path_of),
    ("FORAGER", "FORAGER", 0, 2500, "fat_eaten", "", eaten),
    ("FORAGER", "FORAGER", 0, 2500, "fat_gained", "", lambda rows: rows[-1][0][2] - rows[0][0][2]),
    ("HUNT", "PREY", 1, 600, "ticks_alive", "", alive),
    ("SEEKER", "SEEKER", 0, 600, "final_distance", "object = 0", lambda rows: lamp_distance(rows[-1])),
    ("SEEKER", "SEEKER", 0, 1500, "time_to_reach", "object = 0\n[fitness]\nreach = 6.0", reached),
    ("HUNT", "PREDATOR", 0, 600, "bites_given", "", bites),
]


@pytest.mark.parametrize("scene, beast, place, ticks, measure, extra, expected", MEASURE_CASES,
                         ids=[c[4] for c in MEASURE_CASES])
def test_each_measure_is_what_the_trace_shows(tmp_path, scene, beast, place, ticks, measure, extra,
                                              expected):
    fitness = f"[fitness]\n{measure} = 1.0\n"
    scene_keys = extra.split("[fitness]\n")[0]
    fitness += extra.split("[fitness]\n")[1] + "\n" if "[fitness]" in extra else ""
    text = f"""
generations = 0
population = 2
[beast]
file = "{DATA}/{beast}.BST"
weights = [-3.0, 3.0]
noise = 0.0
[[scene]]
file = "{DATA}/{scene}.SCN"
beast = {place}
{scene_keys}
[trial]
ticks = {ticks}
{fitness}"""
    (tmp_path / "m.toml").write_text(text)
    out = tmp_path / "out"
    evolve(tmp_path / "m.toml", "--out", out, "--workers", "1")
    logged = float((out / "log.csv").read_text().splitlines()[-1].split(",")[2])
    r = subprocess.run([SIM, out / "best.SCN", "--ticks", str(ticks), "--trace", tmp_path / "t.csv"],
                       capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    value = expected(bred(trace_rows(tmp_path / "t.csv"), place))
    assert logged == pytest.approx(value, rel=1e-12, abs=1e-12)
    assert value not in (0.0, ticks), "the case shows nothing of its measure"


# ---------------------------------------------------------------------------------------------
# Putting a beast into a scene's text


def sim_trace(tmp_path, scene, name):
    trace = tmp_path / name
    r = subprocess.run([SIM, scene, "--ticks", "400", "--threads", "1", "--trace", trace],
                       capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    return trace.read_text()


@pytest.mark.parametrize("scene, beast, place, beast_file", [
    ("SEEKER.SCN", 0, (32.0, 14.0, 0.174533), "SEEKER.BST"),
    ("FORAGER.SCN", 0, (10.0, 10.0, 0.5), "FORAGER.BST"),   # the first of five in the list
    ("FORAGER.SCN", 2, (110.0, 20.0, 0.0), "FOOD.BST"),     # one in the middle of the file
])
def test_a_beast_standing_in_for_itself_changes_nothing(tmp_path, scene, beast, place, beast_file):
    from vorlan.evolve_world import place_beast, split_scene

    text = split_scene(os.path.join(DATA, scene))
    with open(os.path.join(DATA, beast_file), encoding="latin-1") as f:
        section = place_beast(f.read(), *place)
    composed = tmp_path / "composed.SCN"
    composed.write_text(text.with_beast(text.beast_count - 1 - beast, section), encoding="latin-1")
    assert sim_trace(tmp_path, composed, "b.csv") == sim_trace(tmp_path, os.path.join(DATA, scene),
                                                               "a.csv")


def test_a_beast_added_at_a_place_heads_the_list(tmp_path):
    from vorlan.evolve_world import place_beast, split_scene

    empty = tmp_path / "EMPTY.SCN"
    empty.write_text("scenariofile\nmax 60 34\nendscenario\n")
    with open(os.path.join(DATA, "SEEKER.BST"), encoding="latin-1") as f:
        section = place_beast(f.read(), 20.0, 5.0, 1.0)
    for scene, count in ((empty, 1), (os.path.join(DATA, "SEEKER.SCN"), 2)):
        text = split_scene(scene)
        composed = tmp_path / "added.SCN"
        composed.write_text(text.with_beast(None, section), encoding="latin-1")
        rows = sim_trace(tmp_path, composed, "t.csv").splitlines()[1:count + 1]
        assert rows[0] == "0,0,20,5,1,1,1,0"
        assert len({r.split(",")[1] for r in rows}) == count


# ---------------------------------------------------------------------------------------------
# Bad input

BAD_EXPERIMENTS = [
    ("malformed", "seed = = 1\n", "not a valid TOML file"),
    ("unknown key", "colour = 3\n" + SMALL, "unknown key colour"),
    ("unknown nested key", SMALL.replace("runs = 2", "runs = 2\nrun = 3"), "unknown key trial.run"),
    ("bounds not finite", SMALL.replace("[-3.0, 3.0]", "[-inf, 3.0]"), "not finite"),
    ("bounds nan", SMALL.replace("[-3.0, 3.0]", "[-3.0, nan]"), "not finite"),
    ("bounds reversed", SMALL.replace("[-3.0, 3.0]", "[3.0, -3.0]"), "is not below"),
    ("beast not in scene", SMALL.replace("beast = 0", "beast = 4"), "beast 4 is not in it"),
    ("object not in scene", SMALL.replace("object = 0", "object = 2"), "object 2 is not in it"),
    ("group not in design",
     SMALL.replace('init = "uniform"', 'init = "uniform"\n[[beast.group]]\nserial = 999\nseek = [0.0, 1.0]'),
     "no neuron group with serial 999"),
    ("missing beast file", SMALL.replace("SEEKER.BST", "NOSUCH.BST"), "no such file"),
    ("no scene", SMALL.split("[[scene]]")[0] + "[trial]" + SMALL.split("[trial]")[1],
     "missing key scene"),
    ("reach missing", SMALL.replace("final_distance = -1.0", "time_to_reach = -1.0"),
     "time_to_reach needs"),
    ("function raises", SMALL.replace("score:score", "score:raises"), "no score today"),
    ("function not finite", SMALL.replace("score:score", "score:not_finite"), "not a finite"),
    ("function missing", SMALL.replace("score:score", "score:absent"), "no function absent"),
    ("module missing", SMALL.replace("score:score", "nomodule:score"), "cannot import"),
]


@pytest.mark.parametrize("text, message", [c[1:] for c in BAD_EXPERIMENTS],
                         ids=[c[0] for c in BAD_EXPERIMENTS])
def test_bad_experiment_is_refused(tmp_path, text, message):
    exp = experiment(tmp_path, text)
    out = tmp_path / "out"
    r = evolve(exp, "--out", out, "--workers", "1", check=False)
    assert r.returncode == 2, r.stderr
    assert message in r.stderr
    assert r.stderr.startswith("vorlan.evolve: ")
    finals = ["log.csv", "best.BST", "best.SCN", "checkpoint", "fitness.png"]
    assert not [n for n in finals if (out / n).exists()]
    assert not (out.exists() and [p for p in out.iterdir() if ".tmp" in p.name])


def test_bad_command_lines(tmp_path, reference):
    exp = experiment(tmp_path)
    cases = [
        (["/nonexistent/exp.toml", "--out", tmp_path / "o"], 2, "no such experiment file"),
        ([exp, "--out", tmp_path / "o", "--scheduler", "tcp://127.0.0.1:9"], 2,
         "cannot reach the scheduler"),
        ([exp, "--out", tmp_path / "o", "--workers", "0"], 2, "at least one worker"),
        ([exp, "--out", reference[1]], 2, "holds the checkpoint of another run"),
        ([exp, "--resume", tmp_path], 2, "no checkpoint"),
        ([exp, "--evaluate", tmp_path / "none.BST"], 2, "none.BST"),
        ([exp, "--out", tmp_path / "o", "--population", "1"], 2, "population: 1 is below 2"),
    ]
    # Known only once the first generation is scored, so it stops after generation 0.
    roulette = experiment(tmp_path, SMALL.replace("elitism = 1", 'elitism = 1\nselection = "roulette"'),
                          "roulette.toml")
    cases.append(([roulette, "--out", tmp_path / "r", "--workers", "1"], 2, "roulette selection"))
    (tmp_path / "file").write_text("")
    cases.append(([exp, "--out", tmp_path / "file" / "o", "--workers", "1"], 1,
                  "cannot make the output directory"))
    for args, status, message in cases:
        r = evolve(*args, check=False)
        assert (r.returncode, message in r.stderr) == (status, True), (args, r.stderr)


def test_an_output_that_cannot_be_written_keeps_the_checkpoint(tmp_path, reference):
    exp, ref_out = reference
    out = tmp_path / "out"
    evolve(exp, "--out", out, "--workers", "1", "--generations", "1")
    saved = (out / "checkpoint").read_bytes()
    shutil.rmtree(out / "hall_of_fame")
    (out / "hall_of_fame").write_text("in the way")
    r = evolve(exp, "--resume", out, "--workers", "1", check=False)
    assert r.returncode == 1 and "hall_of_fame" in r.stderr, r.stderr
    assert (out / "checkpoint").read_bytes() == saved
    assert not [p for p in out.iterdir() if ".tmp" in p.name]
    (out / "hall_of_fame").unlink()
    evolve(exp, "--resume", out, "--workers", "1")
    assert outcome(out) == outcome(ref_out)


def test_resume_refuses_a_checkpoint_of_another_experiment(tmp_path, reference):
    _, ref_out = reference
    other = experiment(tmp_path, SMALL.replace("seed = 5", "seed = 6"))
    out = tmp_path / "out"
    out.mkdir()
    (out / "checkpoint").write_bytes((ref_out / "checkpoint").read_bytes())
    r = evolve(other, "--resume", out, check=False)
    assert r.returncode == 2 and "another experiment" in r.stderr
    assert (out / "checkpoint").read_bytes() == (ref_out / "checkpoint").read_bytes()
