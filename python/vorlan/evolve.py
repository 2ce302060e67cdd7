"""Breeding beasts: ``python3 -m vorlan.evolve EXPERIMENT.toml --out DIR``.

A population of genotypes (the design weights of a beast file, and optionally the Seek, Leak
and Sustain of chosen neuron groups) is tried in the experiment's scenes, scored by a weighted
sum of measures or a Python function, and bred with DEAP's operators; generations are
evaluated on Dask workers. The help pages "evolve" and "evolvexp" describe the command and the
experiment file. The parts: evolve_experiment (the file), evolve_world (trying a genotype),
evolve_breed (the algorithm), evolve_cluster (the workers), evolve_store (the outputs).
"""

from __future__ import annotations

import argparse
import dataclasses
import os
import sys
import tempfile
import time

from deap import tools

from . import evolve_store as store
from .evolve_breed import RANDOM, Breeder, fitness_of, statistics
from .evolve_cluster import backend
from .evolve_experiment import BadInput, Experiment, read
from .evolve_store import OutputError, number
from .evolve_world import EvaluationError, World, world_of

STATUS_OK, STATUS_OUTPUT, STATUS_BAD_INPUT, STATUS_INTERRUPTED = 0, 1, 2, 130


def _parser() -> argparse.ArgumentParser:
    p = argparse.ArgumentParser(
        prog="python3 -m vorlan.evolve",
        description="Breeds the design weights of a beast for a task in one or more scenes.",
    )
    p.add_argument("experiment", help="the experiment file (TOML)")
    what = p.add_mutually_exclusive_group(required=True)
    what.add_argument("--out", metavar="DIR", help="write the results into DIR")
    what.add_argument("--resume", metavar="DIR",
                      help="go on from the checkpoint in DIR, writing into DIR")
    what.add_argument("--evaluate", metavar="FILE.BST",
                      help="print the fitness of a beast file as the evolution scores it")
    p.add_argument("--generations", type=int, metavar="G")
    p.add_argument("--population", type=int, metavar="P")
    p.add_argument("--seed", type=int, metavar="S")
    p.add_argument("--workers", type=int, metavar="N",
                   help="local worker processes (default: the processors this process may use)")
    p.add_argument("--scheduler", metavar="ADDRESS",
                   help="evaluate on the Dask cluster of this scheduler (tcp://host:8786)")
    return p


def _fingerprint(e: Experiment) -> str:
    """What a checkpoint must share with the experiment that resumes it."""
    return repr(dataclasses.replace(e, path="", cwd="", generations=0, stagnation=0))


class Run:
    """One evolution: its state, its generation step and its outputs."""

    def __init__(self, experiment: Experiment, out: str, world: World, evaluator):
        self.e = experiment
        self.out = out
        self.world = world
        self.evaluator = evaluator
        bounds, start = _genome(experiment, world)
        self.breeder = Breeder(experiment, bounds, start)
        self.stats = statistics()
        self.hof = tools.HallOfFame(experiment.hall_of_fame)
        self.logbook = tools.Logbook()
        self.population: list = []
        self.generation = 0
        self.evaluations = 0
        self.stale = 0
        self.best = None
        self.seconds_before = 0.0
        self.started = time.monotonic()

    # -- state ------------------------------------------------------------------------------

    def restore(self, state: dict) -> None:
        if state["fingerprint"] != _fingerprint(self.e):
            raise BadInput(
                f"{self.out}/checkpoint was written by another experiment (or other --seed or "
                "--population); resume it with the experiment that made it"
            )
        RANDOM.setstate(state["random"])
        self.population = state["population"]
        self.hof = state["hall_of_fame"]
        self.logbook = state["logbook"]
        self.generation = state["generation"]
        self.evaluations = state["evaluations"]
        self.stale = state["stale"]
        self.best = state["best"]
        self.seconds_before = state["seconds"]

    def checkpoint(self) -> None:
        store.write_checkpoint(self.out, {
            "fingerprint": _fingerprint(self.e),
            "random": RANDOM.getstate(),
            "population": self.population,
            "hall_of_fame": self.hof,
            "logbook": self.logbook,
            "generation": self.generation,
            "evaluations": self.evaluations,
            "stale": self.stale,
            "best": self.best,
            "seconds": self.seconds(),
        })

    def seconds(self) -> float:
        return self.seconds_before + time.monotonic() - self.started

    # -- generations ------------------------------------------------------------------------

    def _evaluate(self, genotypes: list) -> None:
        for g, (mean, deviation) in zip(genotypes, self.evaluator.evaluate(genotypes)):
            g.fitness.values = (mean,)
            g.deviation = deviation
        self.evaluations += len(genotypes)

    def _record(self) -> None:
        self.hof.update(self.population)
        best = fitness_of(self.hof[0])
        if self.best is not None and not best > self.best:
            self.stale += 1
        else:
            self.stale = 0
            self.best = best
        self.logbook.record(generation=self.generation, evaluations=self.evaluations,
                            seconds=self.seconds(), **self.stats.compile(self.population))
        self.write_outputs()
        self.checkpoint()
        self.progress()

    def start(self) -> None:
        RANDOM.seed(self.e.seed)
        self.population = self.breeder.initial_population()
        self._evaluate(self.population)
        self._record()

    def finished(self) -> bool:
        return self.generation >= self.e.generations or (
            self.e.stagnation > 0 and self.stale >= self.e.stagnation
        )

    def step(self) -> None:
        children = self.breeder.offspring(self.population)
        self._evaluate([c for c in children if not c.fitness.valid])
        self.population = self.breeder.next_population(self.population, children)
        self.generation += 1
        self._record()

    # -- outputs ----------------------------------------------------------------------------

    def write_outputs(self) -> None:
        store.write_file(os.path.join(self.out, "log.csv"), store.log_text(self.logbook))
        entries = [(self.world.beast_file_text(list(g)), fitness_of(g), g.deviation)
                   for g in self.hof]
        store.write_file(os.path.join(self.out, "best.BST"), entries[0][0])
        store.write_file(os.path.join(self.out, "best.SCN"),
                         self.world.scene_text(entries[0][0], 0))
        store.write_hall_of_fame(self.out, entries)

    def write_figure(self) -> None:
        store.write_figure(os.path.join(self.out, "fitness.png"),
                           store.fitness_figure(self.logbook))

    def progress(self) -> None:
        if not sys.stdout.isatty():
            return
        row = self.logbook[-1]
        print(f"generation {self.generation}/{self.e.generations}  best {row['best']:.6g}  "
              f"mean {row['mean']:.6g}  evaluations {self.evaluations}  "
              f"{row['seconds']:.1f} s", flush=True)


