"""Where genotypes are tried: in the driver, on a local Dask cluster, or on the user's cluster.

Every backend returns the results in the order of the genotypes it was given, and no result
depends on which worker computed it (the random states are the experiment's, see evolve_world).
"""

from __future__ import annotations

import logging

from .evolve_experiment import BadInput, Experiment
from .evolve_world import EvaluationError, evaluate_batch, world_of


def _batches(items: list, count: int) -> list[list]:
    """`items` cut into at most `count` consecutive, nearly equal batches."""
    count = max(1, min(count, len(items)))
    size, extra = divmod(len(items), count)
    out, start = [], 0
    for i in range(count):
        end = start + size + (1 if i < extra else 0)
        out.append(items[start:end])
        start = end
    return out


def _results(batches_out: list[list]) -> list[tuple[float, float]]:
    results = [r for batch in batches_out for r in batch]
    for r in results:
        if r[0] == "error":
            raise EvaluationError(r[1])
    return results


class InProcess:
    """One worker: the driver tries every genotype itself."""

    def __init__(self, experiment: Experiment):
        self.experiment = experiment

    def evaluate(self, genotypes: list[list[float]]) -> list[tuple[float, float]]:
        return _results([evaluate_batch(self.experiment, genotypes)])

    def close(self) -> None:
        pass


class Dask:
    """A Dask cluster: a local one of `workers` processes, or the one at `scheduler`."""

    def __init__(self, experiment: Experiment, workers: int | None, scheduler: str | None):
        from distributed import Client, LocalCluster

        self.experiment = experiment
        self.cluster = None
        try:
            if scheduler is not None:
                self.client = Client(scheduler, timeout="10s")
            else:
                self.cluster = LocalCluster(
                    n_workers=workers,
                    threads_per_worker=1,
                    processes=True,
                    dashboard_address=None,
                    silence_logs=logging.ERROR,
                )
                self.client = Client(self.cluster)
        except (OSError, TimeoutError, ValueError) as e:
            if self.cluster is not None:
                self.cluster.close()
            raise BadInput(f"cannot reach the scheduler {scheduler or 'of the local cluster'}: {e}")
        self.workers = max(1, len(self.client.scheduler_info().get("workers", {})))
        # One scattered copy of the experiment per worker, not one per task.
        self.shared = self.client.scatter(experiment, broadcast=True)

    def evaluate(self, genotypes: list[list[float]]) -> list[tuple[float, float]]:
        batches = _batches([list(g) for g in genotypes], self.workers * 4)
        futures = self.client.map(evaluate_batch, [self.shared] * len(batches), batches,
                                  pure=False)
        return _results(self.client.gather(futures))

    def close(self) -> None:
        self.client.close()
        if self.cluster is not None:
            self.cluster.close()


def backend(experiment: Experiment, workers: int, scheduler: str | None):
    """The evaluation backend the command line asks for."""
    if scheduler is None and workers == 1:
        world_of(experiment)
        return InProcess(experiment)
    return Dask(experiment, workers, scheduler)
