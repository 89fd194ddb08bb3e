"""Member access seen from Python: arrays and references read from an object, from an element of one of its
vectors and from a member of such an element.

    bench_member_access.py            every case, timed in this process (microseconds per access)
    bench_member_access.py EXPR N     N accesses of one case (its expression, e.g. "d.oMi[3].translation")
                                      and nothing printed, for farm-bench, which times the whole process:
                                      run it against another build with --vs
"""
import sys
import timeit

import numpy as np

import velkor

CASES = [
    ("SE3.translation (own value)", "M.translation"),
    ("Inertia.lever (own value)", "I.lever"),
    ("Data.tau", "d.tau"),
    ("Model.armature", "m.armature"),
    ("Data.oMi[3] (element proxy)", "d.oMi[3]"),
    ("Data.oMi[3].translation", "d.oMi[3].translation"),
    ("Model.inertias[4].lever", "m.inertias[4].lever"),
    ("Data.com[1] (fixed-size element)", "d.com[1]"),
    ("Model.frames[2].placement", "m.frames[2].placement"),
    ("RigidConstraintModel.corrector.Kp", "cm.corrector.Kp"),
]


def namespace():
    m = velkor.buildSampleModelHumanoid()
    d = m.createData()
    velkor.forwardKinematics(m, d, velkor.neutral(m))
    cm = velkor.RigidConstraintModel(velkor.ContactType.CONTACT_6D, m, 3, velkor.SE3.Identity(),
                                     velkor.ReferenceFrame.LOCAL)
    return {"m": m, "d": d, "cm": cm, "M": velkor.SE3.Random(), "I": velkor.Inertia.Random(), "np": np}


if __name__ == "__main__":
    names = namespace()
    if len(sys.argv) == 3:
        statement = sys.argv[1]
        assert statement in dict(CASES).values(), f"{statement} is not a case"
        timeit.Timer(statement, globals=names).timeit(int(sys.argv[2]))
    else:
        for label, statement in CASES:
            timer = timeit.Timer(statement, globals=names)
            number, _ = timer.autorange()
            best = min(timer.repeat(repeat=5, number=number)) / number
            print(f"{label:40s} {best * 1e6:8.3f} us per access")
