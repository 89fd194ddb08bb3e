#pragma once
// Support functions of the convex shapes: the point of a shape farthest along a direction.

#include <cmath>
#include <stdexcept>
#include <string>

#include "ostrel/shape/geometric-shapes.hpp"

namespace ostrel {
namespace details {

/// Support point of the *core* of a shape, in the shape's frame: the point p of the core with the largest
/// dir·p. The core of a sphere is its centre and the core of a capsule its segment; every other shape is
/// its own core. The shape is the core grown by `coreRadius` (and then by its swept-sphere radius), so the
/// support of the whole shape is the core's support plus that radius along dir. Working on cores keeps
/// spheres and capsules exact in the distance solver. `hint` is the vertex where a polytope's climb starts
/// and receives the vertex found; other shapes leave it untouched. The functions below are forced inline:
/// GJK's loop for each pair of kinds calls them at every step, and in a unit that holds a loop for every
/// pair the compiler's growth limits would otherwise leave some of them as calls.
typedef Vec3s (*SupportFunction)(const ShapeBase& shape, const Vec3s& dir, int& hint);

inline Scalar signOrPlus(Scalar x) { return x < 0 ? Scalar(-1) : Scalar(1); }

EIGEN_ALWAYS_INLINE Vec3s supportBox(const ShapeBase& s, const Vec3s& dir, int&) {
  // A select rather than a branch per axis: the signs of successive directions are as good as random.
  const Vec3s& h = static_cast<const Box&>(s).halfSide;
  return (dir.array() < 0).select(-h.array(), h.array()).matrix();
}
EIGEN_ALWAYS_INLINE Vec3s supportSphere(const ShapeBase&, const Vec3s&, int&) { return Vec3s::Zero(); }
EIGEN_ALWAYS_INLINE Vec3s supportCapsule(const ShapeBase& s, const Vec3s& dir, int&) {
  const Scalar h = static_cast<const Capsule&>(s).halfLength;
  return Vec3s(0, 0, dir[2] > 0 ? h : (dir[2] < 0 ? -h : 0));
}
EIGEN_ALWAYS_INLINE Vec3s supportCone(const ShapeBase& s, const Vec3s& dir, int&) {
  const Cone& c = static_cast<const Cone&>(s);
  const Scalar nxy = dir.head<2>().norm();
  Vec3s rim(0, 0, -c.halfLength);
  if (nxy > 0) rim.head<2>() = dir.head<2>() * (c.radius / nxy);
  const Vec3s apex(0, 0, c.halfLength);
  return apex.dot(dir) >= rim.dot(dir) ? apex : rim;
}
EIGEN_ALWAYS_INLINE Vec3s supportCylinder(const ShapeBase& s, const Vec3s& dir, int&) {
  const Cylinder& c = static_cast<const Cylinder&>(s);
  const Scalar nxy = dir.head<2>().norm();
  Vec3s p(0, 0, dir[2] > 0 ? c.halfLength : (dir[2] < 0 ? -c.halfLength : 0));
  if (nxy > 0) p.head<2>() = dir.head<2>() * (c.radius / nxy);
  return p;
}
/// The ellipsoid's support along d is R²d / |Rd| with R the diagonal of its semi-axes.
EIGEN_ALWAYS_INLINE Vec3s supportEllipsoid(const ShapeBase& s, const Vec3s& dir, int&) {
  const Vec3s& r = static_cast<const Ellipsoid&>(s).radii;
  const Vec3s rd = r.cwiseProduct(dir);
  const Scalar n = rd.norm();
  if (!(n > 0)) return Vec3s::Zero();
  return r.cwiseProduct(rd) / n;
}
EIGEN_ALWAYS_INLINE Vec3s supportConvex(const ShapeBase& s, const Vec3s& dir, int& hint) {
  const ConvexBase& c = static_cast<const ConvexBase&>(s);
  int index = 0;
  // The scan inline: a polytope whose faces do not bound its hull (a mesh taken as its own convex
  // representation, a bare vertex list) is scanned at every support.
  const Vec3s p = c.supportClimbs() ? c.support(dir, hint, index) : c.supportBruteForce(dir, index);
  hint = index;
  return p;
}
EIGEN_ALWAYS_INLINE Vec3s supportTriangle(const ShapeBase& s, const Vec3s& dir, int&) {
  const TriangleP& t = static_cast<const TriangleP&>(s);
  const Scalar da = dir.dot(t.a), db = dir.dot(t.b), dc = dir.dot(t.c);
  if (da >= db) return da >= dc ? t.a : t.c;
  return db >= dc ? t.b : t.c;
}

/// Name of a node type, for messages.
inline const char* nodeTypeName(NODE_TYPE t) {
  static const char* names[] = {"BV_UNKNOWN", "BV_AABB",       "BV_OBB",        "BV_RSS",       "BV_kIOS",
                                "BV_OBBRSS",  "BV_KDOP16",     "BV_KDOP18",     "BV_KDOP24",    "GEOM_BOX",
                                "GEOM_SPHERE", "GEOM_CAPSULE", "GEOM_CONE",     "GEOM_CYLINDER", "GEOM_CONVEX",
                                "GEOM_PLANE", "GEOM_HALFSPACE", "GEOM_TRIANGLE", "GEOM_OCTREE", "GEOM_ELLIPSOID",
                                "HF_AABB",    "HF_OBBRSS"};
  const int i = static_cast<int>(t);
  return (i >= 0 && i < NODE_COUNT) ? names[i] : "an unknown node type";
}

/// The support function of a bounded convex shape, and the radius its core is grown by (sphere and
/// capsule radius; 0 otherwise, the swept-sphere radius not included). Unbounded shapes (planes,
/// half-spaces) and non-shapes raise std::invalid_argument.
inline SupportFunction supportFunctionOf(const ShapeBase& s, Scalar& core_radius) {
  core_radius = 0;
  switch (s.getNodeType()) {
    case GEOM_BOX:
      return &supportBox;
    case GEOM_SPHERE:
      core_radius = static_cast<const Sphere&>(s).radius;
      return &supportSphere;
    case GEOM_CAPSULE:
      core_radius = static_cast<const Capsule&>(s).radius;
      return &supportCapsule;
    case GEOM_CONE:
      return &supportCone;
    case GEOM_CYLINDER:
      return &supportCylinder;
    case GEOM_ELLIPSOID:
      return &supportEllipsoid;
    case GEOM_CONVEX:
      if (!static_cast<const ConvexBase&>(s).points || static_cast<const ConvexBase&>(s).num_points == 0)
        throw std::invalid_argument("A convex polytope without vertices has no support point.");
      return &supportConvex;
    case GEOM_TRIANGLE:
      return &supportTriangle;
    default:
      throw std::invalid_argument(std::string("No support function for shapes of type ") +
                                  nodeTypeName(s.getNodeType()) + ".");
  }
}

}  // namespace details
}  // namespace ostrel
