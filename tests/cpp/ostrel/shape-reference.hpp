#pragma once
// Support points and point distances of every primitive shape, written from the shapes' definitions
// (closed forms; the ellipsoid by a bracketed 1-D root search), for the contact references. Nothing here
// calls the library's own support or distance code: the references must not share its faults.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "ostrel/math/transform.hpp"
#include "ostrel/shape/geometric-shapes.hpp"

namespace ostrel_test {

using ostrel::Matrix3s;
using ostrel::Scalar;
using ostrel::ShapeBase;
using ostrel::Transform3s;
using ostrel::Vec3s;

constexpr Scalar kInfinity = std::numeric_limits<Scalar>::infinity();

/// Whether the shape is unbounded (its support exists only along its normal).
inline bool isUnbounded(const ShapeBase& s) {
  return s.getNodeType() == ostrel::GEOM_HALFSPACE || s.getNodeType() == ostrel::GEOM_PLANE;
}

/// The point of the segment [a, b] nearest to p.
inline Vec3s closestOnSegment(const Vec3s& p, const Vec3s& a, const Vec3s& b) {
  const Vec3s ab = b - a;
  const Scalar l2 = ab.squaredNorm();
  if (!(l2 > 0)) return a;
  return a + std::clamp(ab.dot(p - a) / l2, Scalar(0), Scalar(1)) * ab;
}

/// The point of the triangle (a, b, c) nearest to p, found in the triangle's own plane frame: the x axis
/// along its longest side, the y axis towards the opposite corner, the origin at p's foot on the longest
/// side's line. A slender triangle's plane is known poorly, and the frame's y axis with it; measured
/// from that foot, p's coordinates carry this error only over p's distance from the line (about the
/// triangle's height when p is near it), not over the triangle's length. The point found is a point of
/// the triangle to rounding. A degenerate triangle is its longest side.
inline Vec3s closestOnTriangle(const Vec3s& p, const Vec3s& a, const Vec3s& b, const Vec3s& c) {
  const Vec3s corners[3] = {a, b, c};
  int k = 0;
  for (int i = 1; i < 3; ++i)
    if ((corners[(i + 1) % 3] - corners[i]).squaredNorm() > (corners[(k + 1) % 3] - corners[k]).squaredNorm()) k = i;
  const Vec3s &o = corners[k], &q1 = corners[(k + 1) % 3], &q2 = corners[(k + 2) % 3];
  const Scalar length = (q1 - o).norm();
  if (!(length > 0)) return o;
  const Vec3s ex = (q1 - o) / length;
  const Scalar u = (q2 - o).dot(ex);
  const Vec3s across = q2 - o - u * ex;
  const Scalar h = across.norm();
  if (!(h > 0)) return closestOnSegment(p, o, q1);
  const Vec3s ey = across / h;
  const Scalar foot = (p - o).dot(ex);
  const Vec3s origin = o + foot * ex;
  using V2 = Eigen::Vector2d;
  const V2 P(0, (p - origin).dot(ey)), A(-foot, 0), B(length - foot, 0), C(u - foot, h);
  auto cross = [](const V2& e, const V2& f) { return e[0] * f[1] - e[1] * f[0]; };
  V2 best = P;
  if (!(P[1] >= 0 && cross(C - B, P - B) >= 0 && cross(A - C, P - C) >= 0)) {
    auto onSide = [&](const V2& s, const V2& e) {
      const Scalar t = std::clamp((e - s).dot(P - s) / (e - s).squaredNorm(), Scalar(0), Scalar(1));
      return V2(s + t * (e - s));
    };
    best = onSide(A, B);
    for (const V2& q : {onSide(B, C), onSide(C, A)})
      if ((q - P).squaredNorm() < (best - P).squaredNorm()) best = q;
  }
  return origin + best[0] * ex + best[1] * ey;
}

/// A rotation that turns the unit vector a onto the unit vector b, exact to rounding for any pair (frames
/// built on each; the quaternion between two vectors loses digits when they are nearly opposite).
inline Matrix3s turnOnto(const Vec3s& a, const Vec3s& b) {
  auto frame = [](const Vec3s& v) {
    Matrix3s F;
    F.col(0) = v;
    F.col(1) = v.unitOrthogonal();
    F.col(2) = v.cross(F.col(1));
    return F;
  };
  return frame(b) * frame(a).transpose();
}

/// The regular icosahedron on the unit sphere: its 12 corners and its 20 faces, counter-clockwise seen
/// from outside.
struct Icosahedron {
  std::vector<Vec3s> corners;
  std::vector<std::array<int, 3>> faces;

