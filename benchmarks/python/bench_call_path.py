"""What a Python call adds to the library call: rnea, crba, aba, forwardKinematics (q; q, v; q, v, a),
computeJointJacobians and integrate, on the sample humanoid and on Atlas (the head-less URDF of Debian's dart-doc, with a
free-flyer root), timed through the module and, at the same state and on the same core, by the C++ program
bench-call-path (the library calls those functions make).

    /usr/bin/python3 benchmarks/python/bench_call_path.py [build/bin/bench-call-path] [rounds]

The two sides take turns batch by batch (the program serves one batch of C++ calls, then the script times one
batch of the same Python calls, `rounds` times per call), so that both see the same load on a shared machine.
Prints per model and call the fastest batch of each side, their difference (the cost of the call path: argument
conversion, overload resolution, the model and data checks, the result's array) and the target for it."""
import os
import subprocess
import sys
import tempfile
import timeit

import numpy as np

import velkor

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM = os.path.join(HERE, "..", "..", "build", "bin", "bench-call-path")
ATLAS = "/usr/share/doc/dart/data/sdf/atlas/atlas_v3_no_head.urdf"  # atlas_v3.urdf names a head link it lacks

# (name served by the program, Python statement, target of the added time in ns)
CALLS = [
    ("rnea", "velkor.rnea(model, data, q, v, a)", 800),
    ("crba", "velkor.crba(model, data, q)", 1100),
    ("aba", "velkor.aba(model, data, q, v, a)", 800),
    ("forwardKinematics/q", "velkor.forwardKinematics(model, data, q)", 800),
    ("forwardKinematics/qv", "velkor.forwardKinematics(model, data, q, v)", 800),
    ("forwardKinematics/qva", "velkor.forwardKinematics(model, data, q, v, a)", 800),
    ("computeJointJacobians", "velkor.computeJointJacobians(model, data, q)", 800),
    ("integrate", "velkor.integrate(model, q, v)", 800),
]

BATCH_SECONDS = 2e-3  # each batch, either side


class CppCalls:
    """A C++ program (its command line in `arguments`) serving batches of calls: it answers each line "NAME
    COUNT" with the ns a call of one batch of COUNT calls."""

    def __init__(self, arguments):
        self.process = subprocess.Popen(arguments, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def batch(self, name, count):
        self.process.stdin.write(f"{name} {count}\n")
        self.process.stdin.flush()
        return float(self.process.stdout.readline())

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def models():
    """(label, argument of the program, model) of each model measured."""
    found = [("humanoid", "humanoid", velkor.buildSampleModelHumanoid())]
    if os.path.exists(ATLAS):
        found.append(("Atlas", ATLAS, velkor.buildModelFromUrdf(ATLAS, velkor.JointModelFreeFlyer(), "root_joint")))
    else:
        print(f"(no {ATLAS}: Atlas skipped)")
    return found


def measure(program, rounds, model_argument, model):
    """Fastest batch of each side per call, in ns, and the C++ model/data check."""
    rng = np.random.default_rng(3)
    q = velkor.randomConfiguration(model, -np.ones(model.nq), np.ones(model.nq))
    v, a = rng.uniform(-1, 1, model.nv), rng.uniform(-1, 1, model.nv)
    namespace = {"velkor": velkor, "model": model, "data": model.createData(), "q": q, "v": v, "a": a}
    with tempfile.NamedTemporaryFile(suffix=".bin", delete=False) as state:
        np.concatenate([q, v, a]).astype(np.float64).tofile(state)
    cpp = CppCalls([program, model_argument, state.name, "--serve"])
    try:
        timers = {name: timeit.Timer(statement, globals=namespace) for name, statement, _ in CALLS}
        counts = {}
        for name, timer in timers.items():
            number, seconds = timer.autorange()
            counts[name] = max(1, int(BATCH_SECONDS * number / seconds))
        best_cpp = {name: float("inf") for name in list(timers) + ["dataFitsModel"]}
        best_py = {name: float("inf") for name in timers}
        for _ in range(rounds):
            for name, timer in timers.items():
                best_cpp[name] = min(best_cpp[name], cpp.batch(name, counts[name]))
                best_py[name] = min(best_py[name], timer.timeit(number=counts[name]) / counts[name] * 1e9)
            best_cpp["dataFitsModel"] = min(best_cpp["dataFitsModel"], cpp.batch("dataFitsModel", 10000))
    finally:
        cpp.close()
        os.unlink(state.name)
    return best_cpp, best_py


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else PROGRAM
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    if hasattr(os, "sched_setaffinity"):  # one core for both sides, the C++ program inherits it
        os.sched_setaffinity(0, {sorted(os.sched_getaffinity(0))[-1]})
    for label, model_argument, model in models():
        best_cpp, best_py = measure(program, rounds, model_argument, model)
        print(f"{label} (nq {model.nq}, nv {model.nv})")
        print(f"  {'call':24s} {'C++ ns':>9s} {'Python ns':>10s} {'added ns':>9s} {'target':>7s}")
        for name, _, target in CALLS:
            added = best_py[name] - best_cpp[name]
            verdict = "met" if added <= target else "MISSED"
            print(f"  {name:24s} {best_cpp[name]:9.0f} {best_py[name]:10.0f} {added:9.0f} {target:5d} {verdict}")
        print(f"  of which the model/data check (dataFitsModel, C++): {best_cpp['dataFitsModel']:.0f} ns")


if __name__ == "__main__":
    main()
