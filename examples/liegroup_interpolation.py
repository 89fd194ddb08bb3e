"""Configuration groups as Python objects: interpolate between two rigid-body poses of SE(3), then move a
body and a wheel together on the product SE(3) x SO(2)."""
import numpy as np

import velkor
from velkor import ArgumentPosition, liegroups

se3 = liegroups.SE3()
print(f"{se3.name}: nq={se3.nq} (translation, then quaternion x y z w), nv={se3.nv}; neutral {se3.neutral}")

start = se3.neutral
quarter_turn_about_z = np.array([0, 0, np.sin(np.pi / 4), np.cos(np.pi / 4)])
goal = np.concatenate([[1.0, 2.0, 0.5], quarter_turn_about_z])
# The path is the group's geodesic, a screw motion: the position follows a helix, not a straight line.
for u in np.linspace(0, 1, 5):
    q = se3.interpolate(start, goal, u)
    angle = 2 * np.degrees(np.arctan2(np.linalg.norm(q[3:6]), q[6]))
    print(f"  u={u:4.2f}  position {np.round(q[:3], 3)}  rotation {angle:5.1f} deg about z")
print(f"distance between the poses: {se3.distance(start, goal):.4f}")

cart = se3 * liegroups.SO2()
print(f"\n{cart.name}: nq={cart.nq}, nv={cart.nv}")
q = cart.neutral
v = np.array([0.5, 0, 0, 0, 0, 0.3, 2.0])  # move forward while turning, and spin the wheel
q_next = cart.integrate(q, v)
print("integrate(neutral, v):", np.round(q_next, 4))
print("difference back:", np.round(cart.difference(q, q_next), 4))
print("d integrate / d v (block-diagonal, 7x7), its wheel block:", cart.dIntegrate(q, v, ArgumentPosition.ARG1)[6, 6])

# A model's configuration space is such a product: the sample humanoid is a free flyer and revolute joints.
humanoid = velkor.buildSampleModelHumanoid()
space = liegroups.SE3() * liegroups.Rn(humanoid.nv - 6)
q0, q1 = space.random(), space.random()
print(f"\nhumanoid: {space.name}; interpolate agrees with the model's:",
      np.allclose(space.interpolate(q0, q1, 0.5), velkor.interpolate(humanoid, q0, q1, 0.5)))
