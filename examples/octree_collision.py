"""An occupancy octree built from a point cloud, checked against a robot link: the humanoid's right forearm
mesh, placed by forward kinematics, over a table top seen by a depth sensor; then the table rises into it."""
import pathlib

import numpy as np

import dornquib as col
import velkor

humanoid = pathlib.Path(__file__).resolve().parent.parent / "models" / "humanoid"
model = velkor.buildModelFromUrdf(humanoid / "humanoid.urdf")
data = model.createData()
q = velkor.neutral(model)
for joint, angle in (("r_arm_shoulder_pitch", -0.6), ("r_arm_shoulder_roll", 0.3), ("r_arm_elbow", 0.9)):
    q[model.idx_qs[model.getJointId(joint)]] = angle
velkor.framesForwardKinematics(model, data, q)

# The link's mesh sits 0.1 below its frame (the URDF's visual origin).
oMf = data.oMf[model.getFrameId("r_arm_elbow_link")]
mesh = col.MeshLoader().load(str(humanoid / "meshes" / "link.stl"))
placement = col.Transform3s(oMf.rotation, oMf.translation + oMf.rotation @ np.array([0.0, 0.0, -0.1]))
link = col.CollisionObject(mesh, placement)
bottom, centre = link.getAABB().min_[2], link.getAABB().center()
print(f"forearm mesh: {mesh.num_tris} triangles, lowest point at z = {bottom:.3f}")

rng = np.random.default_rng(0)


def table_top(height, n=20000):
    """A 60 cm square table top under the link, as n points with 5 mm of sensor noise, in 2 cm cells."""
    xy = centre[:2] + rng.uniform(-0.3, 0.3, size=(n, 2))
    z = height + rng.uniform(-0.005, 0.005, size=n)
    return col.makeOctree(np.column_stack([xy, z]), 0.02)


for gap in (0.05, -0.03):
    tree = table_top(bottom - gap)
    table = col.CollisionObject(tree)
    d = col.DistanceResult()
    col.distance(table, link, col.DistanceRequest(), d)
    request = col.CollisionRequest()
    request.num_max_contacts = 100
    result = col.CollisionResult()
    contacts = col.collide(table, link, request, result)
    print(f"table {gap:+.2f} below the link: {len(tree.toBoxes())} occupied cells, distance {d.min_distance:+.4f}, "
          f"{contacts} contacts")
    if contacts:
        deepest = max((result.getContact(i) for i in range(contacts)), key=lambda c: c.penetration_depth)
        print(f"  deepest contact {deepest.penetration_depth:.4f} at", np.round(deepest.pos, 3),
              "normal", np.round(deepest.normal, 3))
    else:
        print("  nearest points", np.round(d.getNearestPoint1(), 3), np.round(d.getNearestPoint2(), 3))
