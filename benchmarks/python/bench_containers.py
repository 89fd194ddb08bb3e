"""Vector classes seen from Python: element access, iteration and binary buffers of 1000 matrices.

    bench_containers.py            every case, timed in this process
    bench_containers.py EXPR N     N runs of one case (its statement) and nothing printed, for farm-bench or
                                   an instruction count against another build
"""
import sys
import timeit

import numpy as np

import velkor
import velkor_containers_probe as probe

S = velkor.serialization


def _buffer_round_trip(vector, buffer=None):
    buffer = S.StreamBuffer() if buffer is None else buffer
    probe.serialization.saveToBinary(vector, buffer)
    probe.serialization.loadFromBinary(vector, buffer)


CASES = [
    ("StdVec_MatrixXs[i] (tracked view)", "m[500]"),
    ("StdVec_MatrixXs[i] (copy, shared memory off)", "velkor.sharedMemory(False); m[500]; velkor.sharedMemory(True)"),
    ("StdVec_VectorXb[i] (tracked view)", "b[500]"),
    ("StdVec_Point[i] (proxy)", "p[500]"),
    ("iterate 1000 matrices", "for _ in m: pass"),
    ("save+load of 1000 6x6 matrices, new StreamBuffer", "round_trip(m)"),
    ("save+load of 1000 6x6 matrices, reused StreamBuffer", "round_trip(m, reused)"),
]

if __name__ == "__main__":
    namespace = {
        "velkor": velkor,
        "round_trip": _buffer_round_trip,
        "reused": S.StreamBuffer(),
        "m": velkor.StdVec_MatrixXs(1000, np.random.rand(6, 6)),
        "b": velkor.StdVec_VectorXb(1000, np.ones(12, dtype=bool)),
        "p": probe.StdVec_Point(1000, probe.Point(1, 2, 3)),
    }
    if len(sys.argv) == 3:
        assert sys.argv[1] in dict(CASES).values(), f"{sys.argv[1]} is not a case"
        timeit.Timer(sys.argv[1], globals=namespace).timeit(int(sys.argv[2]))
        sys.exit(0)
    for label, statement in CASES:
        timer = timeit.Timer(statement, globals=namespace)
        number, _ = timer.autorange()
        best = min(timer.repeat(repeat=5, number=number)) / number
        print(f"{label:55s} {best * 1e6:10.2f} us per call")
