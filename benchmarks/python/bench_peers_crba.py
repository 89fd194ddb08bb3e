"""crba through the module at large nv beside MuJoCo's path from q to the dense joint-space inertia
(mj_kinematics, mj_comPos, mj_crb and mj_fullM): MuJoCo 2.2.2's 22_humanoids.xml (nv 594) and humanoid100.xml (a
humanoid beside 100 free bodies, nv 627) and complete binary trees of nv 512 and 800 (peer-crba's generated URDF),
each file read by both libraries.

    /usr/bin/python3 benchmarks/python/bench_peers_crba.py [build/bin/peer-crba] [rounds]

`peer-crba --serve` runs MuJoCo's calls (and our library's crba alone, for reference) batch by batch, after
checking that both matrices agree; between its batches the script times as many module calls, on the same
core, so that both sides see the same load. Prints per robot the fastest batch of each side, the median and
the range of the per-round ratios (module / MuJoCo) and the target. Skipped (exit 0) without peer-crba
(`make bench-peers` builds it) or Debian's libmujoco-samples; CI never runs it."""
import os
import subprocess
import sys
import tempfile
import timeit

import numpy as np

import velkor
from bench_call_path import CppCalls

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM = os.path.join(HERE, "..", "..", "build", "bin", "peer-crba")
SAMPLE = "/usr/share/mujoco/model/humanoid/22_humanoids.xml"
FREE_BODIES = "/usr/share/mujoco/model/humanoid100/humanoid100.xml"
TARGET = 2.0  # module / MuJoCo
BATCH_SECONDS = 5e-3  # each batch, either side


def measure(program, path, model, rounds):
    """Fastest batch (ns a call) of the module, of MuJoCo and of the library, and the per-round ratios."""
    data = model.createData()
    np.random.seed(7)
    q = velkor.randomConfiguration(model, -np.ones(model.nq), np.ones(model.nq))
    with tempfile.NamedTemporaryFile(suffix=".bin", delete=False) as q_file:
        q.astype(np.float64).tofile(q_file)
    served = CppCalls([program, "--serve", path, q_file.name])
    ready = served.process.stdout.readline().strip()  # after both matrices agree
    try:
        if not ready.startswith("ready"):
            raise RuntimeError(f"peer-crba --serve {path}: no answer")
        timer = timeit.Timer("crba(model, data, q)", globals={"crba": velkor.crba, "model": model, "data": data,
                                                               "q": q})
        number, seconds = timer.autorange()
        count = max(1, int(BATCH_SECONDS * number / seconds))
        best = {"module": float("inf"), "mujoco": float("inf"), "crba": float("inf")}
        ratios = []
        for r in range(rounds):
            # The order swapped every round.
            first, second = ("module", "mujoco") if r % 2 == 0 else ("mujoco", "module")
            took = {}
            for side in (first, second):
                took[side] = (timer.timeit(number=count) / count * 1e9 if side == "module"
                              else served.batch("mujoco", count))
            took["crba"] = served.batch("crba", count)
            for side, ns in took.items():
                best[side] = min(best[side], ns)
            ratios.append(took["module"] / took["mujoco"])
    finally:
        served.close()
        os.unlink(q_file.name)
    return ready, best, sorted(ratios)


def robots(program, folder):
    """(label, path, model) of each robot measured."""
    found = [(os.path.basename(path), path, velkor.buildModelFromMJCF(path)) for path in (SAMPLE, FREE_BODIES)]
    for n in (512, 800):
        path = os.path.join(folder, f"binary-tree-{n}.urdf")
        subprocess.run([program, "--urdf", "binary tree", str(n), path], check=True)
        found.append((f"binary tree, nv {n}", path, velkor.buildModelFromUrdf(path)))
    return found


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else PROGRAM
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    if not os.path.exists(program) or not os.path.exists(SAMPLE):
        print(f"bench_peers_crba: {program} or {SAMPLE} not found (make bench-peers); skipped")
        return
    if hasattr(os, "sched_setaffinity"):  # one core for both sides, the program inherits it
        os.sched_setaffinity(0, {sorted(os.sched_getaffinity(0))[-1]})
    print(f"crba through the module against mj_kinematics + mj_comPos + mj_crb + mj_fullM, {rounds} rounds")
    print(f"  {'robot':20s} {'module us':>10s} {'MuJoCo us':>10s} {'library us':>11s} {'ratio':>6s} "
          f"{'range':>11s} target")
    with tempfile.TemporaryDirectory() as folder:
        for label, path, model in robots(program, folder):
            ready, best, ratios = measure(program, path, model, rounds)
            median = ratios[len(ratios) // 2]
            verdict = "met" if median <= TARGET else "MISSED"
            print(f"  {label:20s} {best['module'] / 1e3:10.1f} {best['mujoco'] / 1e3:10.1f} "
                  f"{best['crba'] / 1e3:11.1f} {median:6.2f} {ratios[0]:5.2f}-{ratios[-1]:<5.2f} <= {TARGET}: "
                  f"{verdict} ({ready[6:]})")


if __name__ == "__main__":
    main()
