"""Placements and shapes of the collision module saved to files, strings and buffers, pickled, and read back."""
import os
import pickle
import tempfile

import numpy as np

import velkor
import dornquib as coll
from velkor_pywrap_default.serialization import StreamBuffer

# A placement: rotation of 90 degrees about z, then a translation.
R = np.array([[0.0, -1.0, 0.0], [1.0, 0.0, 0.0], [0.0, 0.0, 1.0]])
placement = coll.Transform3s(R, np.array([0.1, 0.0, 0.5]))
print("placement maps (1, 0, 0) to", placement.transform(np.array([1.0, 0.0, 0.0])))
print("its text archive:", placement.saveToString()[:70], "...")

# A tetrahedron as a convex polytope, and a box, saved in every medium and read back.
points = coll.StdVec_Vec3s()
for point in (np.zeros(3), np.array([1.0, 0, 0]), np.array([0, 1.0, 0]), np.array([0, 0, 1.0])):
    points.append(point)
faces = coll.StdVec_Triangle()
for face in [(0, 2, 1), (0, 1, 3), (0, 3, 2), (1, 2, 3)]:
    faces.append(coll.Triangle(*face))
shapes = [coll.Box(1.0, 2.0, 3.0), coll.Sphere(0.5), coll.Convex(points, faces)]
with tempfile.TemporaryDirectory() as folder:
    for shape in shapes:
        name = type(shape).__name__
        text, xml, binary = (os.path.join(folder, name + ext) for ext in (".txt", ".xml", ".bin"))
        shape.saveToText(text)
        shape.saveToXML(xml, "shape")
        shape.saveToBinary(binary)
        buffer = StreamBuffer()
        shape.saveToBuffer(buffer)
        copies = [type(shape)() for _ in range(5)]
        copies[0].loadFromText(text)
        copies[1].loadFromXML(xml, "shape")
        copies[2].loadFromBinary(binary)
        copies[3].loadFromBuffer(buffer)
        copies[4] = pickle.loads(pickle.dumps(shape))
        sizes = {ext: os.path.getsize(path) for ext, path in (("text", text), ("xml", xml), ("binary", binary))}
        print(f"{name:8s} volume {shape.computeVolume():.4f}; archives {sizes} bytes;"
              f" read back equal: {all(c == shape for c in copies)}")

# A damaged archive is refused and the target keeps its value.
box = coll.Box(4.0, 4.0, 4.0)
try:
    box.loadFromString(coll.Box(1.0, 1.0, 1.0).saveToString()[:40])
except RuntimeError as error:
    print("truncated archive refused:", error, "- box still has halfSide", box.halfSide)