def _genome(e: Experiment, world: World) -> tuple[list[tuple[float, float]], list[float]]:
    """The bounds and the beast file's values of every gene, in genotype order."""
    bounds, start = [], []
    if e.weight_bounds:
        weights = [float(w) for w in world.beast.design_weights()]
        if not weights:
            raise BadInput(f"{e.beast_file}: the beast's design has no weights to evolve")
        bounds += [e.weight_bounds] * len(weights)
        start += weights
    for g in e.groups:
        for field, low, high in g.bounds:
            bounds.append((low, high))
            start.append(world.group_value(g.serial, field))
    return bounds, start


def _evaluate_file(e: Experiment, path: str) -> int:
    world = world_of(e)
    vorlan = world.vorlan
    try:
        beast = vorlan.Beast(path)
        beast.compile()
    except vorlan.Error as err:
        raise BadInput(f"{path}: {err}") from None
    with tempfile.TemporaryDirectory(prefix="vorlan-evolve-") as scratch:
        copy = os.path.join(scratch, "evaluated.BST")
        beast.save(copy)
        with open(copy, encoding="latin-1") as f:
            text = f.read()
    mean, deviation = world.fitness_of_text(text)
    print(f"fitness {number(mean)}")
    print(f"deviation {number(deviation)}")
    return STATUS_OK


def _prepare_out(out: str, resume: bool) -> None:
    if resume:
        if not os.path.isfile(os.path.join(out, "checkpoint")):
            raise BadInput(f"{out}: no checkpoint to resume from")
        return
    if os.path.exists(os.path.join(out, "checkpoint")):
        raise BadInput(f"{out} holds the checkpoint of another run: resume it with --resume "
                       f"{out}, or choose another --out")
    try:
        os.makedirs(out, exist_ok=True)
    except OSError as err:
        raise OutputError(f"cannot make the output directory {out}: {err.strerror}") from None


def _evolve(e: Experiment, args) -> int:
    out = args.resume or args.out
    _prepare_out(out, bool(args.resume))
    state = None
    if args.resume:
        try:
            state = store.read_checkpoint(out)
        except (OSError, ValueError) as err:
            raise BadInput(str(err)) from None
    world = world_of(e)
    workers = args.workers if args.workers is not None else len(os.sched_getaffinity(0))
    if workers < 1:
        raise BadInput(f"--workers {workers}: at least one worker is needed")
    evaluator = backend(e, workers, args.scheduler)
    try:
        run = Run(e, out, world, evaluator)
        if state is not None:
            run.restore(state)
        else:
            run.start()
        while not run.finished():
            run.step()
        run.write_figure()
    finally:
        evaluator.close()
    print(f"best fitness {number(fitness_of(run.hof[0]))} in {os.path.join(out, 'best.BST')}")
    return STATUS_OK


def main(argv: list[str] | None = None) -> int:
    args = _parser().parse_args(argv)
    overrides = {"generations": args.generations, "population": args.population,
                 "seed": args.seed}
    try:
        e = read(args.experiment, overrides)
        if args.evaluate:
            return _evaluate_file(e, args.evaluate)
        return _evolve(e, args)
    except (BadInput, EvaluationError) as err:
        print(f"vorlan.evolve: {err}", file=sys.stderr)
        return STATUS_BAD_INPUT
    except OutputError as err:
        print(f"vorlan.evolve: {err}", file=sys.stderr)
        return STATUS_OUTPUT
    except KeyboardInterrupt:
        where = args.resume or args.out
        print(f"vorlan.evolve: interrupted; go on with --resume {where}", file=sys.stderr)
        return STATUS_INTERRUPTED


if __name__ == "__main__":
    sys.exit(main())
