"""A first look at the two modules: versions, enums, NumPy arrays crossing into native code, models and
their dynamics, derivatives, a parsed robot file, geometry and collision."""
import pathlib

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

# Dynamics of the humanoid at a random configuration: inverse and forward dynamics undo each other, and the
# joint-space inertia with the non-linear effects gives the same torques as inverse dynamics.
data = humanoid.createData()
q = velkor.randomConfiguration(humanoid, -np.ones(humanoid.nq), np.ones(humanoid.nq))
v, a = np.linspace(-1, 1, humanoid.nv), np.linspace(1, -1, humanoid.nv)
tau = velkor.rnea(humanoid, data, q, v, a)
print(f"\nhumanoid: |aba(q, v, rnea(q, v, a)) - a| = {np.linalg.norm(velkor.aba(humanoid, data, q, v, tau) - a):.2e}")
M = velkor.crba(humanoid, data, q)
print(f"|M a + nle - tau| = {np.linalg.norm(M @ a + velkor.nonLinearEffects(humanoid, data, q, v) - tau):.2e}")
print(f"kinetic energy {velkor.computeKineticEnergy(humanoid, data, q, v):.4f} J = 1/2 v.M.v {0.5 * v @ M @ v:.4f} J")
print("centre of mass:", velkor.centerOfMass(humanoid, data, q))
foot = humanoid.getFrameId("rleg_wrist2_joint")
J = velkor.computeFrameJacobian(humanoid, data, q, foot, velkor.LOCAL_WORLD_ALIGNED)
print(f"right ankle Jacobian {J.shape}, its velocity J v = {np.round(J @ v, 3)}")

# Analytic derivatives: dtau/da of inverse dynamics is the joint-space inertia. Results are views of the
# data's storage, which the next algorithm overwrites: keep copies.
dtau_dq, dtau_dv, dtau_da = (m.copy() for m in velkor.computeRNEADerivatives(humanoid, data, q, v, a))
M = velkor.crba(humanoid, data, q).copy()
print(f"derivatives: dtau/dq {dtau_dq.shape}, dtau/da equals crba: {np.allclose(dtau_da, M)}")

# Parsers: the two-link arm of robot.urdf.
arm = velkor.buildModelFromUrdf(pathlib.Path(__file__).parent / "robot.urdf")
print(f"parsers: robot.urdf gives {arm.njoints - 1} joints: {', '.join(arm.names[1:])}")

# Geometry and collision: the humanoid's sample geometries, every pair between different joints.
geom_model = velkor.buildSampleGeometryModelHumanoid(humanoid)
geom_model.addAllCollisionPairs()
geom_data = geom_model.createData()
colliding = velkor.computeCollisions(humanoid, data, geom_model, geom_data, q, False)
nearest = velkor.computeDistances(humanoid, data, geom_model, geom_data, q)
pair = geom_model.collisionPairs[nearest]
print(f"geometry: {geom_model.ngeoms} objects, {len(geom_model.collisionPairs)} pairs, any in collision: {colliding};"
      f" nearest pair {geom_model.geometryObjects[pair.first].name} / {geom_model.geometryObjects[pair.second].name}"
      f" (signed distance {geom_data.distanceResults[nearest].min_distance:.3f} m)")
request, result = dornquib.DistanceRequest(), dornquib.DistanceResult()
apart = dornquib.Transform3s(np.eye(3), np.array([3.0, 0.0, 0.0]))
dornquib.distance(dornquib.Sphere(0.5), dornquib.Transform3s(), dornquib.Box(1.0, 1.0, 1.0), apart, request, result)
print(f"collision library: a sphere of radius 0.5 and a unit box 3 m apart are {result.min_distance:.3f} m apart")
