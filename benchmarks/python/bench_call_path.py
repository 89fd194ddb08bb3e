"""What a Python call adds to the library call: rnea, crba, aba, forwardKinematics, computeJointJacobians and
integrate on the sample humanoid, timed through the module and, at the same state and on the same core, by the
C++ program bench-call-path (the library calls those functions make), in alternating rounds.

    /usr/bin/python3 benchmarks/python/bench_call_path.py [build/bin/bench-call-path] [rounds]

Prints per call the fastest C++ and Python times over the rounds and their difference, the cost of the call
path (argument conversion, overload resolution, the model/data check, the result's copy)."""
import os
import subprocess
import sys
import tempfile
import timeit

import numpy as np

import velkor

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM = os.path.join(HERE, "..", "..", "build", "bin", "bench-call-path")

CALLS = [
    ("rnea", "velkor.rnea(model, data, q, v, a)"),
    ("crba", "velkor.crba(model, data, q)"),
    ("aba", "velkor.aba(model, data, q, v, a)"),
    ("forwardKinematics", "velkor.forwardKinematics(model, data, q)"),
    ("computeJointJacobians", "velkor.computeJointJacobians(model, data, q)"),
    ("integrate", "velkor.integrate(model, q, v)"),
]


def python_times(namespace):
    times = {}
    for name, statement in CALLS:
        timer = timeit.Timer(statement, globals=namespace)
        number, _ = timer.autorange()
        times[name] = min(timer.repeat(repeat=5, number=number)) / number * 1e9
    return times


def cpp_times(program, state_file):
    output = subprocess.run([program, state_file], check=True, capture_output=True, text=True).stdout
    return {name: float(ns) for name, ns in (line.split() for line in output.splitlines())}


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else PROGRAM
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 6
    if hasattr(os, "sched_setaffinity"):  # one core for both sides, the C++ program inherits it
        os.sched_setaffinity(0, {sorted(os.sched_getaffinity(0))[-1]})
    model = velkor.buildSampleModelHumanoid()
    rng = np.random.default_rng(3)
    q = velkor.randomConfiguration(model, -np.ones(model.nq), np.ones(model.nq))
    v, a = rng.uniform(-1, 1, model.nv), rng.uniform(-1, 1, model.nv)
    namespace = {"velkor": velkor, "model": model, "data": model.createData(), "q": q, "v": v, "a": a}
    with tempfile.NamedTemporaryFile(suffix=".bin", delete=False) as state:
        np.concatenate([q, v, a]).astype(np.float64).tofile(state)
    try:
        best_cpp = {name: float("inf") for name, _ in CALLS}
        best_py = dict(best_cpp)
        for _ in range(rounds):
            for name, ns in cpp_times(program, state.name).items():
                best_cpp[name] = min(best_cpp.get(name, float("inf")), ns)
            for name, ns in python_times(namespace).items():
                best_py[name] = min(best_py[name], ns)
    finally:
        os.unlink(state.name)
    print(f"{'call':24s} {'C++ ns':>9s} {'Python ns':>10s} {'added ns':>9s}")
    for name, _ in CALLS:
        print(f"{name:24s} {best_cpp[name]:9.0f} {best_py[name]:10.0f} {best_py[name] - best_cpp[name]:9.0f}")
    print(f"of which the model/data check (dataFitsModel, C++): {best_cpp['dataFitsModel']:.0f} ns")


if __name__ == "__main__":
    main()
