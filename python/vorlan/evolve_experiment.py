"""The experiment file: what evolves, where it is tried, how it is scored and bred.

An experiment is a TOML file (read with the standard library's ``tomllib``). Every key is
checked here, before any work starts: an unknown key, a value of the wrong type, a bound that
is not finite or a file that does not exist raises `BadInput` with a message that names the
key. File names inside the experiment are relative to the experiment file.
"""

from __future__ import annotations

import dataclasses
import math
import os
import tomllib
from typing import Any

MEASURES = (
    "ticks_alive",
    "fat_gained",
    "fat_eaten",
    "distance_travelled",
    "final_distance",
    "time_to_reach",
    "bites_given",
)
"""Measures the tool takes of the evolving beast in every run (help page "evolve")."""

MEASURES_OF_OBJECT = ("final_distance", "time_to_reach")
"""Measures that need the named object of a scene."""


class BadInput(Exception):
    """A problem with the experiment or the command line: reported, status 2."""


@dataclasses.dataclass(frozen=True)
class Group:
    """Seek, Leak and Sustain of one neuron group (by serial) that evolve within bounds."""

    serial: int
    bounds: tuple[tuple[str, float, float], ...]  # (field, low, high) for each evolving field


@dataclasses.dataclass(frozen=True)
class Scene:
    """One evaluation scene: the evolving beast stands in for `beast` or is added at `place`."""

    file: str
    beast: int | None
    place: tuple[float, float, float] | None
    object: int | None


@dataclasses.dataclass(frozen=True)
class Algorithm:
    kind: str
    selection: str
    tournament_size: int
    elitism: int
    offspring: int
    crossover: str
    crossover_rate: float
    blend_alpha: float
    uniform_swap: float
    mutation_rate: float
    mutation_sigma: float


@dataclasses.dataclass(frozen=True)
class Experiment:
    """Everything an experiment file says, with the overrides of the command line applied."""

    path: str
    cwd: str  # the driver's directory: where relative names of files in scenes are looked up
    seed: int
    generations: int
    population: int
    stagnation: int
    hall_of_fame: int
    beast_file: str
    weight_bounds: tuple[float, float] | None
    groups: tuple[Group, ...]
    init: str
    noise: float
    scenes: tuple[Scene, ...]
    ticks: int
    runs: int
    random_state: int
    weights: dict[str, float]
    reach: float | None
    function: str | None
    function_weight: float
    offset: float
    algorithm: Algorithm

    @property
    def directory(self) -> str:
        return os.path.dirname(os.path.abspath(self.path))

    def random_states(self) -> list[int]:
        """The K random states every genotype is tried from, the same for all of them."""
        return [(self.random_state + k) % 2**32 for k in range(self.runs)]

    def needs_every_tick(self) -> bool:
        """True when a measure looks at the run tick by tick, not only at its end."""
        return any(
            self.weights.get(m, 0.0) != 0.0
            for m in ("ticks_alive", "fat_eaten", "distance_travelled", "time_to_reach", "bites_given")
        )


class _Table:
    """A TOML table whose keys are taken one by one; what is left over is unknown."""

    def __init__(self, data: Any, where: str):
        if not isinstance(data, dict):
            raise BadInput(f"{where}: expected a table")
        self.data = dict(data)
        self.where = where

    def _name(self, key: str) -> str:
        return f"{self.where}.{key}" if self.where else key

    def take(self, key: str, kind: str, default: Any = None, required: bool = False) -> Any:
        if key not in self.data:
            if required:
                raise BadInput(f"missing key {self._name(key)}")
            return default
        value = self.data.pop(key)
        return _convert(value, kind, self._name(key))

    def table(self, key: str) -> "_Table":
        return _Table(self.data.pop(key, {}), self._name(key))

    def done(self) -> None:
        if self.data:
            unknown = ", ".join(self._name(k) for k in sorted(self.data))
            raise BadInput(f"unknown key {unknown}")


