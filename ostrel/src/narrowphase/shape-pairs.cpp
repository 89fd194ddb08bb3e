#include "ostrel/narrowphase/shape-pairs.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "closest-points.hpp"

namespace ostrel {
namespace details {

namespace {

const Scalar kInf = std::numeric_limits<Scalar>::max();

/// Radius a shape's core is grown by (sphere and capsule radius, plus the swept sphere).
Scalar grownRadius(const ShapeBase& s) {
  Scalar r = 0;
  switch (s.getNodeType()) {
    case GEOM_SPHERE:
      r = static_cast<const Sphere&>(s).radius;
      break;
    case GEOM_CAPSULE:
      r = static_cast<const Capsule&>(s).radius;
      break;
    default:
      break;
  }
  return r + s.swept_sphere_radius;
}

/// World support point of a shape's core along a world direction.
Vec3s worldSupport(const ShapeBase& s, const Transform3s& tf, const Vec3s& dir) {
  Scalar r;
  const SupportFunction f = supportFunctionOf(s, r);
  int hint = 0;
  return tf.transform(f(s, tf.getRotation().transpose() * dir, hint));
}

/// End points of a sphere's or capsule's core segment, in the world.
void coreSegment(const ShapeBase& s, const Transform3s& tf, Vec3s& a, Vec3s& b) {
  Scalar h = 0;
  if (s.getNodeType() == GEOM_CAPSULE) h = static_cast<const Capsule&>(s).halfLength;
  const Vec3s axis = tf.getRotation().col(2) * h;
  a = tf.getTranslation() - axis;
  b = tf.getTranslation() + axis;
}

/// Sphere or capsule against sphere or capsule: the closest points of the core segments, grown into
/// balls; the normal is the gap between them. Cores that meet, the gap within rounding, leave along the
/// common normal of their axes: along it the overlap is the sum of the radii, the depth.
void roundPair(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2, const Transform3s& tf2,
               const GJKSolver&, bool, Witness& out) {
  Vec3s a0, a1, b0, b1, c1, c2;
  coreSegment(s1, tf1, a0, a1);
  coreSegment(s2, tf2, b0, b1);
  const Vec3s gap = segmentGap(a0, a1, b0, b1, c1, c2);
  const Scalar length = gap.norm();
  out.normal = length > roundoff({&a0, &a1, &b0, &b1}) ? Vec3s(gap / length) : commonNormal(a1 - a0, b1 - b0);
  const Scalar r1 = grownRadius(s1), r2 = grownRadius(s2);
  out.distance = length - r1 - r2;
  out.p1 = c1 + r1 * out.normal;
  out.p2 = c2 - r2 * out.normal;
}

/// Sphere (s1) against box (s2).
void sphereBox(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2, const Transform3s& tf2,
               const GJKSolver&, bool, Witness& out) {
  const Box& box = static_cast<const Box&>(s2);
  const Scalar r = grownRadius(s1) + box.swept_sphere_radius;
  const Matrix3s& R = tf2.getRotation();
  const Vec3s c = R.transpose() * (tf1.getTranslation() - tf2.getTranslation());
  const Vec3s& h = box.halfSide;
  const Vec3s q = c.cwiseMax(-h).cwiseMin(h);
  const Vec3s gap = c - q;
  const Scalar rs = grownRadius(s1);
  if (gap.squaredNorm() > 0) {
    // Centre outside the box: the nearest point of the box is the clamped centre.
    const Scalar g = gap.norm();
    const Vec3s n_local = -gap / g;  // from the sphere towards the box
    out.distance = g - r;
    out.normal = R * n_local;
    out.p1 = tf1.getTranslation() + rs * out.normal;
    out.p2 = tf2.transform(q) - box.swept_sphere_radius * out.normal;
    return;
  }
  // Centre inside: leave through the nearest face.
  int k = 0;
  Scalar depth = h[0] - std::abs(c[0]);
  for (int i = 1; i < 3; ++i) {
    const Scalar di = h[i] - std::abs(c[i]);
    if (di < depth) {
      depth = di;
      k = i;
    }
  }
  Vec3s e = Vec3s::Zero();
  e[k] = c[k] < 0 ? -1 : 1;  // outward normal of that face
  Vec3s face = c;
  face[k] = e[k] * h[k];
  out.normal = -(R * e);
  out.distance = -(depth + r);
  out.p1 = tf1.getTranslation() + rs * out.normal;
  out.p2 = tf2.transform(face) - box.swept_sphere_radius * out.normal;
}

/// Sphere (s1) against triangle (s2). The triangle is convex, so the signed distance is that of the centre
/// to its nearest point less the radii, overlapping or not, and the normal is the gap to that point; a
/// centre on the triangle, the gap within rounding, leaves along the triangle's normal, along which the
/// overlap is the radius.
void sphereTriangle(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2, const Transform3s& tf2,
                    const GJKSolver&, bool, Witness& out) {
  const TriangleP& t = static_cast<const TriangleP&>(s2);
  const Vec3s A = tf2.transform(t.a), B = tf2.transform(t.b), C = tf2.transform(t.c);
  const Vec3s& centre = tf1.getTranslation();
  const Vec3s plane_normal = commonNormal(B - A, C - A);
  Vec3s q;
  const Vec3s gap = pointTriangleGap(centre, A, B, C, plane_normal, q);
  const Scalar n = gap.norm();
  out.normal = n > roundoff({&A, &B, &C, &centre}) ? Vec3s(gap / n) : plane_normal;
  const Scalar r1 = grownRadius(s1), r2 = t.swept_sphere_radius;
  out.distance = n - r1 - r2;
  out.p1 = centre + r1 * out.normal;
  out.p2 = q - r2 * out.normal;
}

/// Signed distance from a point of the plane to a convex polygon (counter-clockwise corners), with the
/// nearest point of its boundary and the polygon's outward normal there: negative inside, where the nearest
/// point lies on the nearest edge's line and the normal is that edge's. Outside, the normal is the edge's
/// when the nearest point lies inside an edge, else the direction from the nearest corner (the edge's again
/// when the point is on the corner to rounding).
template <int N>
Scalar polygonDistance(const Eigen::Vector2d (&corners)[N], const Eigen::Vector2d& p, Eigen::Vector2d& nearest,
                       Eigen::Vector2d& normal) {
  Scalar inside_depth = kInf, outside = kInf, scale = p.cwiseAbs().maxCoeff();
  for (const Eigen::Vector2d& c : corners) scale = std::max(scale, c.cwiseAbs().maxCoeff());
  const Scalar rounding = 64 * std::numeric_limits<Scalar>::epsilon() * scale;
  bool inside = true;
  Eigen::Vector2d inside_point = p, outside_point = p, inside_normal(1, 0), outside_normal(1, 0);
  for (int i = 0; i < N; ++i) {
    const Eigen::Vector2d& a = corners[i];
    const Eigen::Vector2d e = corners[(i + 1) % N] - a;
    const Scalar l2 = e.squaredNorm();
    if (!(l2 > 0)) continue;
    const Eigen::Vector2d out = Eigen::Vector2d(e[1], -e[0]) / std::sqrt(l2);  // outward, counter-clockwise
    const Scalar beyond = out.dot(p - a);
    if (beyond > 0) inside = false;
    if (-beyond < inside_depth) {
      inside_depth = -beyond;
      inside_point = p - beyond * out;
      inside_normal = out;
    }
    const Scalar t = std::clamp(e.dot(p - a) / l2, Scalar(0), Scalar(1));
    const Eigen::Vector2d q = a + t * e;
    const Scalar dq = (p - q).norm();
    if (dq < outside) {
      outside = dq;
      outside_point = q;
      outside_normal = (t > 0 && t < 1) || dq <= rounding ? out : Eigen::Vector2d((p - q) / dq);
    }
  }
  nearest = inside ? inside_point : outside_point;
  normal = inside ? inside_normal : outside_normal;
  return inside ? -inside_depth : outside;
}

/// Sphere (s1) against a cylinder or a cone (s2), both solids of revolution about z: the distance from the
/// sphere's centre to the solid is that from its point (radius from the axis, height) to the solid's
/// cross-section through the axis, a rectangle or a triangle, and the normal is the section's outward
/// normal there, turned about the axis (on the axis every radial direction is as good; x is taken).
void sphereRevolved(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2, const Transform3s& tf2,
                    const GJKSolver& solver, bool compute_penetration, Witness& out) {
  if (s2.swept_sphere_radius > 0) return gjkPair(s1, tf1, s2, tf2, solver, compute_penetration, out);
  const Vec3s c = tf2.getRotation().transpose() * (tf1.getTranslation() - tf2.getTranslation());
  const Scalar rho = c.head<2>().norm();
  const Eigen::Vector2d radial = rho > 0 ? Eigen::Vector2d(c.head<2>() / rho) : Eigen::Vector2d(1, 0);
  const Eigen::Vector2d p(rho, c[2]);
  Eigen::Vector2d q, outward;
  Scalar signed_distance;
  if (s2.getNodeType() == GEOM_CYLINDER) {
    const Cylinder& cyl = static_cast<const Cylinder&>(s2);
    const Scalar r = cyl.radius, h = cyl.halfLength;
    const Eigen::Vector2d corners[4] = {{-r, -h}, {r, -h}, {r, h}, {-r, h}};
    signed_distance = polygonDistance(corners, p, q, outward);
  } else {
    const Cone& cone = static_cast<const Cone&>(s2);
    const Scalar r = cone.radius, h = cone.halfLength;
    const Eigen::Vector2d corners[3] = {{-r, -h}, {r, -h}, {0, h}};
    signed_distance = polygonDistance(corners, p, q, outward);
  }
  const Vec3s q_local(q[0] * radial[0], q[0] * radial[1], q[1]);
  // From the sphere towards the solid: against the solid's outward normal.
  const Vec3s n_local(-outward[0] * radial[0], -outward[0] * radial[1], -outward[1]);
  const Scalar rs = grownRadius(s1);
  out.normal = tf2.getRotation() * n_local;
  out.distance = signed_distance - rs;
  out.p1 = tf1.getTranslation() + rs * out.normal;
  out.p2 = tf2.transform(q_local);
}

/// A shape (s1) against a half-space (s2).
void shapeHalfspace(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2, const Transform3s& tf2,
                    const GJKSolver&, bool, Witness& out) {
  const Halfspace& hs = static_cast<const Halfspace&>(s2);
  const Vec3s n = tf2.getRotation() * hs.n;
  const Scalar d = hs.d + n.dot(tf2.getTranslation());
  const Scalar rs = grownRadius(s1);
  const Vec3s p = worldSupport(s1, tf1, -n);
  out.distance = n.dot(p) - d - rs - hs.swept_sphere_radius;
  out.normal = -n;
  out.p1 = p - rs * n;
  out.p2 = out.p1 - out.distance * n;
}

/// A shape (s1) against a plane (s2), the plane grown into a slab by its swept sphere.
void shapePlane(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2, const Transform3s& tf2,
                const GJKSolver&, bool, Witness& out) {
  const Plane& pl = static_cast<const Plane&>(s2);
  const Vec3s n = tf2.getRotation() * pl.n;
  const Scalar d = pl.d + n.dot(tf2.getTranslation());
  const Scalar rs = grownRadius(s1), rp = pl.swept_sphere_radius;
  const Vec3s lo = worldSupport(s1, tf1, -n) - rs * n, hi = worldSupport(s1, tf1, n) + rs * n;
  const Scalar bottom = n.dot(lo), top = n.dot(hi);
  if (bottom - d > rp) {
    out.distance = bottom - d - rp;
    out.normal = -n;
    out.p1 = lo;
  } else if (d - top > rp) {
    out.distance = d - top - rp;
    out.normal = n;
    out.p1 = hi;
  } else {
    const Scalar up = d + rp - bottom, down = top - (d - rp);
    if (up <= down) {
      out.distance = -up;
      out.normal = -n;
      out.p1 = lo;
    } else {
      out.distance = -down;
      out.normal = n;
      out.p1 = hi;
    }
  }
  out.p2 = out.p1 + out.distance * out.normal;
}

/// A point common to the planes n1·x = d1 and n2·x = d2 (not parallel): the closest such point to the
/// origin.
Vec3s commonPoint(const Vec3s& n1, Scalar d1, const Vec3s& n2, Scalar d2) {
  const Vec3s u = n1.cross(n2);
  return (d1 * n2 - d2 * n1).cross(u) / u.squaredNorm();
}

bool parallel(const Vec3s& n1, const Vec3s& n2) { return n1.cross(n2).squaredNorm() <= 1e-24; }

void worldPlane(const Vec3s& n_local, Scalar d_local, const Transform3s& tf, Vec3s& n, Scalar& d) {
  n = tf.getRotation() * n_local;
  d = d_local + n.dot(tf.getTranslation());
}

/// Two half-spaces: apart only when their normals are opposite and their boundaries leave a gap; any two
/// others overlap without bound (the reported depth is the largest double).
void halfspaceHalfspace(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2, const Transform3s& tf2,
                        const GJKSolver&, bool, Witness& out) {
  const Halfspace& h1 = static_cast<const Halfspace&>(s1);
  const Halfspace& h2 = static_cast<const Halfspace&>(s2);
  Vec3s n1, n2;
  Scalar d1, d2;
  worldPlane(h1.n, h1.d + h1.swept_sphere_radius, tf1, n1, d1);
  worldPlane(h2.n, h2.d + h2.swept_sphere_radius, tf2, n2, d2);
  if (parallel(n1, n2) && n1.dot(n2) < 0) {
    // n1·x ≤ d1 and n1·x ≥ −d2.
    out.distance = -d2 - d1;
    out.normal = n1;
    out.p1 = d1 * n1;
    out.p2 = -d2 * n1;
    return;
  }
  out.distance = -kInf;
  out.normal = parallel(n1, n2) ? Vec3s(-n1) : Vec3s((n2 - n1).normalized());
  out.p1 = out.p2 = parallel(n1, n2) ? Vec3s(std::min(d1, d2) * n1) : commonPoint(n1, d1, n2, d2);
}

/// A plane (s1) against a half-space (s2).
void planeHalfspace(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2, const Transform3s& tf2,
                    const GJKSolver&, bool, Witness& out) {
  const Plane& p = static_cast<const Plane&>(s1);
  const Halfspace& h = static_cast<const Halfspace&>(s2);
  Vec3s n1, n2;
  Scalar d1, d2;
  worldPlane(p.n, p.d, tf1, n1, d1);
  worldPlane(h.n, h.d + h.swept_sphere_radius + p.swept_sphere_radius, tf2, n2, d2);
  if (!parallel(n1, n2)) {
    out.distance = -kInf;
    out.normal = -n2;
    out.p1 = out.p2 = commonPoint(n1, d1, n2, d2);
    return;
  }
  const Scalar d = n1.dot(n2) > 0 ? d1 : -d1;  // the plane as n2·x = d
  out.distance = d - d2;
  out.normal = -n2;
  out.p1 = d * n2;
  out.p2 = d2 * n2;
}

void planePlane(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2, const Transform3s& tf2,
                const GJKSolver&, bool, Witness& out) {
  const Plane& a = static_cast<const Plane&>(s1);
  const Plane& b = static_cast<const Plane&>(s2);
  Vec3s n1, n2;
  Scalar d1, d2;
  worldPlane(a.n, a.d, tf1, n1, d1);
  worldPlane(b.n, b.d, tf2, n2, d2);
  if (!parallel(n1, n2)) {
    out.distance = -kInf;
    out.normal = n2;
    out.p1 = out.p2 = commonPoint(n1, d1, n2, d2);
    return;
  }
  const Scalar e2 = n1.dot(n2) > 0 ? d2 : -d2;  // the second plane as n1·x = e2
  const Scalar gap = std::abs(e2 - d1) - a.swept_sphere_radius - b.swept_sphere_radius;
  out.normal = e2 >= d1 ? n1 : Vec3s(-n1);
  out.distance = gap;
  out.p1 = d1 * n1 + a.swept_sphere_radius * out.normal;
  out.p2 = out.p1 + gap * out.normal;
}

template <ShapePairFunction F>
void swapped(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2, const Transform3s& tf2,
             const GJKSolver& solver, bool compute_penetration, Witness& out) {
  F(s2, tf2, s1, tf1, solver, compute_penetration, out);
  flip(out);
}

bool isShapeType(int t) { return t >= GEOM_BOX && t <= GEOM_ELLIPSOID && t != GEOM_OCTREE; }
bool isUnbounded(int t) { return t == GEOM_PLANE || t == GEOM_HALFSPACE; }

struct PairTable {
  ShapePairFunction f[NODE_COUNT][NODE_COUNT];
  PairTable() {
    for (auto& row : f)
      for (auto& x : row) x = nullptr;
    for (int a = 0; a < NODE_COUNT; ++a) {
      if (!isShapeType(a)) continue;
      for (int b = 0; b < NODE_COUNT; ++b) {
        if (!isShapeType(b)) continue;
        if (!isUnbounded(a) && !isUnbounded(b)) f[a][b] = &gjkPair;
        if (!isUnbounded(a) && b == GEOM_HALFSPACE) f[a][b] = &shapeHalfspace;
        if (a == GEOM_HALFSPACE && !isUnbounded(b)) f[a][b] = &swapped<shapeHalfspace>;
        if (!isUnbounded(a) && b == GEOM_PLANE) f[a][b] = &shapePlane;
        if (a == GEOM_PLANE && !isUnbounded(b)) f[a][b] = &swapped<shapePlane>;
      }
    }
    f[GEOM_HALFSPACE][GEOM_HALFSPACE] = &halfspaceHalfspace;
    f[GEOM_PLANE][GEOM_PLANE] = &planePlane;
    f[GEOM_PLANE][GEOM_HALFSPACE] = &planeHalfspace;
    f[GEOM_HALFSPACE][GEOM_PLANE] = &swapped<planeHalfspace>;
    for (int a : {GEOM_SPHERE, GEOM_CAPSULE})
      for (int b : {GEOM_SPHERE, GEOM_CAPSULE}) f[a][b] = &roundPair;
    f[GEOM_SPHERE][GEOM_BOX] = &sphereBox;
    for (int b : {GEOM_CYLINDER, GEOM_CONE}) {
      f[GEOM_SPHERE][b] = &sphereRevolved;
      f[b][GEOM_SPHERE] = &swapped<sphereRevolved>;
    }
    f[GEOM_BOX][GEOM_SPHERE] = &swapped<sphereBox>;
    f[GEOM_BOX][GEOM_BOX] = &boxBox;
    f[GEOM_SPHERE][GEOM_TRIANGLE] = &sphereTriangle;
    f[GEOM_TRIANGLE][GEOM_SPHERE] = &swapped<sphereTriangle>;
    f[GEOM_TRIANGLE][GEOM_TRIANGLE] = &triangleTriangle;
  }
};

}  // namespace

void sphereSphere(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2, const Transform3s& tf2,
                  const GJKSolver& solver, bool compute_penetration, Witness& out) {
  roundPair(s1, tf1, s2, tf2, solver, compute_penetration, out);
}

void gjkPair(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2, const Transform3s& tf2,
             const GJKSolver& solver, bool compute_penetration, Witness& out) {
  out.distance = solver.shapeDistance(s1, tf1, s2, tf2, compute_penetration, out.p1, out.p2, out.normal);
}

ShapePairFunction shapePairFunction(NODE_TYPE t1, NODE_TYPE t2) {
  static const PairTable table;
  if (t1 < 0 || t1 >= NODE_COUNT || t2 < 0 || t2 >= NODE_COUNT) return nullptr;
  return table.f[t1][t2];
}

void shapePair(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2, const Transform3s& tf2,
               const GJKSolver& solver, bool compute_penetration, Witness& out) {
  const ShapePairFunction f = shapePairFunction(s1.getNodeType(), s2.getNodeType());
  if (!f)
    throw std::invalid_argument(std::string("No collision or distance routine for the pair (") +
                                nodeTypeName(s1.getNodeType()) + ", " + nodeTypeName(s2.getNodeType()) + ").");
  f(s1, tf1, s2, tf2, solver, compute_penetration, out);
}

}  // namespace details
}  // namespace ostrel
