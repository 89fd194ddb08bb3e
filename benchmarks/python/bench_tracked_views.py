"""The registry of tracked views: what making a view costs as live views accumulate, and what a call pays
for the live views of other objects.

    /usr/bin/python3 benchmarks/python/bench_tracked_views.py [rounds]

Making views, per expression and round (a fresh model and Data each round): views 1-10,000 are made and held
and that block timed, 10,000 more are made and held, then views 20,001-30,000 are timed; the ratio is the
last block's time over the first's (target: at most 2); a block's time is the median of its runs of 1,000.

A call with unrelated views: constraintDynamics of the sample humanoid (one 6-D contact, lists of constraint
models and datas as arguments) with no other view alive, then with 20,000 live views of another model and
Data (members, elements of their vectors, elements of a thousand small vectors), then with none again, in
turns within each round, each the best of 7 batches; the ratio is the time with the views over the faster of
the two times without (target: at most 1.25).

Memory per live view, per expression and round: what the Python allocators and the C heap hold more while
100,000 views are made and held, per view, beside the same for plain NumPy slices of a plain array (an
ndarray without registry), in turns.

Prints per round the times and ratios and, at the end, the median ratio of each case."""
import ctypes
import gc
import statistics
import sys
import time
import timeit
import tracemalloc

import numpy as np

import velkor as vk

BLOCK = 10000
RUN = 1000
UNRELATED = 20000
C6 = vk.ContactType.CONTACT_6D


def view_blocks(expression):
    """Seconds per view of block 1 (views 1-10,000) and block 3 (views 20,001-30,000), each the median of its
    ten runs of 1,000 views (a shared machine's noise comes in bursts)."""
    m = vk.buildSampleModelHumanoid()
    d = m.createData()
    vk.forwardKinematics(m, d, vk.neutral(m))
    code = compile(expression, expression, "eval")
    names = {"m": m, "d": d}
    held = []
    times = []
    for _ in range(3):
        runs = []
        for _ in range(BLOCK // RUN):
            start = time.perf_counter()
            for _ in range(RUN):
                held.append(eval(code, names))
            runs.append((time.perf_counter() - start) / RUN)
        times.append(statistics.median(runs))
    del held
    gc.collect()
    return times[0], times[2]


class MallInfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in
                ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks", "fordblks",
                 "keepcost")]


LIBC = ctypes.CDLL(None)
LIBC.mallinfo2.restype = MallInfo2


def malloc_bytes():
    info = LIBC.mallinfo2()
    return info.uordblks + info.hblkhd


def bytes_per_view(expression, count=100000):
    """Bytes per live view: what the Python allocators hold more (traced by tracemalloc) plus what the C heap
    holds more (malloc's count, in a second pass without tracing, as tracemalloc's own records live there)."""
    m = vk.buildSampleModelHumanoid()
    d = m.createData()
    names = {"m": m, "d": d, "a": np.zeros(m.nv)}
    code = compile(expression, expression, "eval")
    grown = 0
    for traced in (True, False):
        gc.collect()
        if traced:
            tracemalloc.start()
        before = tracemalloc.get_traced_memory()[0] if traced else malloc_bytes()
        held = [eval(code, names) for _ in range(count)]
        grown += (tracemalloc.get_traced_memory()[0] if traced else malloc_bytes()) - before
        if traced:
            tracemalloc.stop()
        del held
    gc.collect()
    return grown / count


def unrelated_views():
    """20,000 live views of objects that the timed call never sees."""
    m = vk.buildSampleModelHumanoid()
    d = m.createData()
    vk.forwardKinematics(m, d, vk.neutral(m))
    vectors = [vk.StdVec_Vector3([np.zeros(3)] * 10) for _ in range(1000)]
    views = [vectors[k % 1000][k % 10] for k in range(UNRELATED // 2)]
    views += [d.oMi[k % m.njoints].translation for k in range(UNRELATED // 4)]
    views += [(d.tau, d.M, m.lowerPositionLimit, m.inertias[k % m.njoints].lever)[k % 4] for k in range(UNRELATED // 4)]
    return views, vectors, m, d


def constraint_call():
    m = vk.buildSampleModelHumanoid()
    d = m.createData()
    cm = vk.RigidConstraintModel(C6, m, 5, vk.SE3.Identity(), vk.ReferenceFrame.LOCAL)
    cms, cds = [cm], [cm.createData()]
    vk.initConstraintDynamics(m, d, cms)
    q = vk.neutral(m)
    v, tau = np.zeros(m.nv), np.zeros(m.nv)
    names = {"vk": vk, "m": m, "d": d, "q": q, "v": v, "tau": tau, "cms": cms, "cds": cds}
    return timeit.Timer("vk.constraintDynamics(m, d, q, v, tau, cms, cds)", globals=names)


def best(timer, number):
    return min(timer.repeat(repeat=7, number=number)) / number


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    view_ratios = {"d.oMi[3].translation": [], "d.tau": []}
    call_ratios = []
    memory = {"d.tau": [], "d.oMi[3].translation": [], "a[:]": []}
    timer = constraint_call()
    number, _ = timer.autorange()
    for r in range(rounds):
        for expression, ratios in view_ratios.items():
            first, third = view_blocks(expression)
            ratios.append(third / first)
            print(f"round {r + 1}: {expression:22s} views 1-10,000 {first * 1e6:7.3f} us, "
                  f"20,001-30,000 {third * 1e6:7.3f} us: ratio {third / first:5.2f}")
        for expression, sizes in memory.items():
            sizes.append(bytes_per_view(expression))
        print(f"round {r + 1}: bytes per live view: " + ", ".join(f"{e} {s[-1]:.0f}" for e, s in memory.items()))
        before = best(timer, number)
        held = unrelated_views()
        during = best(timer, number)
        del held
        gc.collect()
        after = best(timer, number)
        call_ratios.append(during / min(before, after))
        print(f"round {r + 1}: constraintDynamics {before * 1e6:7.2f} us without views, {during * 1e6:7.2f} us with "
              f"{UNRELATED} unrelated views, {after * 1e6:7.2f} us without: ratio {call_ratios[-1]:5.3f}")
    for expression, ratios in view_ratios.items():
        print(f"median ratio, views 20,001-30,000 / 1-10,000 of {expression}: {statistics.median(ratios):.2f}")
    for expression, sizes in memory.items():
        print(f"median bytes per live view of {expression}: {statistics.median(sizes):.0f}")
    print(f"median ratio, constraintDynamics with / without {UNRELATED} unrelated views: "
          f"{statistics.median(call_ratios):.3f}")


if __name__ == "__main__":
    main()
