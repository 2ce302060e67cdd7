"""Trying a genotype: build its beast, put it into each scene, run, and score it.

Everything here runs in a worker process (or in the driver with one local worker). A genotype
is a list of numbers: the design weights of the experiment's beast file, then the evolving
Seek, Leak and Sustain values of the chosen groups. It becomes a beast file (design set,
compiled, saved), which is put into the text of each evaluation scene in the place of the beast
it stands in for (taking that beast's position and heading) or added at the experiment's place.
The scene is loaded from that text, its random source set to the run's state, and run.

Each scene keeps its own random source, started from the run's state. Every batch of evaluations
writes its files into a temporary directory of its own, so a worker with several threads
gives the same results as one with a single thread.
"""

from __future__ import annotations

import importlib
import math
import os
import re
import sys
import tempfile
import threading
from dataclasses import dataclass

import numpy as np

from .evolve_experiment import BadInput, Experiment

_LOCK = threading.Lock()

# The files on the way (a genotype's beast, the scenes it is tried in) are written and read
# once each: in memory where the machine offers a file system there, since the beast writer
# makes every file durable on its disk before it is read. TMPDIR, when set, still decides.
_SHARED_MEMORY = "/dev/shm" if os.access("/dev/shm", os.W_OK) else None


def _scratch() -> tempfile.TemporaryDirectory:
    root = os.environ.get("TMPDIR") or _SHARED_MEMORY
    return tempfile.TemporaryDirectory(prefix="vorlan-evolve-", dir=root)


class EvaluationError(Exception):
    """An evaluation that cannot give a fitness (raising or non-finite fitness function...)."""


# ---------------------------------------------------------------------------------------------
# Numbers as the files keep them


def canonical(value: float) -> float:
    """The value a beast file gives back after storing `value` in a 32-bit field with %g.

    Genes are kept in this form, so a genotype, the beast file written from it and the
    design weights read back from that file are the same numbers.
    """
    stored = float(np.float32(value))
    return float(np.float32(float("%g" % stored)))


def _number(value: float) -> str:
    return repr(float(value))


# ---------------------------------------------------------------------------------------------
# Scene text


@dataclass
class SceneText:
    """A scenario file split into its top-level text and its beast sections, in file order."""

    parts: list[tuple[str, str]]  # ("text", ...) or ("beast", ...)

    @property
    def beast_count(self) -> int:
        return sum(1 for kind, _ in self.parts if kind == "beast")

    def with_beast(self, file_index: int | None, section: str) -> str:
        """The scene text with beast section `file_index` replaced (None: `section` added last)."""
        out = []
        n = 0
        for kind, text in self.parts:
            if kind == "beast":
                out.append(section if n == file_index else text)
                n += 1
            else:
                out.append(text)
        if file_index is None:
            # Added as the file's last beast, it heads the beast list.
            head, end, tail = out[-1].rpartition("endscenario")
            if not end:
                raise BadInput("the scene has no endscenario")
            out[-1] = head + section + end + tail
        return "".join(out)


_REFERENCES = ("boardofile", "beastfile", "glyphfile")


def _absolute_reference(name: str, cwd: str, directory: str) -> str:
    """A file named in a scene, as the program finds it: from the current directory (the
    driver's, which a worker on another machine does not share), else beside the scene."""
    if os.path.isabs(name):
        return name
    for base in (cwd, directory):
        candidate = os.path.join(base, name)
        if os.path.exists(candidate):
            return candidate
    return name


