"""Times a scene stepped from Python against the same run in vorlan-sim.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_step.py data/ECOLOGY.SCN \
        --ticks 20000 --chunk 200 [--sim build/src/vorlan-sim] [--repeat 11]

Each repetition loads the scene, steps it `ticks` ticks in chunks of `chunk` and times the
stepping alone; with --sim it runs vorlan-sim on the same scene for the same ticks and takes
the seconds it reports for its own tick loop (both leave out loading and start-up). It prints
the minimum and median of both and their ratio, and checks that both runs end in the same
state (beasts alive, mean fat, particles).
"""

import argparse
import statistics
import subprocess
import time

import vorlan


def python_run(scene, ticks, chunk, threads):
    s = vorlan.Scene(scene, threads=threads)
    start = time.perf_counter()
    for _ in range(ticks // chunk):
        s.step(chunk)
    s.step(ticks % chunk)
    seconds = time.perf_counter() - start
    alive = [b for b in s.beasts if b.alive]
    fat = sum(b.fat for b in alive) / len(alive) if alive else 0.0
    return seconds, (len(alive), f"{fat:.6f}", len(s.smell_particles), len(s.fat_particles))


def sim_run(sim, scene, ticks, threads):
    args = [sim, scene, "--ticks", str(ticks)]
    if threads:
        args += ["--threads", str(threads)]
    out = subprocess.run(args, capture_output=True, text=True, check=True).stdout
    report = dict(line.split(": ", 1) for line in out.splitlines() if ": " in line)
    state = (int(report["beasts alive"]), report["mean fat"], int(report["smell particles"]),
             int(report["fat particles"]))
    return float(report["seconds"]), state


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("scene")
    parser.add_argument("--ticks", type=int, default=20000)
    parser.add_argument("--chunk", type=int, default=200)
    parser.add_argument("--threads", type=int, default=None)
    parser.add_argument("--repeat", type=int, default=11)
    parser.add_argument("--sim", help="vorlan-sim, to time the same run against")
    args = parser.parse_args()
    py_times, sim_times = [], []
    for _ in range(args.repeat):
        seconds, py_state = python_run(args.scene, args.ticks, args.chunk, args.threads)
        py_times.append(seconds)
        if args.sim:
            seconds, sim_state = sim_run(args.sim, args.scene, args.ticks, args.threads)
            sim_times.append(seconds)
            if sim_state != py_state:
                raise SystemExit(f"the runs differ: Python {py_state}, vorlan-sim {sim_state}")
    print(f"python step: min {min(py_times):.4f} s, median {statistics.median(py_times):.4f} s"
          f" ({args.ticks} ticks in chunks of {args.chunk})")
    if sim_times:
        print(f"vorlan-sim:  min {min(sim_times):.4f} s, median "
              f"{statistics.median(sim_times):.4f} s")
        ratios = [p / s for p, s in zip(py_times, sim_times)]
        print(f"ratio python/vorlan-sim: min {min(ratios):.3f}, median "
              f"{statistics.median(ratios):.3f}")


if __name__ == "__main__":
    main()
