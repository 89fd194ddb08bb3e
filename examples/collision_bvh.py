"""BVH models: build the hierarchy of a mesh, place it in the world, print its boxes; then a height field."""
import numpy as np

import dornquib as col

# A UV sphere of 2 x 16 x 32 triangles, squashed along z.
rings, sectors = 16, 32
theta = np.linspace(0, np.pi, rings + 1)[:, None]
phi = np.linspace(0, 2 * np.pi, sectors, endpoint=False)[None, :]
vertices = np.stack([np.sin(theta) * np.cos(phi), np.sin(theta) * np.sin(phi), 0.5 * np.cos(theta) + 0 * phi],
                    axis=-1).reshape(-1, 3)
triangles = []
for i in range(rings):
    for j in range(sectors):
        a, b = i * sectors + j, i * sectors + (j + 1) % sectors
        triangles += [(a, b, b + sectors), (a, b + sectors, a + sectors)]

model = col.BVHModelOBBRSS()
model.beginModel(len(triangles), len(vertices))
model.addVertices(vertices)
model.addTriangles(np.array(triangles))
status = model.endModel()
print(f"endModel -> {status}, {model.num_tris} triangles, {model.getNumBVs()} nodes, {model.build_state}")
print("local box:", model.aabb_local.min_, "..", model.aabb_local.max_)

c, s = np.cos(np.pi / 4), np.sin(np.pi / 4)
R = np.array([[c, -s, 0.0], [s, c, 0.0], [0.0, 0.0, 1.0]])
obj = col.CollisionObject(model, R, np.array([2.0, 0.0, 1.0]))
box = obj.getAABB()
print("world box:", np.round(box.min_, 4), "..", np.round(box.max_, 4))

# Move every vertex and refit the hierarchy in place.
model.beginReplaceModel()
for v in 1.5 * vertices:
    model.replaceVertex(v)
model.endReplaceModel(True, True)
obj.computeAABB()
print("after refit:", np.round(box.min_, 4), "..", np.round(box.max_, 4))

terrain = col.HeightFieldAABB(4.0, 2.0, np.random.default_rng(0).random((5, 9)))
print(f"height field: {terrain.getNodeType()}, heights up to {terrain.getMaxHeight():.3f},",
      f"root covers {terrain.getBV(0).x_size} x {terrain.getBV(0).y_size} cells")