def split_scene(path: str, cwd: str | None = None) -> SceneText:
    """Reads a scenario file into top-level text and beast sections.

    Label lines of design glyphs hold free text, so they are carried over whole and never
    taken for keywords. Names of referenced files are made absolute (from `cwd`, default the
    current directory, or beside the scene), so the text can be read from anywhere.
    """
    with open(path, encoding="latin-1") as f:
        lines = f.read().splitlines(keepends=True)
    directory = os.path.dirname(os.path.abspath(path))
    cwd = cwd or os.getcwd()
    parts: list[tuple[str, str]] = []
    current: list[str] = []
    in_beast = False
    pending_reference = False
    top_level_reference = False
    first_word = True

    def close(kind: str) -> None:
        parts.append((kind, "".join(current)))
        current.clear()

    for line in lines:
        words = line.split()
        if words and words[0] in ("label", "label2"):
            current.append(line)
            continue
        out_words = []
        for word in words:
            if first_word:
                first_word = False
                if word != "scenariofile":
                    raise BadInput(f"{path}: not a scenario file")
            if pending_reference:
                out_words.append(_absolute_reference(word, cwd, directory))
                pending_reference = False
                if top_level_reference:
                    top_level_reference = False
                    current.append(" ".join(out_words) + "\n")
                    out_words = []
                    close("beast")
                continue
            if not in_beast and word in ("beast", "beastfile"):
                if out_words:
                    current.append(" ".join(out_words) + "\n")
                    out_words = []
                close("text")
                out_words.append(word)
                if word == "beast":
                    in_beast = True
                else:
                    pending_reference = True
                    top_level_reference = True
                continue
            out_words.append(word)
            if word in _REFERENCES:
                pending_reference = True
            elif in_beast and word == "endbeast":
                current.append(" ".join(out_words) + "\n")
                out_words = []
                in_beast = False
                close("beast")
        if out_words:
            current.append(" ".join(out_words) + "\n")
    if in_beast or pending_reference:
        raise BadInput(f"{path}: the scene ends inside a beast")
    close("text")
    return SceneText(parts)


def _set_line(text: str, keyword: str, values: str) -> tuple[str, int]:
    return re.subn(rf"(?m)^([ \t]*){keyword}([ \t]+\S+)+?[ \t]*$", rf"\g<1>{keyword} {values}", text,
                   count=1)


def place_beast(beast_text: str, x: float, y: float, heading: float,
                state: dict[str, float] | None = None) -> str:
    """A beast file's text as an embedded scene section, standing at (x, y) facing heading.

    `state` (fat, dammage, jaw_fatigue) is that of the beast it stands in for: compiling a
    design fills the energy store, and a stand-in starts as hungry or hurt as the original.
    """
    body = beast_text.split(None, 1)
    if not body or body[0] != "beastfile":
        raise EvaluationError("the beast file written for a genotype is not a beast file")
    text = body[1]
    text, n_xy = _set_line(text, "xy", f"{_number(x)} {_number(y)}")
    text, n_heading = _set_line(text, "heading", _number(heading))
    if n_xy != 1 or n_heading != 1:
        raise EvaluationError("the beast file written for a genotype has no position line")
    for keyword, value in (state or {}).items():
        text, n = _set_line(text, keyword, _number(value))
        if n != 1:
            # Left out when it is 0 (jaw fatigue): the line goes with the beast's own fields.
            text, n = re.subn(r"(?m)^(\s*)fat\s", rf"\g<1>{keyword} {_number(value)}\n\g<0>",
                              text, count=1)
            if n != 1:
                raise EvaluationError(f"the beast file written for a genotype has no {keyword}")
    return "beast\n" + text if text.endswith("\n") else "beast\n" + text + "\n"


_GROUP_LINE = re.compile(r"s_seek\s+\S+\s+s_leak\s+\S+\s+c_sus\s+\S+")


def set_group_fields(beast_text: str, serial: int, values: dict[str, float]) -> str:
    """The beast text with the Seek, Leak and Sustain of group `serial` set where given."""
    blocks = re.split(r"(?m)(?=^\s*NGlyph\s*$)", beast_text)
    for i, block in enumerate(blocks):
        if not re.search(rf"\bserial\s+{serial}\b", block.split("endDGlyph", 1)[0]):
            continue
        if not block.lstrip().startswith("NGlyph"):
            continue
        m = _GROUP_LINE.search(block)
        if m is None:
            break
        old = m.group(0).split()
        seek = values.get("seek", float(old[1]))
        leak = values.get("leak", float(old[3]))
        sustain = values.get("sustain", float(old[5]))
        line = f"s_seek {seek:g} s_leak {leak:g} c_sus {sustain:g}"
        blocks[i] = block[: m.start()] + line + block[m.end():]
        return "".join(blocks)
    raise BadInput(f"the beast has no neuron group with serial {serial}")


# ---------------------------------------------------------------------------------------------
# The world of one process


