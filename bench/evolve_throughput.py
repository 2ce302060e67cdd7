"""Evaluations per second of vorlan.evolve on N local workers against vorlan-sim --jobs N.

    PYTHONPATH=build/python /usr/bin/python3 bench/evolve_throughput.py --workers 4

Both sides do the same runs: FORAGER.SCN with FORAGER.BST in it, T ticks each, one brain
thread per run. vorlan-sim does them as `--repeat R --jobs N` (whole process, from start to
exit); the evolution evaluates R / K genotypes of K runs each on a local Dask cluster that is
already up (a generation's time, as the log's seconds column counts it); fat gained is read at
the end of a run, and --per-tick adds a measure taken after every tick. Each side is timed
`--repeats` times, the two in turn; min and median are printed, and the ratio of each pair.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def experiment_text(ticks: int, runs: int, per_tick: bool) -> str:
    data = os.path.join(ROOT, "data")
    return f"""
population = 2
[beast]
file = "{data}/FORAGER.BST"
weights = [-2.0, 2.0]
[[scene]]
file = "{data}/FORAGER.SCN"
beast = 0
[trial]
ticks = {ticks}
runs = {runs}
[fitness]
fat_gained = 1.0
""" + ("distance_travelled = 0.001\n" if per_tick else "")


def sim_once(sim: str, ticks: int, total_runs: int, workers: int, summary: str) -> float:
    start = time.perf_counter()
    subprocess.run(
        [sim, os.path.join(ROOT, "data", "FORAGER.SCN"), "--ticks", str(ticks), "--threads", "1",
         "--repeat", str(total_runs), "--jobs", str(workers), "--summary", summary],
        check=True, capture_output=True)
    return time.perf_counter() - start


def time_both(a) -> tuple[list[float], list[float]]:
    """vorlan-sim and the evolution in turn, so that a drifting machine load hits both."""
    from vorlan.evolve_cluster import Dask
    from vorlan.evolve_experiment import read
    from vorlan.evolve_world import world_of

    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "bench.toml")
        with open(path, "w") as f:
            f.write(experiment_text(a.ticks, a.runs, a.per_tick))
        e = read(path)
        start_genes = [float(w) for w in world_of(e).beast.design_weights()]
        population = [list(start_genes) for _ in range(a.genotypes)]
        backend = Dask(e, a.workers, None)
        sim, evo = [], []
        try:
            backend.evaluate(population[: a.workers])  # every worker has built its world
            for _ in range(a.repeats):
                sim.append(sim_once(a.sim, a.ticks, a.genotypes * a.runs, a.workers,
                                    os.path.join(tmp, "s.csv")))
                start = time.perf_counter()
                backend.evaluate(population)
                evo.append(time.perf_counter() - start)
        finally:
            backend.close()
    return sim, evo


def main() -> int:
    p = argparse.ArgumentParser()
    p.add_argument("--workers", type=int, default=4)
    p.add_argument("--ticks", type=int, default=4000)
    p.add_argument("--runs", type=int, default=3, help="runs per genotype")
    p.add_argument("--genotypes", type=int, default=64)
    p.add_argument("--repeats", type=int, default=5)
    p.add_argument("--per-tick", action="store_true",
                   help="score with a measure taken every tick (distance travelled): the run "
                        "then collects the beast's fields after each tick (Scene.watch)")
    p.add_argument("--sim", default=os.path.join(ROOT, "build", "src", "vorlan-sim"))
    a = p.parse_args()
    total = a.genotypes * a.runs
    sim, evo = time_both(a)
    for name, times in (("vorlan-sim --jobs", sim), ("vorlan.evolve", evo)):
        print(f"{name:18s} {a.workers} workers, {total} runs of {a.ticks} ticks: "
              f"min {min(times):.3f} s, median {statistics.median(times):.3f} s, "
              f"{total / statistics.median(times):.1f} runs/s")
    ratios = sorted(t_sim / t_evo for t_sim, t_evo in zip(sim, evo))
    print(f"evolve / sim throughput, pair by pair: min {ratios[0]:.3f}, "
          f"median {statistics.median(ratios):.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
