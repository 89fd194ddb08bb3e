"""A first look at the two modules: versions, enums, and NumPy arrays crossing into native code."""
import numpy as np

import dornquib
import velkor

print(f"velkor {velkor.__version__} (printVersion('-') -> {velkor.printVersion('-')}),"
      f" collision library {dornquib.__version__}")
print("compiled in:", {name: getattr(velkor, name) for name in dir(velkor) if name.startswith("WITH_")})
print("reference frames:", list(velkor.ReferenceFrame.names))
print("module attribute WORLD is ReferenceFrame.WORLD:", velkor.WORLD is velkor.ReferenceFrame.WORLD)
print("unit axes:", velkor.XAxis, velkor.YAxis, velkor.ZAxis)
print("arrays returned by reference are views:", velkor.sharedMemory())


def show(title, model):
    """The joint tree of a model, one joint a line, with its coordinates and its body frames."""
    print(f"\n{title}: {model.njoints} joints, nq={model.nq}, nv={model.nv}, {model.nframes} frames")
    for j, name in enumerate(model.names):
        bodies = [f.name for f in model.frames if f.parentJoint == j and f.type == velkor.BODY]
        bodies = bodies if len(bodies) <= 3 else [f"{len(bodies)} body frames"]
        kind = "universe" if j == 0 else model.joints[j].shortname()
        print(f"  {j:2d} {name:22s} {kind:24s} parent={model.parents[j]:2d} q[{model.idx_qs[j]}:+{model.nqs[j]}]"
              f" v[{model.idx_vs[j]}:+{model.nvs[j]}]  bodies: {', '.join(bodies)}")


manipulator = velkor.buildSampleModelManipulator()
show("sample manipulator", manipulator)
humanoid = velkor.buildSampleModelHumanoid()
show("sample humanoid", humanoid)
left_hand, right_foot = humanoid.getJointId("larm_wrist2_joint"), humanoid.getJointId("rleg_wrist2_joint")
ancestor, _, _ = velkor.findCommonAncestor(humanoid, left_hand, right_foot)
print(f"nearest common ancestor of the left hand and the right foot: {humanoid.names[ancestor]}")
standing = np.zeros(humanoid.nq)
standing[6] = 1.0  # the free flyer's unit quaternion (x, y, z, w)
arm_only = velkor.buildReducedModel(humanoid, [j for j in range(1, humanoid.njoints)
                                               if not humanoid.names[j].startswith("larm_")], standing)
show("the humanoid reduced to its left arm", arm_only)
print("not built yet: data and algorithms (see README)")