class World:
    """What a process needs to try genotypes of one experiment: beast, scenes, fitness."""

    def __init__(self, experiment: Experiment):
        import vorlan

        self.vorlan = vorlan
        self.experiment = experiment
        try:
            self.beast = vorlan.Beast(experiment.beast_file)
        except vorlan.Error as e:
            raise BadInput(f"{experiment.beast_file}: {e}") from None
        weights = np.asarray(self.beast.design_weights())
        self.weight_count = len(weights)
        self.weight_dtype = weights.dtype
        with open(experiment.beast_file, encoding="latin-1") as f:
            self.beast_text = f.read()
        for g in experiment.groups:
            set_group_fields(self.beast_text, g.serial, {})
        self.scenes = [self._prepare_scene(i, s) for i, s in enumerate(experiment.scenes)]
        self.function = self._import_function() if experiment.function else None

    def _prepare_scene(self, i: int, trial_scene) -> dict:
        vorlan = self.vorlan
        try:
            text = split_scene(trial_scene.file, self.experiment.cwd)
            original = vorlan.Scene(trial_scene.file, threads=1)
        except vorlan.Error as e:
            raise BadInput(f"scene[{i}]: {e}") from None
        except OSError as e:
            raise BadInput(f"scene[{i}]: cannot read {trial_scene.file}: {e.strerror}") from None
        n = text.beast_count
        if trial_scene.beast is not None:
            if trial_scene.beast >= len(original.beasts) or n != len(original.beasts):
                raise BadInput(
                    f"scene[{i}].beast: {trial_scene.file} has {len(original.beasts)} beasts; "
                    f"beast {trial_scene.beast} is not in it"
                )
            stood_in = original.beasts[trial_scene.beast]
            # The beast list grows at its head: list place k is the (n - 1 - k)th in the file.
            file_index = n - 1 - trial_scene.beast
            where = (float(stood_in.x), float(stood_in.y), float(stood_in.heading),
                     {"fat": float(stood_in.fat), "dammage": float(stood_in.dammage),
                      "jaw_fatigue": float(stood_in.jaw_fatigue)})
            list_index = trial_scene.beast
        else:
            file_index = None
            where = trial_scene.place
            list_index = 0
        objects = original.objects
        target = None
        if trial_scene.object is not None:
            if trial_scene.object >= len(objects):
                raise BadInput(
                    f"scene[{i}].object: {trial_scene.file} has {len(objects)} objects; "
                    f"object {trial_scene.object} is not in it"
                )
            o = objects[trial_scene.object]
            target = (float(o.x), float(o.y), float(o.radi))
        return {
            "text": text,
            "file_index": file_index,
            "where": where,
            "list_index": list_index,
            "target": target,
        }

    def _import_function(self):
        module_name, function_name = self.experiment.function.split(":")
        if self.experiment.directory not in sys.path:
            sys.path.insert(0, self.experiment.directory)
        try:
            module = importlib.import_module(module_name)
        except Exception as e:  # the user's module: any failure is theirs to read
            raise BadInput(f"fitness.function: cannot import {module_name}: {e}") from None
        function = getattr(module, function_name, None)
        if not callable(function):
            raise BadInput(f"fitness.function: {module_name} has no function {function_name}")
        return function

    def group_value(self, serial: int, field: str) -> float:
        """Seek, Leak or Sustain of group `serial` as the experiment's beast file gives it."""
        for block in re.split(r"(?m)(?=^\s*NGlyph\s*$)", self.beast_text):
            if re.search(rf"\bserial\s+{serial}\b", block.split("endDGlyph", 1)[0]):
                m = _GROUP_LINE.search(block)
                if m is not None:
                    words = m.group(0).split()
                    return canonical(float(words[{"seek": 1, "leak": 3, "sustain": 5}[field]]))
        raise BadInput(f"beast.group: the beast has no neuron group with serial {serial}")

    # -- genotype to beast file -------------------------------------------------------------

    def beast_file_text(self, genes: list[float], scratch: str | None = None) -> str:
        """The text of the compiled beast file a genotype stands for.

        `scratch` is a directory of the caller's own for the files on the way; without it a
        temporary one is made and removed.
        """
        if scratch is None:
            with _scratch() as scratch:
                return self.beast_file_text(genes, scratch)
        # The beast of the experiment is shared by the threads of a worker.
        with _LOCK:
            return self._beast_file_text(genes, os.path.join(scratch, "genotype.BST"))

    def _beast_file_text(self, genes: list[float], path: str) -> str:
        vorlan = self.vorlan
        e = self.experiment
        k = 0
        if e.groups:
            text = self.beast_text
            for g in e.groups:
                values = {}
                for field, _, _ in g.bounds:
                    values[field] = genes[(self.weight_count if e.weight_bounds else 0) + k]
                    k += 1
                text = set_group_fields(text, g.serial, values)
            with open(path, "w", encoding="latin-1") as f:
                f.write(text)
            beast = vorlan.Beast(path)
        else:
            beast = self.beast
        if e.weight_bounds:
            beast.set_design_weights(
                np.asarray(genes[: self.weight_count], dtype=self.weight_dtype))
        try:
            beast.compile()
        except vorlan.Error as err:
            raise EvaluationError(f"the beast does not compile: {err}") from None
        beast.save(path)
        with open(path, encoding="latin-1") as f:
            return f.read()

    def scene_text(self, beast_text: str, scene: int) -> str:
        s = self.scenes[scene]
        return s["text"].with_beast(s["file_index"], place_beast(beast_text, *s["where"]))

    # -- runs ------------------------------------------------------------------------------

    def fitness_of_text(self, beast_text: str, scratch: str | None = None) -> tuple[float, float]:
        """Mean and deviation of the fitness of a beast over every scene and random state.

        `scratch` as for beast_file_text.
        """
        if scratch is None:
            with _scratch() as scratch:
                return self.fitness_of_text(beast_text, scratch)
        values = []
        for i in range(len(self.scenes)):
            path = os.path.join(scratch, f"scene{i}.SCN")
            with open(path, "w", encoding="latin-1") as f:
                f.write(self.scene_text(beast_text, i))
            for state in self.experiment.random_states():
                values.append(self._run(path, i, state))
        mean = math.fsum(values) / len(values)
        deviation = math.sqrt(math.fsum((v - mean) ** 2 for v in values) / len(values))
        return mean, deviation

    def _run(self, path: str, scene: int, state: int) -> float:
        vorlan = self.vorlan
        e = self.experiment
        s = self.scenes[scene]
        try:
            # The random source starts from the run's state before the scene is read, as
            # vorlan-sim --random-state starts it: reading draws from it (the wind).
            sc = vorlan.Scene(path, threads=1, random_state=state)
        except vorlan.Error as err:
            raise EvaluationError(f"scene[{scene}] with the beast: {err}") from None
        beast = sc.beasts[s["list_index"]]
        measures = Measures(beast, s["target"], e.reach)
        if e.needs_every_tick():
            others = [b for k, b in enumerate(sc.beasts) if k != s["list_index"]]
            measures.follow(sc, e.ticks, others, e.weights)
        else:
            sc.step(e.ticks)
        total = e.offset
        for name, weight in e.weights.items():
            total += weight * measures.value(name, e.ticks)
        if self.function is not None:
            try:
                f = float(self.function(sc, beast))
            except Exception as err:  # the user's function: report what it raised
                raise EvaluationError(f"fitness.function raised {type(err).__name__}: {err}")
            if not math.isfinite(f):
                raise EvaluationError(f"fitness.function returned {f!r}, not a finite number")
            total += e.function_weight * f
        if not math.isfinite(total):
            raise EvaluationError(f"the fitness of a run is {total!r}, not a finite number")
        return total


