#include "ostrel/narrowphase/shape-pairs.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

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

/// Closest points c1 on [p0, p1] and c2 on [q0, q1].
void segmentSegment(const Vec3s& p0, const Vec3s& p1, const Vec3s& q0, const Vec3s& q1, Vec3s& c1, Vec3s& c2) {
  const Vec3s d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
  const Scalar a = d1.squaredNorm(), e = d2.squaredNorm(), f = d2.dot(r);
  Scalar s = 0, t = 0;
  if (a <= 0 && e <= 0) {
    s = t = 0;
  } else if (a <= 0) {
    t = std::clamp(f / e, Scalar(0), Scalar(1));
  } else {
    const Scalar c = d1.dot(r);
    if (e <= 0) {
      s = std::clamp(-c / a, Scalar(0), Scalar(1));
    } else {
      const Scalar b = d1.dot(d2), denom = a * e - b * b;
      s = denom > 0 ? std::clamp((b * f - c * e) / denom, Scalar(0), Scalar(1)) : Scalar(0);
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, Scalar(0), Scalar(1));
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, Scalar(0), Scalar(1));
      }
    }
  }
  c1 = p0 + d1 * s;
  c2 = q0 + d2 * t;
}

/// Two balls of radii r1, r2 about c1 and c2; `fallback` is the normal used when the centres coincide.
void balls(const Vec3s& c1, Scalar r1, const Vec3s& c2, Scalar r2, const Vec3s& fallback, Witness& out) {
  const Vec3s d = c2 - c1;
  const Scalar n = d.norm();
  out.normal = n > 0 ? Vec3s(d / n) : fallback;
  out.distance = n - r1 - r2;
  out.p1 = c1 + r1 * out.normal;
  out.p2 = c2 - r2 * out.normal;
}

/// End points of a sphere's or capsule's core segment, in the world.
void coreSegment(const ShapeBase& s, const Transform3s& tf, Vec3s& a, Vec3s& b) {
  Scalar h = 0;
  if (s.getNodeType() == GEOM_CAPSULE) h = static_cast<const Capsule&>(s).halfLength;
  const Vec3s axis = tf.getRotation().col(2) * h;
  a = tf.getTranslation() - axis;
  b = tf.getTranslation() + axis;
}