  Icosahedron() {
    const Scalar g = 0.5 * (1 + std::sqrt(5.0));
    for (Scalar s1 : {-1.0, 1.0})
      for (Scalar s2 : {-g, g}) {
        corners.emplace_back(0, s1, s2);
        corners.emplace_back(s1, s2, 0);
        corners.emplace_back(s2, 0, s1);
      }
    for (Vec3s& v : corners) v.normalize();
    const Scalar side = 2 / std::sqrt(g * g + 1);
    auto adjacent = [&](int i, int j) { return std::abs((corners[i] - corners[j]).norm() - side) < 1e-9; };
    for (int i = 0; i < 12; ++i)
      for (int j = i + 1; j < 12; ++j)
        for (int k = j + 1; k < 12; ++k)
          if (adjacent(i, j) && adjacent(j, k) && adjacent(i, k)) {
            const bool outward = (corners[j] - corners[i]).cross(corners[k] - corners[i]).dot(corners[i]) > 0;
            faces.push_back(outward ? std::array<int, 3>{i, j, k} : std::array<int, 3>{i, k, j});
          }
  }
};

namespace shape_reference {

/// Signed distance from p to a convex polygon of the plane (corners counter-clockwise), negative inside:
/// outside, the distance to its nearest side; inside, minus the distance to the nearest side's line.
template <int N>
Scalar polygonSignedDistance(const Eigen::Vector2d (&corners)[N], const Eigen::Vector2d& p) {
  Scalar outside = kInfinity, inside = -kInfinity;
  bool is_inside = true;
  for (int i = 0; i < N; ++i) {
    const Eigen::Vector2d a = corners[i], e = corners[(i + 1) % N] - a;
    const Eigen::Vector2d out = Eigen::Vector2d(e[1], -e[0]).normalized();
    const Scalar beyond = out.dot(p - a);
    if (beyond > 0) is_inside = false;
    inside = std::max(inside, beyond);
    const Scalar t = std::clamp(e.dot(p - a) / e.squaredNorm(), Scalar(0), Scalar(1));
    outside = std::min(outside, (p - a - t * e).norm());
  }
  return is_inside ? inside : outside;
}

/// Signed distance from p to the ellipsoid with semi-axes e. The nearest point x of the surface has
/// x_i = e_i² p_i / (t + e_i²) for the root t of G(t) = Σ (e_i p_i / (t + e_i²))² − 1, which decreases on
/// t > −min e_i²: t > 0 outside, t in (−min e_i², 0] inside. Bisection brackets the root to the last bit.
/// Inside with p on the plane of the shortest axis the pole of G vanishes; when G stays negative there the
/// nearest point leaves the plane (t = −min e_i²).
inline Scalar ellipsoidSignedDistance(const Vec3s& e, const Vec3s& p_signed) {
  const Vec3s p = p_signed.cwiseAbs();
  const Scalar inside_value = p.cwiseQuotient(e).squaredNorm() - 1;
  auto nearestFor = [&](Scalar t) {
    Vec3s x;
    for (int i = 0; i < 3; ++i) x[i] = p[i] > 0 ? e[i] * e[i] * p[i] / (t + e[i] * e[i]) : 0;
    return x;
  };
  auto G = [&](Scalar t) { return nearestFor(t).cwiseQuotient(e).squaredNorm() - 1; };
  auto bisect = [&](Scalar lo, Scalar hi) {  // G(lo) >= 0 >= G(hi)
    for (int k = 0; k < 200; ++k) {
      const Scalar mid = 0.5 * (lo + hi);
      if (!(mid > lo && mid < hi)) break;
      (G(mid) > 0 ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
  };
  if (inside_value > 0) {
    const Scalar t = bisect(0, e.cwiseProduct(p).norm());
    return (nearestFor(t) - p).norm();
  }
  int k = 0;
  for (int i = 1; i < 3; ++i)
    if (e[i] < e[k]) k = i;
  const Scalar pole = -e[k] * e[k];
  bool has_pole = false;
  for (int i = 0; i < 3; ++i) has_pole |= e[i] == e[k] && p[i] > 0;
  if (has_pole) {
    const Scalar t = bisect(pole, 0);
    return -(nearestFor(t) - p).norm();
  }
  // p lies on the plane(s) of the shortest axis and G has no pole there: when G(pole) <= 0 the nearest
  // point leaves that plane (t = pole), else the root lies in (pole, 0].
  Vec3s x = Vec3s::Zero();
  Scalar rest = 1;
  for (int i = 0; i < 3; ++i)
    if (e[i] != e[k]) {
      x[i] = e[i] * e[i] * p[i] / (e[i] * e[i] - e[k] * e[k]);
      rest -= (x[i] / e[i]) * (x[i] / e[i]);
    }
  if (rest >= 0) {
    x[k] = e[k] * std::sqrt(rest);
    return -(x - p).norm();
  }
  return -(nearestFor(bisect(pole, 0)) - p).norm();
}

}  // namespace shape_reference

/// Support point of the bare shape (no swept sphere) in its own frame: a point x of the shape with the
/// largest v·x. Unbounded shapes have one only along their normal (std::domain_error otherwise).
inline Vec3s localSupport(const ShapeBase& s, const Vec3s& v) {
  using namespace ostrel;
  auto sign = [](Scalar x) { return x < 0 ? Scalar(-1) : Scalar(1); };
  const Scalar vn = v.norm();
  const Vec3s u = vn > 0 ? Vec3s(v / vn) : Vec3s::UnitX();
  switch (s.getNodeType()) {
    case GEOM_SPHERE:
      return static_cast<const Sphere&>(s).radius * u;
    case GEOM_BOX: {
      const Vec3s& h = static_cast<const Box&>(s).halfSide;
      return Vec3s(sign(v[0]) * h[0], sign(v[1]) * h[1], sign(v[2]) * h[2]);
    }
    case GEOM_CAPSULE: {
      const Capsule& c = static_cast<const Capsule&>(s);
      return Vec3s(0, 0, sign(v[2]) * c.halfLength) + c.radius * u;
    }
    case GEOM_CYLINDER: {
      const Cylinder& c = static_cast<const Cylinder&>(s);
      const Scalar rho = v.head<2>().norm();
      const Scalar x = rho > 0 ? c.radius * v[0] / rho : 0, y = rho > 0 ? c.radius * v[1] / rho : 0;
      return Vec3s(x, y, sign(v[2]) * c.halfLength);
    }
    case GEOM_CONE: {
      const Cone& c = static_cast<const Cone&>(s);
      const Scalar rho = v.head<2>().norm();
      const Vec3s apex(0, 0, c.halfLength);
      const Vec3s rim(rho > 0 ? c.radius * v[0] / rho : c.radius, rho > 0 ? c.radius * v[1] / rho : 0,
                      -c.halfLength);
      return v.dot(apex) >= v.dot(rim) ? apex : rim;
    }
    case GEOM_ELLIPSOID: {
      const Vec3s& e = static_cast<const Ellipsoid&>(s).radii;
      const Vec3s w = e.cwiseProduct(e).cwiseProduct(v);
      const Scalar n = e.cwiseProduct(v).norm();
      return n > 0 ? Vec3s(w / n) : Vec3s(e[0], 0, 0);
    }
    case GEOM_CONVEX: {
      const ConvexBase& c = static_cast<const ConvexBase&>(s);
      Vec3s best = (*c.points)[0];
      for (unsigned int i = 1; i < c.num_points; ++i)
        if (v.dot((*c.points)[i]) > v.dot(best)) best = (*c.points)[i];
      return best;
    }
    case GEOM_TRIANGLE: {
      const TriangleP& t = static_cast<const TriangleP&>(s);
      Vec3s best = t.a;
      for (const Vec3s& q : {t.b, t.c})
        if (v.dot(q) > v.dot(best)) best = q;
      return best;
    }
    case GEOM_HALFSPACE:
    case GEOM_PLANE: {
      const bool half = s.getNodeType() == GEOM_HALFSPACE;
      const Vec3s& n = half ? static_cast<const Halfspace&>(s).n : static_cast<const Plane&>(s).n;
      const Scalar d = half ? static_cast<const Halfspace&>(s).d : static_cast<const Plane&>(s).d;
      const Scalar along = u.dot(n);
      if ((u - along * n).norm() <= 1e-12 && (along > 0 || !half)) return d * n;
      throw std::domain_error("an unbounded shape has no support point in that direction");
    }
    default:
      throw std::invalid_argument("no reference support for node type " + std::to_string(s.getNodeType()));
  }
}

/// Signed distance from p (the shape's frame) to the bare shape: negative inside. Flat shapes (triangle,
/// plane) have no inside: the distance is then unsigned.
inline Scalar localSignedDistance(const ShapeBase& s, const Vec3s& p) {
  using namespace ostrel;
  using Corner = Eigen::Vector2d;
  switch (s.getNodeType()) {
    case GEOM_SPHERE:
      return p.norm() - static_cast<const Sphere&>(s).radius;
    case GEOM_BOX: {
      const Vec3s q = p.cwiseAbs() - static_cast<const Box&>(s).halfSide;
      return q.cwiseMax(0).norm() + std::min(q.maxCoeff(), Scalar(0));
    }
    case GEOM_CAPSULE: {
      const Capsule& c = static_cast<const Capsule&>(s);
      const Vec3s axis(0, 0, c.halfLength);
      return (p - closestOnSegment(p, -axis, axis)).norm() - c.radius;
    }
    case GEOM_CYLINDER: {
      const Cylinder& c = static_cast<const Cylinder&>(s);
      const Scalar r = c.radius, h = c.halfLength;
      const Corner corners[4] = {{-r, -h}, {r, -h}, {r, h}, {-r, h}};
      return shape_reference::polygonSignedDistance(corners, Corner(p.head<2>().norm(), p[2]));
    }
    case GEOM_CONE: {
      // A solid of revolution: the distance is that of the point's meridian coordinates to the section.
      const Cone& c = static_cast<const Cone&>(s);
      const Scalar r = c.radius, h = c.halfLength;
      const Corner corners[3] = {{-r, -h}, {r, -h}, {0, h}};
      return shape_reference::polygonSignedDistance(corners, Corner(p.head<2>().norm(), p[2]));
    }
    case GEOM_ELLIPSOID:
      return shape_reference::ellipsoidSignedDistance(static_cast<const Ellipsoid&>(s).radii, p);
    case GEOM_CONVEX: {
      // Inside: the nearest face plane; outside: the nearest face. Faces are oriented by the centroid.
      const Convex<Triangle>& c = static_cast<const Convex<Triangle>&>(s);
      const auto& v = *c.points;
      Vec3s centroid = Vec3s::Zero();
      for (unsigned int i = 0; i < c.num_points; ++i) centroid += v[i];
      centroid /= c.num_points;
      Scalar plane = -kInfinity, face = kInfinity;
      for (unsigned int f = 0; f < c.num_polygons; ++f) {
        const Triangle& t = (*c.polygons)[f];
        const Vec3s &a = v[t[0]], &b = v[t[1]], &cc = v[t[2]];
        Vec3s n = (b - a).cross(cc - a).normalized();
        if (n.dot(centroid - a) > 0) n = -n;
        plane = std::max(plane, n.dot(p - a));
        face = std::min(face, (p - closestOnTriangle(p, a, b, cc)).norm());
      }
      return plane <= 0 ? plane : face;
    }
    case GEOM_TRIANGLE: {
      const TriangleP& t = static_cast<const TriangleP&>(s);
      return (p - closestOnTriangle(p, t.a, t.b, t.c)).norm();
    }
    case GEOM_HALFSPACE: {
      const Halfspace& h = static_cast<const Halfspace&>(s);
      return h.n.dot(p) - h.d;
    }
    case GEOM_PLANE: {
      const Plane& h = static_cast<const Plane&>(s);
      return std::abs(h.n.dot(p) - h.d);
    }
    default:
      throw std::invalid_argument("no reference distance for node type " + std::to_string(s.getNodeType()));
  }
}

/// A shape at its placement in the world, with the swept sphere included.
struct PlacedShape {
  const ShapeBase* shape;
  Transform3s tf;

  Scalar swept() const { return shape->swept_sphere_radius; }

  /// World support point along the world direction u.
  Vec3s support(const Vec3s& u) const {
    const Vec3s local = tf.getRotation().transpose() * u;
    Vec3s p = tf.transform(localSupport(*shape, local));
    if (swept() > 0) p += swept() * u.normalized();
    return p;
  }

  /// Support value h(u) = max u·x over the shape, +inf where an unbounded shape reaches infinity. For
  /// unbounded shapes a direction within 1e-9 rad of the normal counts as the normal (a normal computed
  /// in floating point is never exact).
  Scalar supportValue(const Vec3s& u_in) const {
    const Vec3s u = u_in.normalized();
    if (!isUnbounded(*shape)) return u.dot(support(u));
    Vec3s n;
    Scalar d;
    worldPlane(n, d);
    const Scalar along = u.dot(n);
    const bool half = shape->getNodeType() == ostrel::GEOM_HALFSPACE;
    if ((u - along * n).norm() > 1e-9) return kInfinity;
    if (along < 0 && half) return kInfinity;
    return std::abs(along) * (along > 0 ? d : -d) + swept();
  }

  /// World normal and offset of an unbounded shape's boundary plane (n·x = d).
  void worldPlane(Vec3s& n, Scalar& d) const {
    const bool half = shape->getNodeType() == ostrel::GEOM_HALFSPACE;
    const Vec3s& nl = half ? static_cast<const ostrel::Halfspace&>(*shape).n : static_cast<const ostrel::Plane&>(*shape).n;
    const Scalar dl = half ? static_cast<const ostrel::Halfspace&>(*shape).d : static_cast<const ostrel::Plane&>(*shape).d;
    n = tf.getRotation() * nl;
    d = dl + n.dot(tf.getTranslation());
  }

  /// Signed distance of a world point to the shape (unsigned for flat shapes).
  Scalar signedDistance(const Vec3s& p) const {
    return localSignedDistance(*shape, tf.getRotation().transpose() * (p - tf.getTranslation())) - swept();
  }
};

}  // namespace ostrel_test
