"""The archivable collision objects that the archive and pickling tests run over: (name, factory, equal).

Every factory gives an object whose values all differ from a default-constructed one, bounding box, cost
and thresholds included, so that a load that skipped a member is seen.
"""
import numpy as np

import ostrel_pywrap as ostrel


def _transform():
    R = np.array([[0.0, -1.0, 0.0], [1.0, 0.0, 0.0], [0.0, 0.0, 1.0]])
    return ostrel.Transform3s(R, np.array([0.1, -2.5, 1e300]))


def _same_transform(a, b):
    return np.array_equal(a.getRotation(), b.getRotation()) and np.array_equal(a.getTranslation(), b.getTranslation())


def _aabb():
    return ostrel.AABB(np.array([-1.0, -2.0, -np.inf]), np.array([0.1, 2.0, 3.0]))


def _same_aabb(a, b):
    return np.array_equal(a.min_, b.min_) and np.array_equal(a.max_, b.max_)


def tetrahedron(scale=1.0):
    points = ostrel.StdVec_Vec3s()
    for point in scale * np.array([[0.0, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]]):
        points.append(point)
    faces = ostrel.StdVec_Triangle()
    for face in [(0, 2, 1), (0, 1, 3), (0, 3, 2), (1, 2, 3)]:
        faces.append(ostrel.Triangle(*face))
    return ostrel.Convex(points, faces)


SHAPES = {
    "Box": lambda: ostrel.Box(1.0, 2.0, 3.0),
    "Capsule": lambda: ostrel.Capsule(0.5, 2.0),
    "Cone": lambda: ostrel.Cone(0.5, 2.0),
    "Convex": tetrahedron,
    "Cylinder": lambda: ostrel.Cylinder(0.5, 2.0),
    "Halfspace": lambda: ostrel.Halfspace(np.array([0.0, 0.0, 2.0]), -0.5),  # made (0, 0, 1), -0.25
    "Plane": lambda: ostrel.Plane(np.array([1.0, 0.0, 0.0]), 0.25),
    "Sphere": lambda: ostrel.Sphere(0.5),
    "Ellipsoid": lambda: ostrel.Ellipsoid(1.0, 2.0, 3.0),
    "TriangleP": lambda: ostrel.TriangleP(np.zeros(3), np.array([1.0, 0, 0]), np.array([0, 1.0, 0])),
}


def _shape_factory(make):
    def build():
        shape = make()
        shape.computeLocalAABB()
        shape.cost_density = 0.25
        shape.threshold_occupied = 0.75
        shape.threshold_free = -1.0
        shape.setSweptSphereRadius(0.125)
        return shape

    return build


def _same_shape(a, b):
    return (a == b and a.getSweptSphereRadius() == b.getSweptSphereRadius() and a.aabb_radius == b.aabb_radius
            and np.array_equal(a.aabb_center, b.aabb_center) and _same_aabb(a.aabb_local, b.aabb_local)
            and (a.cost_density, a.threshold_occupied, a.threshold_free)
            == (b.cost_density, b.threshold_occupied, b.threshold_free))


def random_mesh(cls, num_vertices=30, num_tris=40, seed=0):
    rng = np.random.default_rng(seed)
    model = cls()
    model.beginModel(num_tris, num_vertices)
    model.addVertices(rng.normal(size=(num_vertices, 3)))
    model.addTriangles(rng.integers(0, num_vertices, size=(num_tris, 3)))
    assert model.endModel() == 0
    return model


def _geometry_factory(make):
    def build():
        geometry = make()
        geometry.cost_density = 0.25
        geometry.threshold_occupied = 0.75
        geometry.threshold_free = -1.0
        return geometry

    return build


def _same_geometry(a, b):
    return (a == b and a.aabb_radius == b.aabb_radius and np.array_equal(a.aabb_center, b.aabb_center)
            and _same_aabb(a.aabb_local, b.aabb_local)
            and (a.cost_density, a.threshold_occupied, a.threshold_free)
            == (b.cost_density, b.threshold_occupied, b.threshold_free))


def _same_height_field(a, b):
    return (_same_geometry(a, b) and np.array_equal(a.getHeights(), b.getHeights())
            and np.array_equal(a.getXGrid(), b.getXGrid()) and np.array_equal(a.getYGrid(), b.getYGrid())
            and (a.getXDim(), a.getYDim(), a.getMinHeight(), a.getMaxHeight())
            == (b.getXDim(), b.getYDim(), b.getMinHeight(), b.getMaxHeight()))


HEIGHTS = np.arange(20.0).reshape(4, 5) % 7 - 2.5

GEOMETRIES = {
    "BVHModelOBB": (lambda: random_mesh(ostrel.BVHModelOBB), _same_geometry),
    "BVHModelOBBRSS": (lambda: random_mesh(ostrel.BVHModelOBBRSS), _same_geometry),
    "HeightFieldOBBRSS": (lambda: ostrel.HeightFieldOBBRSS(2.0, 3.0, HEIGHTS, -3.0), _same_height_field),
    "HeightFieldAABB": (lambda: ostrel.HeightFieldAABB(2.0, 3.0, HEIGHTS, -3.0), _same_height_field),
}

# The native class each Python class wraps, as the archive errors name it.
NATIVE_NAMES = {"Convex": "Convex<ostrel::Triangle>", "BVHModelOBB": "BVHModel<ostrel::OBB>",
                "BVHModelOBBRSS": "BVHModel<ostrel::OBBRSS>", "HeightFieldOBBRSS": "HeightField<ostrel::OBBRSS>",
                "HeightFieldAABB": "HeightField<ostrel::AABB>"}

OBJECTS = ([("Transform3s", _transform, _same_transform), ("AABB", _aabb, _same_aabb)]
           + [(name, _shape_factory(make), _same_shape) for name, make in SHAPES.items()]
           + [(name, _geometry_factory(make), same) for name, (make, same) in GEOMETRIES.items()])