/// Sphere or capsule against sphere or capsule: closest points of the core segments, then two balls.
void roundPair(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2, const Transform3s& tf2,
               const GJKSolver&, bool, Witness& out) {
  Vec3s a0, a1, b0, b1, c1, c2;
  coreSegment(s1, tf1, a0, a1);
  coreSegment(s2, tf2, b0, b1);
  segmentSegment(a0, a1, b0, b1, c1, c2);
  Vec3s fallback = (a1 - a0).cross(b1 - b0);
  if (fallback.squaredNorm() > 0)
    fallback.normalize();
  else if ((a1 - a0).squaredNorm() > 0)
    fallback = (a1 - a0).unitOrthogonal();
  else if ((b1 - b0).squaredNorm() > 0)
    fallback = (b1 - b0).unitOrthogonal();
  else
    fallback = Vec3s(0, 0, 1);
  balls(c1, grownRadius(s1), c2, grownRadius(s2), fallback, out);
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

/// The point of the triangle (a, b, c) nearest to p, found by the Voronoi region of its features that holds p.
Vec3s closestOnTriangle(const Vec3s& p, const Vec3s& a, const Vec3s& b, const Vec3s& c) {
  const Vec3s ab = b - a, ac = c - a, ap = p - a;
  const Scalar d1 = ab.dot(ap), d2 = ac.dot(ap);
  if (d1 <= 0 && d2 <= 0) return a;
  const Vec3s bp = p - b;
  const Scalar d3 = ab.dot(bp), d4 = ac.dot(bp);
  if (d3 >= 0 && d4 <= d3) return b;
  const Scalar vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  const Vec3s cp = p - c;
  const Scalar d5 = ab.dot(cp), d6 = ac.dot(cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const Scalar vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  const Scalar va = d3 * d6 - d5 * d4;
  if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  const Scalar sum = va + vb + vc;
  if (!(std::abs(sum) > 0)) return a;  // a degenerate triangle whose regions all failed: one of its points
  return a + ab * (vb / sum) + ac * (vc / sum);
}

/// Sphere (s1) against triangle (s2). The triangle is convex, so the signed distance is that of the centre
/// to its nearest point less the radii, overlapping or not; a centre on the triangle leaves along its normal.
void sphereTriangle(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2, const Transform3s& tf2,
                    const GJKSolver&, bool, Witness& out) {
  const TriangleP& t = static_cast<const TriangleP&>(s2);
  const Vec3s A = tf2.transform(t.a), B = tf2.transform(t.b), C = tf2.transform(t.c);
  const Vec3s& centre = tf1.getTranslation();
  const Vec3s q = closestOnTriangle(centre, A, B, C);
  const Vec3s d = q - centre;
  const Scalar n = d.norm();
  if (n > 0) {
    out.normal = d / n;
  } else {
    out.normal = (B - A).cross(C - A);
    if (out.normal.squaredNorm() > 0)
      out.normal.normalize();
    else if ((B - A).squaredNorm() > 0)
      out.normal = (B - A).unitOrthogonal();
    else if ((C - A).squaredNorm() > 0)
      out.normal = (C - A).unitOrthogonal();
    else
      out.normal = Vec3s(0, 0, 1);
  }
  const Scalar r1 = grownRadius(s1), r2 = t.swept_sphere_radius;
  out.distance = n - r1 - r2;
  out.p1 = centre + r1 * out.normal;
  out.p2 = q - r2 * out.normal;
}

/// Signed distance from a point of the plane to a convex polygon (counter-clockwise corners), with the
/// nearest point of its boundary: negative inside, where the nearest point lies on the nearest edge's line.
template <int N>
Scalar polygonDistance(const Eigen::Vector2d (&corners)[N], const Eigen::Vector2d& p, Eigen::Vector2d& nearest) {
  Scalar inside_depth = kInf, outside = kInf;
  bool inside = true;
  Eigen::Vector2d inside_point = p, outside_point = p;
  for (int i = 0; i < N; ++i) {
    const Eigen::Vector2d& a = corners[i];
    const Eigen::Vector2d e = corners[(i + 1) % N] - a;
    const Scalar l2 = e.squaredNorm();
    if (!(l2 > 0)) continue;
    const Eigen::Vector2d out(e[1], -e[0]);  // outward for counter-clockwise corners
    const Scalar beyond = out.dot(p - a) / std::sqrt(l2);
    if (beyond > 0) inside = false;
    if (-beyond < inside_depth) {
      inside_depth = -beyond;
      inside_point = p - beyond * out / std::sqrt(l2);
    }
    const Scalar t = std::clamp(e.dot(p - a) / l2, Scalar(0), Scalar(1));
    const Eigen::Vector2d q = a + t * e;
    const Scalar dq = (p - q).norm();
    if (dq < outside) {
      outside = dq;
      outside_point = q;
    }
  }
  nearest = inside ? inside_point : outside_point;
  return inside ? -inside_depth : outside;
}

/// Sphere (s1) against a cylinder or a cone (s2), both solids of revolution about z: the distance from the
/// sphere's centre to the solid is that from its point (radius from the axis, height) to the solid's
/// cross-section through the axis, a rectangle or a triangle.
void sphereRevolved(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2, const Transform3s& tf2,
                    const GJKSolver& solver, bool compute_penetration, Witness& out) {
  if (s2.swept_sphere_radius > 0) return gjkPair(s1, tf1, s2, tf2, solver, compute_penetration, out);
  const Vec3s c = tf2.getRotation().transpose() * (tf1.getTranslation() - tf2.getTranslation());
  const Scalar rho = c.head<2>().norm();
  // On the axis every radial direction is as good; x is taken.
  const Eigen::Vector2d radial = rho > 0 ? Eigen::Vector2d(c.head<2>() / rho) : Eigen::Vector2d(1, 0);
  const Eigen::Vector2d p(rho, c[2]);
  Eigen::Vector2d q;
  Scalar signed_distance;
  if (s2.getNodeType() == GEOM_CYLINDER) {
    const Cylinder& cyl = static_cast<const Cylinder&>(s2);
    const Scalar r = cyl.radius, h = cyl.halfLength;
    const Eigen::Vector2d corners[4] = {{-r, -h}, {r, -h}, {r, h}, {-r, h}};
    signed_distance = polygonDistance(corners, p, q);
  } else {
    const Cone& cone = static_cast<const Cone&>(s2);
    const Scalar r = cone.radius, h = cone.halfLength;
    const Eigen::Vector2d corners[3] = {{-r, -h}, {r, -h}, {0, h}};
    signed_distance = polygonDistance(corners, p, q);
  }
  const Vec3s q_local(q[0] * radial[0], q[0] * radial[1], q[1]);
  Vec3s n_local = q_local - c;  // from the centre towards the nearest surface point
  const Scalar gap = n_local.norm();
  if (signed_distance < 0) n_local = -n_local;  // inside: the surface is left through, not reached
  if (gap > 0) {
    n_local /= gap;
  } else {
    // The centre on the side: the sphere leaves along the outward normal there.
    n_local = -Vec3s(radial[0], radial[1], 0);
  }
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
  std::swap(out.p1, out.p2);
  out.normal = -out.normal;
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

namespace {

/// The best separating axis found so far. An edge axis must beat it by more than rounding to be chosen
/// (faces give steadier contacts): its separation num / n must exceed `threshold`, compared as
/// num·|num| > threshold·|threshold|·n² (x·|x| keeps the order), so that no root is taken until an edge axis
/// wins.
struct AxisSearch {
  Scalar best = -kInf;
  int kind = 0;
  Scalar sign = 1, norm = 1;
  Scalar threshold = 0, threshold2 = 0;  // threshold2 = threshold·|threshold|

  void setThreshold() {
    threshold = best + 1e-9 * (1 + std::abs(best));
    threshold2 = threshold * std::abs(threshold);
  }
};

/// The axis edge i of box 1 × edge j of box 2, with the classic closed forms in R's entries (indices known
/// at compile time, so the whole test unrolls). Returns true once the boxes are proved apart.
template <int i, int j>
inline bool edgeAxis(const Matrix3s& R, const Matrix3s& absR, const Vec3s& t, const Vec3s& a, const Vec3s& b,
                     AxisSearch& search) {
  constexpr int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
  const Scalar n2 = 1 - R(i, j) * R(i, j);
  if (n2 < 1e-12) return false;  // parallel edges: covered by the face axes
  const Scalar tl = t[i2] * R(i1, j) - t[i1] * R(i2, j);
  const Scalar ra = a[i1] * absR(i2, j) + a[i2] * absR(i1, j);
  const Scalar rb = b[j1] * absR(i, j2) + b[j2] * absR(i, j1);
  const Scalar num = std::abs(tl) - ra - rb;
  const bool better = num * std::abs(num) > search.threshold2 * n2;
  if (!better) return false;
  const Scalar n = std::sqrt(n2);
  search.best = num / n;
  search.kind = 6 + 3 * i + j;
  search.sign = tl < 0 ? -1 : 1;
  search.norm = n;
  search.setThreshold();
  return search.best > 0;
}

/// The separating-axis test in the frame of box 1: R, t place box 2; a, b the half sides. Returns a
/// separation along one of the fifteen axes, oriented from box 1 towards box 2: when the boxes overlap,
/// the largest one (minus the depth); when they are apart, a positive one (a lower bound of their
/// distance): the largest face separation when a face axis separates them, else the first separating
/// edge axis. `kind` is 0-2 for a face of box 1, 3-5 for a face of box 2, 6 + 3i + j for the cross
/// product of edge i of box 1 and edge j of box 2.
Scalar separatingAxes(const Matrix3s& R, const Vec3s& t, const Vec3s& a, const Vec3s& b, Vec3s& axis, int& kind) {
  // The small term keeps near-parallel edges from giving spurious axes through rounding.
  const Matrix3s absR = R.cwiseAbs().array() + 1e-12;
  AxisSearch search;
  for (int i = 0; i < 3; ++i) {
    const Scalar s = std::abs(t[i]) - (a[i] + absR(i, 0) * b[0] + absR(i, 1) * b[1] + absR(i, 2) * b[2]);
    if (s > search.best) {
      search.best = s;
      search.kind = i;
      search.sign = t[i] < 0 ? -1 : 1;
    }
  }
  for (int j = 0; j < 3; ++j) {
    const Scalar tj = R(0, j) * t[0] + R(1, j) * t[1] + R(2, j) * t[2];
    const Scalar s = std::abs(tj) - (absR(0, j) * a[0] + absR(1, j) * a[1] + absR(2, j) * a[2] + b[j]);
    if (s > search.best) {
      search.best = s;
      search.kind = 3 + j;
      search.sign = tj < 0 ? -1 : 1;
    }
  }
  if (search.best <= 0) {
    search.setThreshold();
    (void)(edgeAxis<0, 0>(R, absR, t, a, b, search) || edgeAxis<0, 1>(R, absR, t, a, b, search) ||
           edgeAxis<0, 2>(R, absR, t, a, b, search) || edgeAxis<1, 0>(R, absR, t, a, b, search) ||
           edgeAxis<1, 1>(R, absR, t, a, b, search) || edgeAxis<1, 2>(R, absR, t, a, b, search) ||
           edgeAxis<2, 0>(R, absR, t, a, b, search) || edgeAxis<2, 1>(R, absR, t, a, b, search) ||
           edgeAxis<2, 2>(R, absR, t, a, b, search));
  }
  kind = search.kind;
  if (kind < 3) {
    axis = Vec3s::Unit(kind) * search.sign;
  } else if (kind < 6) {
    axis = R.col(kind - 3) * search.sign;
  } else {
    const int i = (kind - 6) / 3, j = (kind - 6) % 3;
    axis = Vec3s::Unit(i).cross(R.col(j)) * (search.sign / search.norm);
  }
  return search.best;
}

Vec3s boxSupport(const Vec3s& h, const Vec3s& dir) {
  return Vec3s(dir[0] < 0 ? -h[0] : h[0], dir[1] < 0 ? -h[1] : h[1], dir[2] < 0 ? -h[2] : h[2]);
}

}  // namespace

// Apart, the separation returned is the largest face separation when a face axis separates the boxes, else
// that of the first separating edge axis: a lower bound of their distance, found without measuring the
// remaining axes.
Scalar boxBoxSeparation(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2, const Transform3s& tf2,
                        Witness& out) {
  const Box& b1 = static_cast<const Box&>(s1);
  const Box& b2 = static_cast<const Box&>(s2);
  const Matrix3s& R1 = tf1.getRotation();
  const Matrix3s R = R1.transpose() * tf2.getRotation();
  const Vec3s t = R1.transpose() * (tf2.getTranslation() - tf1.getTranslation());
  Vec3s n;
  int kind;
  const Scalar separation = separatingAxes(R, t, b1.halfSide, b2.halfSide, n, kind);
  if (separation > 0) return separation;
  const Scalar depth = -separation;
  // Deepest point of box 1 in its frame, n pointing from box 1 towards box 2; box 2's is depth·n behind.
  Vec3s p1;
  if (kind < 3) {
    // n = ±e_kind, so Rᵀn is a row of R.
    p1 = R * boxSupport(b2.halfSide, -n[kind] * R.row(kind).transpose()) + t + depth * n;
  } else if (kind < 6) {
    p1 = boxSupport(b1.halfSide, n);
  } else {
    const int i = (kind - 6) / 3, j = (kind - 6) % 3;
    Vec3s a0 = boxSupport(b1.halfSide, n), a1 = a0;
    a0[i] = -b1.halfSide[i];
    a1[i] = b1.halfSide[i];
    Vec3s q0 = boxSupport(b2.halfSide, -(R.transpose() * n));
    q0[j] = -b2.halfSide[j];
    const Vec3s e0 = R * q0 + t, e1 = e0 + (2 * b2.halfSide[j]) * R.col(j);
    Vec3s c1, c2;
    segmentSegment(a0, a1, e0, e1, c1, c2);
    p1 = (c1 + c2) / 2 + depth / 2 * n;
  }
  out.distance = -depth;
  out.normal = R1 * n;
  out.p1 = tf1.transform(p1);
  out.p2 = out.p1 - depth * out.normal;
  return separation;
}

void boxBox(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2, const Transform3s& tf2,
            const GJKSolver& solver, bool compute_penetration, Witness& out) {
  // Grown boxes have rounded edges, beyond the separating axes: GJK handles them. Apart, the exact
  // distance and nearest points come from GJK too.
  if (s1.swept_sphere_radius > 0 || s2.swept_sphere_radius > 0 || boxBoxSeparation(s1, tf1, s2, tf2, out) > 0)
    gjkPair(s1, tf1, s2, tf2, solver, compute_penetration, out);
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
