"""Collision shapes: build a few, print their volumes, centres of mass and local bounding boxes."""
import numpy as np

import dornquib as col

shapes = {
    "Box(1, 2, 3)": col.Box(1, 2, 3),  # full side lengths
    "Sphere(0.5)": col.Sphere(0.5),
    "Capsule(0.2, 1.0)": col.Capsule(0.2, 1.0),  # radius, full length along z
    "Cone(0.3, 0.9)": col.Cone(0.3, 0.9),  # apex at +z
    "Cylinder(0.3, 0.9)": col.Cylinder(0.3, 0.9),
    "Ellipsoid(0.1, 0.2, 0.3)": col.Ellipsoid(0.1, 0.2, 0.3),
}
for name, shape in shapes.items():
    shape.computeLocalAABB()
    box = shape.aabb_local
    print(f"{name:26s} volume {shape.computeVolume():8.5f}  com {np.round(shape.computeCOM(), 4)}"
          f"  box {box.min_} .. {box.max_}")

box = col.AABB(np.zeros(3), np.array([1.0, 2.0, 3.0]))
turned = col.rotate(box, np.array([[0.0, -1, 0], [1, 0, 0], [0, 0, 1]]))
print("a box turned by 90 degrees about z:", turned.min_, "..", turned.max_)
print("memory of a Sphere object:", col.computeMemoryFootprint(col.Sphere(1.0)), "bytes")
