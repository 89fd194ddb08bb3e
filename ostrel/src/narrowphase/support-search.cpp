#include "support-search.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrel {
namespace details {

namespace {

/// The answer of a search that found nothing: no direction, an infinite value.
SupportSample noSample() {
  SupportSample none;
  none.v.w0 = none.v.w1 = none.v.w = Vec3s::Zero();
  none.g = std::numeric_limits<Scalar>::infinity();
  return none;
}

/// The lowest of the samples f(t), t in [lo, hi], by golden sections down to 1e-13 wide (at most `steps`):
/// exact where the value has a single minimum on the interval, kinks included.
template <class F>
SupportSample goldenSection(Scalar lo, Scalar hi, int steps, F&& f) {
  const Scalar phi = (std::sqrt(Scalar(5)) - 1) / 2;
  Scalar t1 = hi - phi * (hi - lo), t2 = lo + phi * (hi - lo);
  SupportSample x1 = f(t1), x2 = f(t2);
  for (int k = 0; k < steps && hi - lo > 1e-13; ++k) {
    if (x1.g <= x2.g) {
      hi = t2;
      t2 = t1;
      x2 = x1;
      t1 = hi - phi * (hi - lo);
      x1 = f(t1);
    } else {
      lo = t1;
      t1 = t2;
      x1 = x2;
      t2 = lo + phi * (hi - lo);
      x2 = f(t2);
    }
  }
  return x1.g <= x2.g ? x1 : x2;
}

}  // namespace

bool lowestSupportNear(const MinkowskiDiff& shape, const Vec3s& n0, support_func_guess_t& hint, Scalar eps,
                       SupportSample& best, bool& settled) {
  const Vec3s e1 = n0.unitOrthogonal(), e2 = n0.cross(e1);
  auto sample = [&](const Eigen::Vector2d& u) {
    SupportSample p;
    p.u = u;
    const Vec3s m = n0 + u[0] * e1 + u[1] * e2;
    const Scalar len = m.norm();
    p.n = m / len;
    shape.support(p.n, p.v.w0, p.v.w1, hint);
    p.v.w = p.v.w0 - p.v.w1;
    p.g = p.n.dot(p.v.w);
    const Vec3s t = p.v.w - p.g * p.n;
    p.gradient = Eigen::Vector2d(e1.dot(t), e2.dot(t)) / len;
    return p;
  };
  SupportSample at = sample(Eigen::Vector2d::Zero());
  bool improved = false;
  Eigen::Matrix2d H;
  bool curvature_known = false;
  for (int step = 0; step < 8; ++step) {
    // A small gradient is no stop by itself: where the difference is as sharply curved as the depth (a
    // flat ellipsoid's rim against a cone's side, both a millimetre across) the value lies in a valley so
    // flat that a gradient of 1e-11 still leaves 4e-12 to gain. The stop is the decrease Newton's step
    // predicts, from the last curvature while it is known, falling to rounding.
    if (!(at.gradient.norm() > 64 * eps)) break;
    if (curvature_known && !(at.gradient.dot(H.inverse() * at.gradient) / 2 > eps)) break;
    const Scalar h = std::min(Scalar(1e-4), std::max(Scalar(1e-8), at.gradient.norm()));
    const SupportSample a = sample(at.u + Eigen::Vector2d(h, 0)), b = sample(at.u + Eigen::Vector2d(0, h));
    H.col(0) = (a.gradient - at.gradient) / h;
    H.col(1) = (b.gradient - at.gradient) / h;
    H = (H + H.transpose()).eval() / 2;
    if (!(H.determinant() > 0 && H.trace() > 0)) break;
    curvature_known = true;
    Eigen::Vector2d du = -H.inverse() * at.gradient;
    if (!(-at.gradient.dot(du) / 2 > eps)) break;
    bool moved = false;
    for (int halving = 0; halving < 4 && !moved; ++halving, du /= 2) {
      const SupportSample c = sample(at.u + du);
      if (c.g < at.g - eps) {
        at = c;
        moved = improved = true;
      }
    }
    if (!moved) break;
  }
  settled = at.gradient.norm() <= 1e-7 * std::max(Scalar(1), std::abs(at.g));
  best = at;
  return improved;
}

SupportSample lowestAcross(const MinkowskiDiff& shape, const Vec3s& n0, const Vec3s& edge_vector,
                           support_func_guess_t& hint) {
  const SupportSample none = noSample();
  const Scalar el = edge_vector.norm();
  if (!(el > 0)) return none;
  const Vec3s edge = edge_vector / el;
  Vec3s n = n0 - n0.dot(edge) * edge;
  const Scalar nl = n.norm();
  if (!(nl > 1e-3)) return none;
  n /= nl;
  const Vec3s across = edge.cross(n);
  auto along = [&](Scalar t) {
    SupportSample p;
    p.n = (n + t * across).normalized();
    shape.support(p.n, p.v.w0, p.v.w1, hint);
    p.v.w = p.v.w0 - p.v.w1;
    p.g = p.n.dot(p.v.w);
    return p;
  };
  return goldenSection(-0.1, 0.1, 64, along);
}

Vec3s supportJump(const MinkowskiDiff& shape, const Vec3s& n0, support_func_guess_t& hint) {
  const Scalar tilt = 1e-5;
  auto across = [&](const Vec3s& e) {
    Vec3s a0, a1, b0, b1;
    shape.support((n0 + tilt * e).normalized(), a0, a1, hint);
    shape.support((n0 - tilt * e).normalized(), b0, b1, hint);
    return Vec3s((a0 - a1) - (b0 - b1));
  };
  const Vec3s e1 = n0.unitOrthogonal(), e2 = n0.cross(e1);
  const Vec3s j1 = across(e1), j2 = across(e2);
  const Vec3s jump = j1.squaredNorm() >= j2.squaredNorm() ? j1 : j2;
  // Tilted about an axis that is not the segment's, the two supports end the segment at slightly different
  // places (a cylinder's rim points at two angles); tilted along the jump found, they end it at the same.
  const Vec3s along = jump - jump.dot(n0) * n0;
  if (!(along.squaredNorm() > 0)) return jump;
  return across(along.normalized());
}

bool crossingOfSegments(const MinkowskiDiff& shape, const Vec3s& n, Scalar h, Scalar tol, support_func_guess_t& hint,
                        SimplexVertex& v) {
  const Scalar tilt = 1e-5;
  auto ends = [&](const Vec3s& e, Vec3s* a, Vec3s* b) {
    shape.support((n + tilt * e).normalized(), a[0], a[1], hint);
    shape.support((n - tilt * e).normalized(), b[0], b[1], hint);
  };
  const Vec3s e1 = n.unitOrthogonal(), e2 = n.cross(e1);
  Vec3s a[2], b[2], jump[2] = {Vec3s::Zero(), Vec3s::Zero()};
  for (const Vec3s& e : {e1, e2}) {
    ends(e, a, b);
    for (int k = 0; k < 2; ++k)
      if ((a[k] - b[k]).squaredNorm() > jump[k].squaredNorm()) jump[k] = a[k] - b[k];
  }
  // Tilted along its own segment, each shape's supports are the segment's two ends exactly; tilted across
  // it, they would lie off it by the tilt times the radius.
  Vec3s from[2], along[2];
  for (int k = 0; k < 2; ++k) {
    const Vec3s t = jump[k] - jump[k].dot(n) * n;
    if (!(t.squaredNorm() > 0)) return false;
    Vec3s p[2], q[2];
    ends(t.normalized(), p, q);
    from[k] = q[k];
    along[k] = p[k] - q[k];
  }
  // from0 + s·along0 − from1 − t·along1 = h·n, across n.
  Eigen::Matrix<Scalar, 3, 2> m;
  m.col(0) = along[0] - along[0].dot(n) * n;
  m.col(1) = -(along[1] - along[1].dot(n) * n);
  const Vec3s r = from[1] - from[0];
  const Vec3s rhs = r - r.dot(n) * n;
  const Eigen::Matrix2d normal_eq = m.transpose() * m;
  if (!(std::abs(normal_eq.determinant()) > 1e-6 * normal_eq(0, 0) * normal_eq(1, 1))) return false;
  // Where the segments cross at an end of one (a box's corner on a cone's side), rounding puts the
  // crossing just past it: taken at the end, the pair still meets across n to within the tolerance.
  const Eigen::Vector2d st = (normal_eq.inverse() * (m.transpose() * rhs)).cwiseMax(0).cwiseMin(1);
  if (!st.allFinite()) return false;
  const Vec3s p0 = from[0] + st[0] * along[0], p1 = from[1] + st[1] * along[1];
  const Vec3s gap = p0 - p1;
  if (!((gap - gap.dot(n) * n).norm() <= tol)) return false;
  // Along n each lies on its support plane, which the value h is.
  if (!(std::abs(gap.dot(n) - h) <= 1e-9 * std::max({p0.norm(), p1.norm(), std::abs(h)}))) return false;
  v.w0 = p0;
  v.w1 = p1;
  v.w = p0 - p1;
  return true;
}

SupportSample lowestAlongCrease(const MinkowskiDiff& shape, const Vec3s& n0, const Vec3s& jump,
                                support_func_guess_t& hint) {
  const SupportSample none = noSample();
  const Vec3s j = jump - jump.dot(n0) * n0;
  if (!(j.squaredNorm() > 0)) return none;
  const Vec3s across = j.normalized(), t = n0.cross(across);
  // The crease nearest the direction n0 + s·t + y·across: its lowest value on the great circle through that
  // direction and `across` (the kink of the support value lies across the crease, along the jump).
  auto onCrease = [&](Scalar s, Scalar y) {
    const Vec3s m = (n0 + s * t + y * across).normalized();
    return lowestAcross(shape, m, m.cross(across), hint);
  };
  auto offset = [&](const SupportSample& p) { return p.n.dot(across) / p.n.dot(n0); };
  // The crease bends away from the great circle along t (a cone's ring of side normals is a small circle):
  // a parabola through three of its points predicts it, so that each search across starts next to it.
  const Scalar delta = 0.05;
  const SupportSample c0 = onCrease(0, 0), cp = onCrease(delta, 0), cm = onCrease(-delta, 0);
  if (!(c0.g < none.g && cp.g < none.g && cm.g < none.g)) return none;
  const Scalar y0 = offset(c0), y1 = (offset(cp) - offset(cm)) / (2 * delta),
               y2 = (offset(cp) + offset(cm) - 2 * y0) / (delta * delta);
  auto along = [&](Scalar s) { return onCrease(s, y0 + s * (y1 + s * y2 / 2)); };
  SupportSample best = goldenSection(-0.5, 0.5, 72, along);
  for (const SupportSample* p : {&c0, &cp, &cm})
    if (p->g < best.g) best = *p;
  return best;
}

void lowestByEllipsoids(const MinkowskiDiff& shape, const Vec3s& n0, Scalar radius, Scalar level,
                        support_func_guess_t& hint, SupportSample& best) {
  const Vec3s e1 = n0.unitOrthogonal(), e2 = n0.cross(e1);
  Eigen::Vector2d c = Eigen::Vector2d::Zero();
  // The ellipse {c + B·z : |z| ≤ 1}, kept by its factor B: the ellipse turns into a needle along a crease,
  // where the product B·Bᵀ would lose its smaller axis to rounding.
  Eigen::Matrix2d B = radius * Eigen::Matrix2d::Identity();
  const Scalar shrink = 1 / std::sqrt(Scalar(3)) - 1, grow = 2 / std::sqrt(Scalar(3));
  best.g = std::numeric_limits<Scalar>::infinity();
  for (int k = 0; k < 400 && B.squaredNorm() > 1e-26; ++k) {
    SupportSample p;
    p.u = c;
    const Vec3s m = n0 + c[0] * e1 + c[1] * e2;
    p.n = m / m.norm();
    shape.support(p.n, p.v.w0, p.v.w1, hint);
    p.v.w = p.v.w0 - p.v.w1;
    p.g = p.n.dot(p.v.w);
    if (p.g < best.g) best = p;
    const Vec3s t = p.v.w - std::min(p.g, level) * p.n;
    const Eigen::Vector2d z = B.transpose() * Eigen::Vector2d(e1.dot(t), e2.dot(t));
    const Scalar zn = z.norm();
    if (!(zn > 0)) break;
    const Eigen::Vector2d q = z / zn, bq = B * q;
    c -= bq / 3;
    B = grow * (B + shrink * bq * q.transpose());
  }
}

}  // namespace details
}  // namespace ostrel
