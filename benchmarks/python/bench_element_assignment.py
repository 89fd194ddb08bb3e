"""Element assignment and view creation on the vector classes whose elements can change kind or size (geometry
objects, constraint models and datas, joints) and on a fixed-size one, with a view of the element held.

    bench_element_assignment.py                   every case, timed in this process (microseconds per call)
    bench_element_assignment.py --against PATH [ROUNDS]
                                                  the same cases with this build and with the build whose
                                                  Python folder is PATH (its PYTHONPATH), one process each,
                                                  case by case in turns, ROUNDS rounds (3 by default); prints
                                                  the ratios ours / other and their medians

A case's time is the best of 7 batches of calls. Assignments give each element a value of the same kind and
size (what the views follow).
"""
import os
import statistics
import subprocess
import sys
import timeit

CASES = [
    ("view: geometry object's material field", "gm.geometryObjects[1].meshMaterial.meshEmissionColor"),
    ("view: constraint model's gain", "cms[0].corrector.Kp"),
    ("view: constraint data's propagator", "cds[0].lambdas_joint1[0]"),
    ("view: Data.oMi[3].translation", "d.oMi[3].translation"),
    ("assign a geometry object", "gm.geometryObjects[1] = go"),
    ("assign a constraint model", "cms[0] = cm"),
    ("assign a constraint data", "cds[0] = cd"),
    ("assign a joint", "m.joints[1] = j"),
    ("assign Data.oMi[3]", "d.oMi[3] = M"),
]


def namespace():
    import numpy as np
    import ostrel_pywrap as col
    import velkor as vk

    m = vk.buildSampleModelHumanoid()
    d = m.createData()
    vk.forwardKinematics(m, d, vk.neutral(m))
    go = vk.GeometryObject("ball", 1, vk.SE3.Identity(), col.Sphere(0.1))
    go.meshMaterial = vk.GeometryPhongMaterial()
    gm = vk.GeometryModel()
    for name in ("a", "b"):
        go.name = name
        gm.addGeometryObject(go)
    cm = vk.RigidConstraintModel(vk.ContactType.CONTACT_6D, m, 5, vk.SE3.Identity(), vk.ReferenceFrame.LOCAL)
    cms, cds = vk.StdVec_RigidConstraintModel(), vk.StdVec_RigidConstraintData()
    cms.append(cm)
    cds.append(cm.createData())
    names = {"np": np, "m": m, "d": d, "gm": gm, "go": go, "cm": cm, "cms": cms, "cd": cm.createData(), "cds": cds,
             "j": m.joints[1], "M": vk.SE3.Random()}
    # A view of each assigned element held throughout (an assignment of another kind or size would detach it).
    names["held"] = [eval(expression, names) for _, expression in CASES if "=" not in expression]
    return names


def timers():
    names = namespace()
    result = []
    for _, statement in CASES:
        timer = timeit.Timer(statement, globals=names)
        result.append((timer, timer.autorange()[0]))
    return result


def best(timer, number):
    return min(timer.repeat(repeat=7, number=number)) / number


def serve():
    """Times the case whose index each input line names, printing the seconds per call."""
    cases = timers()
    for line in sys.stdin:
        print(best(*cases[int(line)]), flush=True)


def main():
    if sys.argv[1:2] == ["--serve"]:
        return serve()
    if sys.argv[1:2] != ["--against"]:
        for (name, _), (timer, number) in zip(CASES, timers()):
            print(f"{name:40s} {best(timer, number) * 1e6:7.3f} us")
        return
    # Two processes, this build's and the other's, timing each case in turn, so that both see the same noise.
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    workers = [subprocess.Popen([sys.executable, __file__, "--serve"], env=dict(os.environ, PYTHONPATH=path),
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
               for path in (os.environ.get("PYTHONPATH", ""), sys.argv[2])]

    def ask(worker, k):
        worker.stdin.write(f"{k}\n")
        worker.stdin.flush()
        return float(worker.stdout.readline())

    ratios = {name: [] for name, _ in CASES}
    for r in range(rounds):
        for k, (name, _) in enumerate(CASES):
            ours, other = ask(workers[0], k), ask(workers[1], k)
            ratios[name].append(ours / other)
            print(f"round {r + 1}: {name:40s} {ours * 1e6:7.3f} us, other {other * 1e6:7.3f} us: "
                  f"ratio {ratios[name][-1]:5.3f}")
    for worker in workers:
        worker.stdin.close()
        worker.wait()
    for name, _ in CASES:
        print(f"median ratio ours / other, {name}: {statistics.median(ratios[name]):.3f}")


if __name__ == "__main__":
    main()
