"""The evolutionary algorithm, built from DEAP's operators, statistics, hall of fame and logbook.

All randomness of the algorithm comes from one generator in the driver, `RANDOM`, seeded from
the experiment's seed. DEAP's operators draw from the `random` module; Dask's scheduler and
client, which run in the driver's process too, also draw from it, at times no one controls.
So DEAP's modules are given `RANDOM` in place of the shared module. Its state travels in the
checkpoint: a resumed run draws exactly what an uninterrupted one would have drawn.
"""

from __future__ import annotations

import random

import numpy as np
from deap import algorithms, base, creator, tools
from deap.tools import crossover, mutation, selection

from .evolve_experiment import BadInput, Experiment
from .evolve_world import canonical

RANDOM = random.Random()
for _module in (algorithms, crossover, mutation, selection):
    _module.random = RANDOM

if not hasattr(creator, "VorlanFitness"):
    creator.create("VorlanFitness", base.Fitness, weights=(1.0,))
    creator.create("VorlanGenotype", list, fitness=creator.VorlanFitness, deviation=0.0)


def fitness_of(individual) -> float:
    return individual.fitness.values[0]


def statistics() -> tools.Statistics:
    """best, mean, std and min of a population's fitness (the columns of log.csv)."""
    stats = tools.Statistics(fitness_of)
    stats.register("best", np.max)
    stats.register("mean", np.mean)
    stats.register("std", np.std)
    stats.register("min", np.min)
    return stats


def _kept_in_bounds(lows: list[float], highs: list[float]):
    """DEAP decorator: children of an operator are clipped to the bounds and stored as files do."""

    def decorator(operator):
        def bounded(*args, **kwargs):
            children = operator(*args, **kwargs)
            for child in children:
                for i, v in enumerate(child):
                    child[i] = canonical(min(max(v, lows[i]), highs[i]))
            return children

        return bounded

    return decorator


class Breeder:
    """A DEAP toolbox for an experiment and one generation step of its algorithm."""

    def __init__(self, experiment: Experiment, bounds: list[tuple[float, float]],
                 start: list[float]):
        self.experiment = experiment
        self.bounds = bounds
        self.start = start
        a = experiment.algorithm
        lows = [b[0] for b in bounds]
        highs = [b[1] for b in bounds]
        tb = base.Toolbox()
        if a.crossover == "blend":
            tb.register("mate", tools.cxBlend, alpha=a.blend_alpha)
        else:
            tb.register("mate", tools.cxUniform, indpb=a.uniform_swap)
        sigmas = [a.mutation_sigma * (h - l) for l, h in bounds]
        tb.register("mutate", tools.mutGaussian, mu=0.0, sigma=sigmas, indpb=a.mutation_rate)
        if a.selection == "tournament":
            tb.register("select", tools.selTournament, tournsize=a.tournament_size)
        else:
            tb.register("select", tools.selRoulette)
        tb.decorate("mate", _kept_in_bounds(lows, highs))
        tb.decorate("mutate", _kept_in_bounds(lows, highs))
        self.toolbox = tb

    def initial_population(self) -> list:
        """From the beast file's values with Gaussian noise, or uniform within the bounds."""
        e = self.experiment
        population = []
        for _ in range(e.population):
            genes = []
            for (low, high), value in zip(self.bounds, self.start):
                if e.init == "uniform":
                    v = RANDOM.uniform(low, high)
                else:
                    v = value + RANDOM.gauss(0.0, e.noise * (high - low))
                genes.append(canonical(min(max(v, low), high)))
            population.append(creator.VorlanGenotype(genes))
        return population

    def _select(self, population: list, k: int) -> list:
        if self.experiment.algorithm.selection == "roulette" and any(
            fitness_of(i) < 0.0 for i in population
        ):
            raise BadInput(
                "roulette selection needs fitness that is never negative: "
                "raise fitness.offset or use tournament selection"
            )
        return self.toolbox.select(population, k)

    def offspring(self, population: list) -> list:
        """The children of one generation, fitness still to be worked out for the changed ones."""
        a = self.experiment.algorithm
        if a.kind == "generational":
            parents = self._select(population, len(population) - a.elitism)
        else:
            parents = self._select(population, a.offspring)
        return algorithms.varAnd(parents, self.toolbox, a.crossover_rate, 1.0)

    def next_population(self, population: list, children: list) -> list:
        """Generational: the elite and the children; steady state: the best of both."""
        a = self.experiment.algorithm
        if a.kind == "generational":
            return tools.selBest(population, a.elitism) + children
        return tools.selBest(population + children, len(population))