def _convert(value: Any, kind: str, name: str) -> Any:
    if kind == "int":
        if isinstance(value, bool) or not isinstance(value, int):
            raise BadInput(f"{name}: expected a whole number, got {value!r}")
        return value
    if kind == "number":
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            raise BadInput(f"{name}: expected a number, got {value!r}")
        if not math.isfinite(value):
            raise BadInput(f"{name}: {value!r} is not a finite number")
        return float(value)
    if kind == "str":
        if not isinstance(value, str):
            raise BadInput(f"{name}: expected a string, got {value!r}")
        return value
    if kind == "bounds":
        if (
            not isinstance(value, list)
            or len(value) != 2
            or any(isinstance(v, bool) or not isinstance(v, (int, float)) for v in value)
        ):
            raise BadInput(f"{name}: expected bounds [low, high], got {value!r}")
        low, high = float(value[0]), float(value[1])
        if not (math.isfinite(low) and math.isfinite(high)):
            raise BadInput(f"{name}: bounds {value!r} are not finite")
        if not low < high:
            raise BadInput(f"{name}: low bound {low!r} is not below high bound {high!r}")
        return (low, high)
    if kind == "place":
        if (
            not isinstance(value, list)
            or len(value) != 3
            or any(isinstance(v, bool) or not isinstance(v, (int, float)) for v in value)
        ):
            raise BadInput(f"{name}: expected [x, y, heading], got {value!r}")
        if not all(math.isfinite(v) for v in value):
            raise BadInput(f"{name}: {value!r} is not finite")
        return tuple(float(v) for v in value)
    if kind == "list":
        if not isinstance(value, list):
            raise BadInput(f"{name}: expected a list of tables")
        return value
    raise AssertionError(kind)


def _at_least(value: int, low: int, name: str) -> int:
    if value < low:
        raise BadInput(f"{name}: {value} is below {low}")
    return value


def _fraction(value: float, name: str) -> float:
    if not 0.0 <= value <= 1.0:
        raise BadInput(f"{name}: {value!r} is not between 0 and 1")
    return value


def _existing_file(directory: str, name: str, key: str) -> str:
    path = os.path.normpath(os.path.join(directory, name))
    if not os.path.isfile(path):
        raise BadInput(f"{key}: no such file {path}")
    return path


def _choice(value: str, choices: tuple[str, ...], name: str) -> str:
    if value not in choices:
        raise BadInput(f"{name}: {value!r} is not one of {', '.join(choices)}")
    return value