class Measures:
    """The tool's measures of one beast over one run."""

    def __init__(self, beast, target, reach):
        self.beast = beast
        self.target = target
        self.reach = reach
        self.start_fat = float(beast.fat)
        self.fat = self.start_fat
        self.x, self.y = float(beast.x), float(beast.y)
        self.jaw = float(beast.jaw_fatigue)
        self.alive_ticks = 0
        self.eaten = 0.0
        self.travelled = 0.0
        self.reached = None if reach is None or self._distance() > reach else 0
        self.bites = 0
        # False too once a dead beast has become food and left the scene; it stays readable.
        self.dead = not beast.alive

    def _distance(self) -> float:
        return math.hypot(float(self.beast.x) - self.target[0], float(self.beast.y) - self.target[1])

    def follow(self, scene, ticks: int, others, wanted) -> None:
        """Runs `ticks` ticks, taking the measures in `wanted` after each.

        The scene runs them in one call that collects the beast's fields after every tick;
        the measures are then taken tick by tick from those values, up to the tick the
        beast is first found dead (the scene runs on without it).
        """
        if self.dead:
            scene.step(ticks)
            return
        want_alive = "ticks_alive" in wanted
        want_fat = "fat_eaten" in wanted
        want_path = "distance_travelled" in wanted
        want_reach = "time_to_reach" in wanted and self.reached is None
        want_bites = "bites_given" in wanted
        if not (want_alive or want_fat or want_path or want_reach or want_bites):
            scene.step(ticks)
            return
        seen = scene.watch(ticks, self.beast, others if want_bites else None)
        alive = seen["alive"]
        lived = int(np.argmin(alive)) if not alive.all() else ticks
        self.dead = lived < ticks
        self.alive_ticks += lived
        if want_fat:
            fat = np.concatenate(([self.fat], seen["fat"][:lived]))
            gains = np.diff(fat)
            gains = gains[gains > 0.0]
            # Added up in tick order, one after the other.
            self.eaten += float(np.add.accumulate(gains)[-1]) if gains.size else 0.0
        # Distances are math.hypot's, as final_distance's: numpy's hypot differs from it in
        # the last bit now and then.
        x, y = seen["x"][:lived], seen["y"][:lived]
        if want_path and lived:
            dx = np.diff(x, prepend=self.x).tolist()
            dy = np.diff(y, prepend=self.y).tolist()
            steps = np.fromiter(map(math.hypot, dx, dy), np.float64, lived)
            self.travelled += float(np.add.accumulate(steps)[-1])
        if want_reach:
            tx, ty = self.target[:2]
            away = np.fromiter(map(math.hypot, (x - tx).tolist(), (y - ty).tolist()), np.float64,
                               lived)
            there = np.flatnonzero(away <= self.reach)
            if there.size:
                self.reached = int(there[0]) + 1
        if want_bites:
            jaw = np.concatenate(([self.jaw], seen["jaw_fatigue"][:lived]))
            health = np.concatenate(([[o.dammage for o in others]] if others else
                                     np.zeros((1, 0)), seen["others_dammage"][:lived]))
            bitten = (health[1:] < health[:-1]).any(axis=1)
            self.bites += int(np.count_nonzero((jaw[1:] > jaw[:-1]) & bitten))

    def value(self, name: str, ticks: int) -> float:
        if name == "ticks_alive":
            return float(self.alive_ticks)
        if name == "fat_gained":
            # A beast that has left its scene can still be read, as it was when it left.
            return float(self.beast.fat) - self.start_fat
        if name == "fat_eaten":
            return self.eaten
        if name == "distance_travelled":
            return self.travelled
        if name == "final_distance":
            return self._distance()
        if name == "time_to_reach":
            return float(self.reached if self.reached is not None else ticks)
        if name == "bites_given":
            return float(self.bites)
        raise AssertionError(name)


# ---------------------------------------------------------------------------------------------
# Entry points of the workers

_WORLDS: dict[str, World] = {}


def world_of(experiment: Experiment) -> World:
    key = repr(experiment)
    w = _WORLDS.get(key)
    if w is None:
        w = _WORLDS[key] = World(experiment)
    return w


def evaluate_batch(experiment: Experiment, batch: list[list[float]]) -> list:
    """Fitness mean and deviation of each genotype of a batch, in the batch's order.

    An evaluation that fails gives its message in place of the pair, so the driver can report
    it and stop cleanly.
    """
    try:
        w = world_of(experiment)
    except BadInput as e:
        return [("error", str(e))] * len(batch)
    out = []
    with _scratch() as scratch:
        for genes in batch:
            try:
                out.append(w.fitness_of_text(w.beast_file_text(genes, scratch), scratch))
            except (EvaluationError, BadInput) as e:
                out.append(("error", str(e)))
    return out
