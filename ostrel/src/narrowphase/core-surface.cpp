// Nearest points of the core surfaces: closed forms for boxes, segments and triangles, the meridian section
// for solids of revolution, the root of the distance's secular equation for ellipsoids, and the nearest face
// for polytopes.
#include "core-surface.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "closest-points.hpp"
#include "ostrel/shape/geometric-shapes.hpp"

namespace ostrel {
namespace details {

namespace {

using Meridian = Eigen::Matrix<Scalar, 2, 1>;

/// The point of a solid of revolution's surface nearest to p, from its meridian section: the convex polygon
/// of corners c[0..n−1] (radius, height), counter-clockwise from the axis to the axis; the last edge, back
/// along the axis, is not part of the surface.
Vec3s nearestOnRevolved(const Meridian* c, int n, const Vec3s& p, bool& inside) {
  const Scalar rho = p.head<2>().norm();
  const Meridian m(rho, p[2]);
  inside = true;
  Meridian best = c[0];
  Scalar best_d2 = std::numeric_limits<Scalar>::infinity();
  for (int k = 0; k + 1 < n; ++k) {
    const Meridian e = c[k + 1] - c[k], rel = m - c[k];
    if (e[0] * rel[1] - e[1] * rel[0] < 0) inside = false;
    const Scalar e2 = e.squaredNorm();
    const Scalar t = e2 > 0 ? std::clamp(rel.dot(e) / e2, Scalar(0), Scalar(1)) : Scalar(0);
    const Meridian f = c[k] + t * e;
    const Scalar d2 = (m - f).squaredNorm();
    if (d2 < best_d2) {
      best_d2 = d2;
      best = f;
    }
  }
  // On the axis every meridian is as near: any of them.
  const Vec3s radial = rho > 0 ? Vec3s(p[0] / rho, p[1] / rho, 0) : Vec3s::UnitX();
  return Vec3s(best[0] * radial[0], best[0] * radial[1], best[1]);
}

Vec3s nearestOnBox(const Vec3s& h, const Vec3s& p, bool& inside) {
  const Vec3s slack = h - p.cwiseAbs();
  inside = slack.minCoeff() >= 0;
  if (!inside) return p.cwiseMax(-h).cwiseMin(h);
  int k;
  slack.minCoeff(&k);
  Vec3s q = p;
  q[k] = p[k] < 0 ? -h[k] : h[k];
  return q;
}

/// The ellipsoid's point x = a²y/(t + a²) nearest to y, with t the root of the secular equation
/// F(t) = Σ (a_i y_i / (t + a_i²))² − 1 = 0 above −min a². F falls and is convex there, so Newton's steps
/// taken from the root's left rise to it without passing it.
Vec3s nearestOnEllipsoid(const Vec3s& a, const Vec3s& y, bool& inside) {
  const Vec3s a2 = a.cwiseProduct(a), ay = a.cwiseProduct(y);
  auto secular = [&](Scalar t, Scalar& slope) {
    const Vec3s shifted = a2 + Vec3s::Constant(t);
    const Vec3s r = ay.cwiseQuotient(shifted);
    slope = -2 * r.cwiseProduct(r).cwiseQuotient(shifted).sum();
    return r.squaredNorm() - 1;
  };
  int k_min;
  const Scalar floor = -a2.minCoeff(&k_min);
  Scalar slope;
  const Scalar f0 = secular(0, slope);
  inside = f0 < 0;
  if (!(ay.squaredNorm() > 0)) {
    Vec3s q = Vec3s::Zero();
    q[k_min] = a[k_min];
    return q;
  }
  Scalar t = 0;
  if (inside) {
    // The step from 0 lands left of the root (the tangent of a convex function lies below it); where it
    // leaves the domain, the largest a_k|y_k| − a_k² does too (its own term is 1 there).
    t = -f0 / slope;
    if (!(t > floor)) t = (ay.cwiseAbs() - a2).maxCoeff();
  }
  for (int it = 0; it < 64; ++it) {
    const Scalar f = secular(t, slope);
    if (!(f > 0) || !(slope < 0)) break;
    const Scalar step = -f / slope;
    t += step;
    if (!(step > 4 * std::numeric_limits<Scalar>::epsilon() * (std::abs(t) + a2.maxCoeff()))) break;
  }
  Vec3s x = a2.cwiseProduct(y).cwiseQuotient(a2 + Vec3s::Constant(t));
  // The root's rounding leaves x a little off the surface: along the ray from the centre it is not.
  const Scalar level = x.cwiseQuotient(a).norm();
  if (level > 0) x /= level;
  return x;
}

/// The point of a polytope's surface nearest to p: the nearest over its faces (fans of triangles), inside
/// it as outside. Inside means on the centre's side of every face's plane.
template <typename PolygonT>
bool nearestOnPolytope(const Convex<PolygonT>& c, const Vec3s& p, Vec3s& q, bool& inside) {
  if (!c.polygons || c.num_polygons == 0 || !c.points) return false;
  const std::vector<Vec3s>& v = *c.points;
  Scalar best = std::numeric_limits<Scalar>::infinity();
  inside = true;
  for (unsigned int f = 0; f < c.num_polygons; ++f) {
    const PolygonT& face = (*c.polygons)[f];
    const Vec3s& a = v[face[0]];
    for (int k = 1; k + 1 < int(face.size()); ++k) {
      const Vec3s& b = v[face[k]];
      const Vec3s& e = v[face[k + 1]];
      const Vec3s normal = (b - a).cross(e - a);
      const Scalar height = (p - a).dot(normal);
      if (height * (c.center - a).dot(normal) < 0) inside = false;
      // The distance to the face's plane bounds the distance to the face from below.
      if (height * height >= best * normal.squaredNorm()) continue;
      TriangleFeature feature;
      const Vec3s x = closestOnTriangle(p, a, b, e, feature);
      const Scalar d2 = (p - x).squaredNorm();
      if (d2 < best) {
        best = d2;
        q = x;
      }
    }
  }
  return best < std::numeric_limits<Scalar>::infinity();
}

}  // namespace

bool nearestCoreSurfacePoint(const ShapeBase& shape, const Vec3s& p, Vec3s& q, bool& inside) {
  inside = false;
  switch (shape.getNodeType()) {
    case GEOM_SPHERE:
      q.setZero();
      return true;
    case GEOM_CAPSULE: {
      const Scalar h = static_cast<const Capsule&>(shape).halfLength;
      q = Vec3s(0, 0, std::clamp(p[2], -h, h));
      return true;
    }
    case GEOM_BOX:
      q = nearestOnBox(static_cast<const Box&>(shape).halfSide, p, inside);
      return true;
    case GEOM_CYLINDER: {
      const Cylinder& c = static_cast<const Cylinder&>(shape);
      const Meridian corners[4] = {{0, -c.halfLength}, {c.radius, -c.halfLength}, {c.radius, c.halfLength},
                                   {0, c.halfLength}};
      q = nearestOnRevolved(corners, 4, p, inside);
      return true;
    }
    case GEOM_CONE: {
      const Cone& c = static_cast<const Cone&>(shape);
      const Meridian corners[3] = {{0, -c.halfLength}, {c.radius, -c.halfLength}, {0, c.halfLength}};
      q = nearestOnRevolved(corners, 3, p, inside);
      return true;
    }
    case GEOM_ELLIPSOID: {
      // A flat ellipsoid (a semi-axis of 0) is an ellipse, with no secular equation of this form.
      const Vec3s& radii = static_cast<const Ellipsoid&>(shape).radii;
      if (!(radii.minCoeff() > 0)) return false;
      q = nearestOnEllipsoid(radii, p, inside);
      return true;
    }
    case GEOM_TRIANGLE: {
      const TriangleP& t = static_cast<const TriangleP&>(shape);
      TriangleFeature feature;
      q = closestOnTriangle(p, t.a, t.b, t.c, feature);
      return true;
    }
    case GEOM_CONVEX: {
      const auto* c = dynamic_cast<const Convex<Triangle>*>(&shape);
      return c && nearestOnPolytope(*c, p, q, inside);
    }
    default:
      return false;
  }
}

bool nearestScansFaces(const ShapeBase& shape) {
  if (shape.getNodeType() != GEOM_CONVEX) return false;
  const auto* c = dynamic_cast<const Convex<Triangle>*>(&shape);
  return c && c->polygons && c->num_polygons > 0;
}

}  // namespace details
}  // namespace ostrel