def read(path: str, overrides: dict[str, Any] | None = None) -> Experiment:
    """Reads and checks an experiment file; `overrides` replace top-level numbers."""
    try:
        with open(path, "rb") as f:
            data = tomllib.load(f)
    except FileNotFoundError:
        raise BadInput(f"{path}: no such experiment file") from None
    except OSError as e:
        raise BadInput(f"{path}: cannot read: {e.strerror}") from None
    except (tomllib.TOMLDecodeError, UnicodeDecodeError) as e:
        raise BadInput(f"{path}: not a valid TOML file: {e}") from None
    directory = os.path.dirname(os.path.abspath(path))
    for key, value in (overrides or {}).items():
        if value is not None:
            data[key] = value

    top = _Table(data, "")
    seed = top.take("seed", "int", 1)
    if not 0 <= seed < 2**32:
        raise BadInput(f"seed: {seed} is not between 0 and 4294967295")
    generations = _at_least(top.take("generations", "int", 10), 0, "generations")
    population = _at_least(top.take("population", "int", 20), 2, "population")
    stagnation = _at_least(top.take("stagnation", "int", 0), 0, "stagnation")
    hall_of_fame = _at_least(top.take("hall_of_fame", "int", 5), 1, "hall_of_fame")

    beast = top.table("beast")
    beast_file = _existing_file(directory, beast.take("file", "str", required=True), "beast.file")
    weight_bounds = beast.take("weights", "bounds")
    init = _choice(beast.take("init", "str", "noise"), ("noise", "uniform"), "beast.init")
    noise = beast.take("noise", "number", 0.1)
    if noise < 0.0:
        raise BadInput(f"beast.noise: {noise!r} is negative")
    groups = []
    for i, g in enumerate(beast.take("group", "list", [])):
        gt = _Table(g, f"beast.group[{i}]")
        serial = gt.take("serial", "int", required=True)
        bounds = tuple(
            (field, *b)
            for field in ("seek", "leak", "sustain")
            if (b := gt.take(field, "bounds")) is not None
        )
        gt.done()
        if not bounds:
            raise BadInput(f"beast.group[{i}]: none of seek, leak, sustain is given")
        groups.append(Group(serial, bounds))
    beast.done()
    if weight_bounds is None and not groups:
        raise BadInput("beast: nothing evolves (give beast.weights or a beast.group)")

    scenes = []
    scene_list = top.take("scene", "list", required=True)
    if not scene_list:
        raise BadInput("scene: at least one scene is needed")
    for i, s in enumerate(scene_list):
        st = _Table(s, f"scene[{i}]")
        file = _existing_file(directory, st.take("file", "str", required=True), f"scene[{i}].file")
        stand_in = st.take("beast", "int")
        place = st.take("place", "place")
        target = st.take("object", "int")
        st.done()
        if (stand_in is None) == (place is None):
            raise BadInput(f"scene[{i}]: give either beast (the one to stand in for) or place")
        if stand_in is not None and stand_in < 0:
            raise BadInput(f"scene[{i}].beast: {stand_in} is negative")
        if target is not None and target < 0:
            raise BadInput(f"scene[{i}].object: {target} is negative")
        scenes.append(Scene(file, stand_in, place, target))

    trial = top.table("trial")
    ticks = _at_least(trial.take("ticks", "int", 1000), 1, "trial.ticks")
    runs = _at_least(trial.take("runs", "int", 1), 1, "trial.runs")
    random_state = trial.take("random_state", "int", 1)
    if not 0 <= random_state < 2**32:
        raise BadInput(f"trial.random_state: {random_state} is not between 0 and 4294967295")
    trial.done()

    fitness = top.table("fitness")
    weights = {m: w for m in MEASURES if (w := fitness.take(m, "number", 0.0)) != 0.0}
    reach = fitness.take("reach", "number")
    if reach is not None and reach < 0.0:
        raise BadInput(f"fitness.reach: {reach!r} is negative")
    function = fitness.take("function", "str")
    if function is not None and (function.count(":") != 1 or "" in function.split(":")):
        raise BadInput(f"fitness.function: {function!r} is not module:function")
    function_weight = fitness.take("function_weight", "number", 1.0)
    offset = fitness.take("offset", "number", 0.0)
    fitness.done()
    if not weights and function is None:
        raise BadInput("fitness: no measure is weighted and no function is given")
    if "time_to_reach" in weights and reach is None:
        raise BadInput("fitness.reach: time_to_reach needs the distance that counts as reached")
    if any(m in weights for m in MEASURES_OF_OBJECT):
        for i, s in enumerate(scenes):
            if s.object is None:
                raise BadInput(f"scene[{i}]: final_distance and time_to_reach need its object")

    algo = top.table("algorithm")
    kind = _choice(algo.take("kind", "str", "generational"), ("generational", "steady_state"),
                   "algorithm.kind")
    selection = _choice(algo.take("selection", "str", "tournament"), ("tournament", "roulette"),
                        "algorithm.selection")
    tournament_size = _at_least(algo.take("tournament_size", "int", 3), 1,
                                "algorithm.tournament_size")
    elitism = _at_least(algo.take("elitism", "int", 1), 0, "algorithm.elitism")
    if elitism >= population:
        raise BadInput(f"algorithm.elitism: {elitism} leaves no place for children")
    offspring = _at_least(algo.take("offspring", "int", population), 1, "algorithm.offspring")
    crossover = _choice(algo.take("crossover", "str", "blend"), ("blend", "uniform"),
                        "algorithm.crossover")
    crossover_rate = _fraction(algo.take("crossover_rate", "number", 0.5),
                               "algorithm.crossover_rate")
    blend_alpha = algo.take("blend_alpha", "number", 0.5)
    if blend_alpha < 0.0:
        raise BadInput(f"algorithm.blend_alpha: {blend_alpha!r} is negative")
    uniform_swap = _fraction(algo.take("uniform_swap", "number", 0.5), "algorithm.uniform_swap")
    mutation_rate = _fraction(algo.take("mutation_rate", "number", 0.2),
                              "algorithm.mutation_rate")
    mutation_sigma = algo.take("mutation_sigma", "number", 0.1)
    if mutation_sigma < 0.0:
        raise BadInput(f"algorithm.mutation_sigma: {mutation_sigma!r} is negative")
    algo.done()
    top.done()

    return Experiment(
        path=os.path.abspath(path),
        cwd=os.getcwd(),
        seed=seed,
        generations=generations,
        population=population,
        stagnation=stagnation,
        hall_of_fame=hall_of_fame,
        beast_file=beast_file,
        weight_bounds=weight_bounds,
        groups=tuple(groups),
        init=init,
        noise=noise,
        scenes=tuple(scenes),
        ticks=ticks,
        runs=runs,
        random_state=random_state,
        weights=weights,
        reach=reach,
        function=function,
        function_weight=function_weight,
        offset=offset,
        algorithm=Algorithm(kind, selection, tournament_size, elitism, offspring, crossover,
                            crossover_rate, blend_alpha, uniform_swap, mutation_rate,
                            mutation_sigma),
    )
