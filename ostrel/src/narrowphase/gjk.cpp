#include "ostrel/narrowphase/gjk.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>
#include <stdexcept>

namespace ostrel {
namespace details {

namespace {

/// The face of a simplex that holds the point closest to the origin: its vertices and their weights,
/// applied to the simplex only once the projection is done (no copies of whole simplices on the way).
struct Pick {
  int rank = 0;
  int id[4] = {0, 0, 0, 0};
  Scalar lambda[4] = {0, 0, 0, 0};
};

void keep(Pick& p, std::initializer_list<int> ids, std::initializer_list<Scalar> weights) {
  p.rank = 0;
  auto w = weights.begin();
  for (int i : ids) {
    p.id[p.rank] = i;
    p.lambda[p.rank++] = *w++;
  }
}

/// Reduces the simplex to the picked face.
void apply(Simplex& s, const Pick& p) {
  // The ids are increasing: each kept vertex moves down or stays, so the moves run in place.
  for (int k = 0; k < p.rank; ++k) {
    if (p.id[k] != k) s.vertex[k] = s.vertex[p.id[k]];
    s.lambda[k] = p.lambda[k];
  }
  for (int k = p.rank; k < 4; ++k) s.lambda[k] = 0;
  s.rank = p.rank;
}

Vec3s projectSegment(const Simplex& s, int ia, int ib, Pick& out) {
  const Vec3s& a = s.vertex[ia].w;
  const Vec3s& b = s.vertex[ib].w;
  const Vec3s ab = b - a;
  const Scalar l2 = ab.squaredNorm();
  const Scalar t = l2 > 0 ? -a.dot(ab) / l2 : Scalar(0);
  if (t <= 0) {
    keep(out, {ia}, {1});
    return a;
  }
  if (t >= 1) {
    keep(out, {ib}, {1});
    return b;
  }
  const Vec3s p = a + t * ab;
  keep(out, {ia, ib}, {1 - t, t});
  return p;
}

/// A normal of the triangle (a, b, c) from the two edges at the corner facing its longest edge, the best
/// conditioned cross product; `scale2` is the product of those two edges' squared lengths.
Vec3s bestConditionedNormal(const Vec3s& a, const Vec3s& b, const Vec3s& c, Scalar& scale2) {
  const Vec3s ab = b - a, bc = c - b, ca = a - c;
  const Scalar lab = ab.squaredNorm(), lbc = bc.squaredNorm(), lca = ca.squaredNorm();
  if (lab >= lbc && lab >= lca) {
    scale2 = lbc * lca;
    return bc.cross(ca);
  }
  if (lbc >= lca) {
    scale2 = lca * lab;
    return ca.cross(ab);
  }
  scale2 = lab * lbc;
  return ab.cross(bc);
}

/// The closest point to the origin on the nearest of the triangle's three edges, `s` reduced to that edge and
/// `squared_norm` the point's squared norm.
Vec3s nearestEdge(const Simplex& s, int ia, int ib, int ic, Pick& out, Scalar& squared_norm) {
  Pick s1, s2, s3;
  const Vec3s p1 = projectSegment(s, ia, ib, s1), p2 = projectSegment(s, ib, ic, s2), p3 = projectSegment(s, ia, ic, s3);
  const Scalar n1 = p1.squaredNorm(), n2 = p2.squaredNorm(), n3 = p3.squaredNorm();
  if (n1 <= n2 && n1 <= n3) {
    out = s1;
    squared_norm = n1;
    return p1;
  }
  if (n2 <= n3) {
    out = s2;
    squared_norm = n2;
    return p2;
  }
  out = s3;
  squared_norm = n3;
  return p3;
}

/// Closest point of the triangle (ia, ib, ic) to the origin. Near convergence on a curved difference the
/// triangle is long and thin, where the Voronoi tests built from differences of dot products cancel and
/// can pick a farther region: the interior point comes from signed areas along the best-conditioned
/// normal, is rebuilt from its weights (so its norm never undershoots the triangle), and competes with the
/// edges, the smallest norm winning.
Vec3s projectTriangle(const Simplex& s, int ia, int ib, int ic, Pick& out) {
  const Vec3s a = s.vertex[ia].w, b = s.vertex[ib].w, c = s.vertex[ic].w;
  Scalar scale2;
  const Vec3s n = bestConditionedNormal(a, b, c, scale2);
  const Scalar nn2 = n.squaredNorm();
  if (nn2 > 1e-24 * scale2 && nn2 > 0) {
    const Vec3s foot = n * (n.dot(a + b + c) / (3 * nn2));
    const Scalar la = n.dot((b - foot).cross(c - foot)) / nn2;
    const Scalar lb = n.dot((c - foot).cross(a - foot)) / nn2;
    const Scalar lc = 1 - la - lb;
    if (la >= 0 && lb >= 0 && lc >= 0) {
      const Vec3s p = la * a + lb * b + lc * c;
      // Inside the triangle the plane's foot is the answer; on a thin triangle the edges guard against a
      // normal that rounding has tilted.
      if (nn2 > 1e-6 * scale2) {
        keep(out, {ia, ib, ic}, {la, lb, lc});
        return p;
      }
      Scalar edge_norm;
      Pick edge;
      const Vec3s pe = nearestEdge(s, ia, ib, ic, edge, edge_norm);
      if (p.squaredNorm() <= edge_norm) {
        keep(out, {ia, ib, ic}, {la, lb, lc});
        return p;
      }
      out = edge;
      return pe;
    }
  }
  // Outside the triangle, or flat: the best of its edges.
  Scalar edge_norm;
  return nearestEdge(s, ia, ib, ic, out, edge_norm);
}

Vec3s projectTetrahedron(const Simplex& s, Pick& out) {
  static const int faces[4][4] = {{0, 1, 2, 3}, {0, 1, 3, 2}, {0, 2, 3, 1}, {1, 2, 3, 0}};
  const Vec3s* p[4] = {&s.vertex[0].w, &s.vertex[1].w, &s.vertex[2].w, &s.vertex[3].w};
  const Scalar volume = (*p[1] - *p[0]).cross(*p[2] - *p[0]).dot(*p[3] - *p[0]);
  // Compared squared: square roots are a measurable part of a short query.
  const bool flat = volume * volume <= 1e-28 * ((*p[1] - *p[0]).squaredNorm() * (*p[2] - *p[0]).squaredNorm() *
                                                (*p[3] - *p[0]).squaredNorm());
  bool inside = !flat;
  Scalar best = std::numeric_limits<Scalar>::infinity();
  Pick best_pick;
  Vec3s best_point = Vec3s::Zero();
  for (const auto& f : faces) {
    const Vec3s& a = *p[f[0]];
    const Vec3s n = (*p[f[1]] - a).cross(*p[f[2]] - a);
    const Scalar side_origin = -n.dot(a), side_opposite = n.dot(*p[f[3]] - a);
    // The origin is beyond this face when it lies on the other side from the opposite vertex. A face is
    // skipped only when the origin is clearly on its inner side: on a nearly flat tetrahedron the side
    // tests round, and skipping the face that holds the closest point would stall the descent.
    if (!flat && side_origin * side_opposite < 0) inside = false;
    if (!flat && side_origin * side_opposite > 0 &&
        side_origin * side_origin > 1e-18 * n.squaredNorm() * a.squaredNorm())
      continue;
    Pick t;
    const Vec3s q = projectTriangle(s, f[0], f[1], f[2], t);
    const Scalar d = q.squaredNorm();
    if (d < best) {
      best = d;
      best_pick = t;
      best_point = q;
    }
  }
  if (inside) {
    keep(out, {0, 1, 2, 3}, {0.25, 0.25, 0.25, 0.25});
    return Vec3s::Zero();
  }
  out = best_pick;
  return best_point;
}

}  // namespace

namespace {

/// The closest point of the simplex to the origin and the face holding it, the simplex left as it is.
Vec3s pickNearestFace(const Simplex& s, Pick& out) {
  switch (s.rank) {
    case 1:
      keep(out, {0}, {1});
      return s.vertex[0].w;
    case 2:
      return projectSegment(s, 0, 1, out);
    case 3:
      return projectTriangle(s, 0, 1, 2, out);
    case 4:
      return projectTetrahedron(s, out);
    default:
      throw std::logic_error("projectOriginOnSimplex: empty simplex.");
  }
}

}  // namespace

Vec3s projectOriginOnSimplex(Simplex& s) {
  Pick p;
  const Vec3s q = pickNearestFace(s, p);
  apply(s, p);
  return q;
}

namespace {

/// The support value g = h(m)/|m| of the difference along a direction m = n0 + u0·e1 + u1·e2 (e1, e2 across
/// n0), the support pair, and g's gradient in u: the part of the support point across m, over |m|.
struct SupportSample {
  Vec3s n = Vec3s::UnitZ();  ///< the unit direction
  SimplexVertex v;
  Scalar g = 0;
  Eigen::Vector2d gradient = Eigen::Vector2d::Zero();
  Eigen::Vector2d u = Eigen::Vector2d::Zero();
};

/// The lowest support value h(n) = max over A − B of n·x among the unit directions near n0, by Newton steps
/// with the Hessian from differences of the exact supports' gradients. The signed distance of the shapes is
/// −min h: every direction's h bounds it (moving the second shape by h(n) along n leaves the pair touching
/// or apart; when h < 0 the plane across n through the support separates them by −h). Where the boundary of
/// the difference is smooth the minimum is where the support point lies along n, and Newton reaches it in
/// a few steps from a direction off by 1e-3 or less. Only steps that lower h are taken: where h has a kink
/// (an edge or vertex of a polytope) the search stays put. `best` receives the lowest direction found; the
/// result is whether it lies below n0's own value, and `settled` whether its gradient vanishes to rounding.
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
  for (int step = 0; step < 8; ++step) {
    if (at.gradient.norm() <= 1e-9 * std::max(Scalar(1), std::abs(at.g))) break;
    const Scalar h = std::min(Scalar(1e-4), std::max(Scalar(1e-8), at.gradient.norm()));
    const SupportSample a = sample(at.u + Eigen::Vector2d(h, 0)), b = sample(at.u + Eigen::Vector2d(0, h));
    Eigen::Matrix2d H;
    H.col(0) = (a.gradient - at.gradient) / h;
    H.col(1) = (b.gradient - at.gradient) / h;
    H = (H + H.transpose()).eval() / 2;
    if (!(H.determinant() > 0 && H.trace() > 0)) break;
    Eigen::Vector2d du = -H.inverse() * at.gradient;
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

/// The lowest support value among the directions across `edge` near n0 (the circle of unit vectors at right
/// angles to the edge, within 0.1 rad of n0's part across it), by golden sections: along that circle h is
/// convex, kinks included. A default sample (h = +inf) when the edge is degenerate.
SupportSample lowestAcross(const MinkowskiDiff& shape, const Vec3s& n0, const Vec3s& edge_vector,
                           support_func_guess_t& hint) {
  SupportSample none;
  none.v.w0 = none.v.w1 = none.v.w = Vec3s::Zero();
  none.g = std::numeric_limits<Scalar>::infinity();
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
  const Scalar phi = (std::sqrt(Scalar(5)) - 1) / 2;
  Scalar lo = -0.1, hi = 0.1;
  Scalar t1 = hi - phi * (hi - lo), t2 = lo + phi * (hi - lo);
  SupportSample x1 = along(t1), x2 = along(t2);
  for (int k = 0; k < 64 && hi - lo > 1e-13; ++k) {
    if (x1.g <= x2.g) {
      hi = t2;
      t2 = t1;
      x2 = x1;
      t1 = hi - phi * (hi - lo);
      x1 = along(t1);
    } else {
      lo = t1;
      t1 = t2;
      x1 = x2;
      t2 = lo + phi * (hi - lo);
      x2 = along(t2);
    }
  }
  return x1.g <= x2.g ? x1 : x2;
}

/// The lowest support value among the unit directions n0 + u (u across n0, |u| within `radius`) by the
/// ellipsoid method, which needs neither smoothness nor a good model of the kinks: flat parts, rims and
/// creases of the difference only cost cuts. Each support pair gives a cut that keeps every direction
/// whose value lies below min(h, 0) at the ellipse's centre: with c = min(h, 0), m ↦ h(m) − c·|m| is
/// convex, has the support point minus c·n as a subgradient and is not negative there. `best` receives the lowest sample; the ellipse shrinks to 1e-13 across (a few hundred
/// supports at most), where the value is within that times the difference's size of the minimum.
void lowestByEllipsoids(const MinkowskiDiff& shape, const Vec3s& n0, Scalar radius, support_func_guess_t& hint,
                        SupportSample& best) {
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
    const Vec3s t = p.v.w - std::min(p.g, Scalar(0)) * p.n;
    const Eigen::Vector2d z = B.transpose() * Eigen::Vector2d(e1.dot(t), e2.dot(t));
    const Scalar zn = z.norm();
    if (!(zn > 0)) break;
    const Eigen::Vector2d q = z / zn, bq = B * q;
    c -= bq / 3;
    B = grow * (B + shrink * bq * q.transpose());
  }
}

/// A separating plane that touches both shapes: −g is the distance, and the closest pair the supports along
/// the plane's normal, met along it; the simplex becomes that pair and the ray their difference.
void useSeparatingPlane(const SupportSample& p, Simplex& simplex, Vec3s& ray) {
  const Vec3s half_tangent = (p.v.w - p.g * p.n) / 2;
  simplex = Simplex();
  simplex.rank = 1;
  simplex.lambda[0] = 1;
  simplex.vertex[0].w0 = p.v.w0 - half_tangent;
  simplex.vertex[0].w1 = p.v.w1 + half_tangent;
  simplex.vertex[0].w = simplex.vertex[0].w0 - simplex.vertex[0].w1;
  ray = simplex.vertex[0].w;
}

/// Whether the origin lies inside the tetrahedron of the four vertices farther than `margin` from each face
/// plane: a certificate of overlap, the four being points of the difference.
bool clearlyInside(const SimplexVertex* v, Scalar margin) {
  static const int faces[4][4] = {{0, 1, 2, 3}, {0, 1, 3, 2}, {0, 2, 3, 1}, {1, 2, 3, 0}};
  for (const auto& f : faces) {
    const Vec3s& a = v[f[0]].w;
    const Vec3s n = (v[f[1]].w - a).cross(v[f[2]].w - a);
    const Scalar nn = n.norm();
    const Scalar side_origin = -n.dot(a), side_opposite = n.dot(v[f[3]].w - a);
    if (!(nn > 0) || !(side_origin * side_opposite > 0) || !(std::abs(side_origin) > margin * nn)) return false;
  }
  return true;
}

}  // namespace

GJK::GJK(std::size_t max_iterations_, Scalar tolerance_)
    : distance(0),
      ray(Vec3s::Zero()),
      support_hint(support_func_guess_t::Zero()),
      gjk_variant(GJKVariant::DefaultGJK),
      convergence_criterion(GJKConvergenceCriterion::Default),
      convergence_criterion_type(GJKConvergenceCriterionType::Relative) {
  reset(max_iterations_, tolerance_);
}

void GJK::reset(std::size_t max_iterations_, Scalar tolerance_) {
  max_iterations = max_iterations_;
  tolerance = tolerance_;
  distance_upper_bound = std::numeric_limits<Scalar>::max();
  iterations = 0;
  iterations_momentum_stop = 0;
  status = DidNotRun;
  distance = 0;
  ray.setZero();
  // Only the rank and weights: the vertices past the rank are never read, and zeroing the whole simplex is
  // a measurable part of a short query.
  simplex.rank = 0;
  for (Scalar& l : simplex.lambda) l = 0;
}

bool GJK::converged(const Vec3s& r, Scalar rn2, Scalar rn, const Vec3s& w) const {
  const Scalar rw = r.dot(w);
  const bool absolute = convergence_criterion_type == GJKConvergenceCriterionType::Absolute;
  const Scalar gap_default = rn - rw / rn;
  const Scalar gap_duality = 2 * (rn2 - rw);
  const bool by_default = absolute ? gap_default <= tolerance : gap_default <= tolerance * rn;
  const bool by_duality = absolute ? gap_duality <= tolerance : gap_duality <= tolerance * rn2;
  switch (convergence_criterion) {
    case GJKConvergenceCriterion::DualityGap:
      return by_duality;
    case GJKConvergenceCriterion::Hybrid:
      return by_default || by_duality;
    case GJKConvergenceCriterion::Default:
    default:  // an unknown value (from a crafted archive) gets the default test
      return by_default;
  }
}

namespace {

/// The supports of A − B through the difference's own function pointers.
struct AnySupport {
  static void of(const MinkowskiDiff& md, const Vec3s& dir, Vec3s& s0, Vec3s& s1, support_func_guess_t& hint) {
    md.support(dir, s0, s1, hint);
  }
};
/// The supports with both shapes' support functions known at compile time.
template <SupportFunction F0, SupportFunction F1>
struct InlinedSupport {
  static EIGEN_ALWAYS_INLINE void of(const MinkowskiDiff& md, const Vec3s& dir, Vec3s& s0, Vec3s& s1, support_func_guess_t& hint) {
    md.template supportWith<F0, F1>(dir, s0, s1, hint);
  }
};

/// The support functions that get a loop of their own, in the order of the tables below.
constexpr SupportFunction kInlined[] = {&supportBox,      &supportSphere,    &supportCapsule, &supportCone,
                                        &supportCylinder, &supportEllipsoid, &supportConvex,  &supportTriangle};
constexpr int kKinds = sizeof(kInlined) / sizeof(kInlined[0]);

int inlinedIndex(SupportFunction f) {
  for (int i = 0; i < kKinds; ++i)
    if (kInlined[i] == f) return i;
  return -1;
}

}  // namespace

/// One GJK loop per pair of support functions, picked once per query.
struct GJKDispatch {
  using Run = GJK::Status (GJK::*)(const MinkowskiDiff&, const Vec3s&, const support_func_guess_t&);
  template <int I, int J>
  static constexpr Run entry() {
    return &GJK::run<InlinedSupport<kInlined[I], kInlined[J]>>;
  }
  template <int I, std::size_t... J>
  static constexpr std::array<Run, kKinds> row(std::index_sequence<J...>) {
    return {entry<I, int(J)>()...};
  }
  template <std::size_t... I>
  static constexpr std::array<std::array<Run, kKinds>, kKinds> table(std::index_sequence<I...>) {
    return {row<int(I)>(std::make_index_sequence<kKinds>())...};
  }
};

GJK::Status GJK::evaluate(const MinkowskiDiff& shape, const Vec3s& guess, const support_func_guess_t& hint) {
  if (!shape.isSet()) throw std::invalid_argument("GJK::evaluate: the Minkowski difference has no shapes.");
  static const std::array<std::array<GJKDispatch::Run, kKinds>, kKinds> loops =
      GJKDispatch::table(std::make_index_sequence<kKinds>());
  const int i = inlinedIndex(shape.supportFunction(0)), j = inlinedIndex(shape.supportFunction(1));
  if (i < 0 || j < 0) return run<AnySupport>(shape, guess, hint);
  return (this->*loops[i][j])(shape, guess, hint);
}

template <typename Support>
GJK::Status GJK::run(const MinkowskiDiff& shape, const Vec3s& guess, const support_func_guess_t& hint) {
  const Scalar radii = shape.radiiLeftOut();
  iterations = 0;
  iterations_momentum_stop = 0;
  support_hint = hint;
  simplex.rank = 0;
  for (Scalar& l : simplex.lambda) l = 0;

  Vec3s r = guess;
  if (!(r.squaredNorm() > 0) || !r.allFinite()) r = Vec3s(1, 0, 0);
  SimplexVertex& v0 = simplex.vertex[0];
  Support::of(shape, -r, v0.w0, v0.w1, support_hint);
  v0.w = v0.w0 - v0.w1;
  simplex.rank = 1;
  simplex.lambda[0] = 1;
  ray = v0.w;

  const Scalar scale = std::max(Scalar(1), ray.norm());
  const Scalar touching = 1e-12 * scale;
  const bool accelerated = gjk_variant == GJKVariant::PolyakAcceleration || gjk_variant == GJKVariant::NesterovAcceleration;
  bool momentum = accelerated;
  Vec3s dir_prev = ray, w_prev = ray;
  status = Failed;
  // The first support already bounds the distance from below, by the plane across the guess through it:
  // pairs clearly apart along the line of centres stop here, after one support.
  Scalar lower_bound = std::max(Scalar(0), r.dot(v0.w) / r.norm());
  if (lower_bound - radii > distance_upper_bound) {
    status = NoCollisionEarlyStopped;
    distance = lower_bound - radii;
    return status;
  }

  for (; iterations < max_iterations; ++iterations) {
    // The square root is not waited for: the tests that come first compare squares.
    const Scalar rn2 = ray.squaredNorm();
    if (rn2 <= touching * touching) {
      status = Collision;
      break;
    }
    const Scalar rn = std::sqrt(rn2);
    Vec3s dir = ray;
    if (momentum) {
      const Scalar m = Scalar(iterations + 1) / Scalar(iterations + 3);
      if (gjk_variant == GJKVariant::NesterovAcceleration) {
        const Vec3s y = m * ray + (1 - m) * w_prev;
        dir = m * dir_prev + (1 - m) * y;
      } else {
        const Scalar dn = dir_prev.norm();
        dir = m * (dn > 0 ? Vec3s(dir_prev / dn) : dir_prev) + (1 - m) * (ray / rn);
      }
      if (!(dir.squaredNorm() > 0)) dir = ray;
    }
    SimplexVertex& nv = simplex.vertex[simplex.rank];
    Support::of(shape, -dir, nv.w0, nv.w1, support_hint);
    nv.w = nv.w0 - nv.w1;

    if (momentum && converged(ray, rn2, rn, nv.w)) {
      // The momentum direction no longer gives a valid certificate: fall back to the plain ray.
      momentum = false;
      iterations_momentum_stop = iterations;
      dir = ray;
      Support::of(shape, -dir, nv.w0, nv.w1, support_hint);
      nv.w = nv.w0 - nv.w1;
    }
    // Lower bound of the distance to A − B from the plane of normal dir through w.
    const Scalar dn = momentum ? dir.norm() : rn;
    const Scalar dw = dir.dot(nv.w);
    if (dw > lower_bound * dn) lower_bound = dw / dn;
    if (lower_bound - radii > distance_upper_bound) {
      status = NoCollisionEarlyStopped;
      break;
    }
    if (!momentum && converged(ray, rn2, rn, nv.w)) {
      status = NoCollision;
      break;
    }
    // A support already in the simplex cannot make progress.
    bool repeated = false;
    for (int i = 0; i < simplex.rank; ++i)
      if ((simplex.vertex[i].w - nv.w).squaredNorm() <= touching * touching) repeated = true;
    if (repeated && momentum) {
      momentum = false;
      iterations_momentum_stop = iterations;
      continue;
    }
    // A repeated support certifies the distance only when its plane closes the gap to the rounding of the
    // simplex (a polytope's vertex found again); otherwise it is a stall: on a flat part of the difference (a
    // cap's rim, a box's face) the same vertex comes back along directions whose planes leave the gap open.
    if (repeated && rn2 - dw <= touching * rn) {
      status = NoCollision;
      break;
    }
    const Vec3s previous_ray = ray;
    bool stalled = repeated;
    Pick pick;
    if (!repeated) {
      dir_prev = dir;
      w_prev = nv.w;
      ++simplex.rank;
      const Vec3s next_ray = pickNearestFace(simplex, pick);
      stalled = !momentum && !(next_ray.squaredNorm() < rn2);
      if (stalled && pick.rank < 4) {
        // The stall below keeps the previous simplex: the new vertex is dropped before the pick is applied.
        --simplex.rank;
      } else {
        apply(simplex, pick);
        ray = next_ray;
      }
    }
    if (simplex.rank == 4) {
      status = Collision;
      ++iterations;
      break;
    }
    if (stalled) {
      // Rounding stalls the descent: the previous simplex is the closest one, the new one may be far. Near
      // contact on curved shapes the simplex ends thin and its closest point is off by the rounding of the
      // projection (up to 1e-7), too coarse to tell touching from a small gap or overlap. The support value's
      // minimum over the directions near the ray decides: below zero, its plane separates the pair by the
      // distance; above zero, no plane does and the pair overlaps.
      ray = previous_ray;
      ++iterations;
      SupportSample deepest;
      bool settled;
      lowestSupportNear(shape, -ray / rn, support_hint, 2e-15 * scale, deepest, settled);
      // Where the closest point lies on a flat part of the difference (a cylinder's side against a cone's
      // slant, a polytope's face, a cap's rim), the support value has kinks that Newton cannot cross, and
      // along a side's straight lines it is nearly linear, where a small gradient still leaves the minimum
      // far: the ellipsoid method finds it among the directions within 0.05 rad of Newton's.
      SupportSample low;
      lowestByEllipsoids(shape, deepest.n, 0.5, support_hint, low);
      if (low.g < deepest.g) deepest = low;
      if (deepest.g < 0) {
        status = NoCollision;
        useSeparatingPlane(deepest, simplex, ray);
      } else {
        // No plane separates the pair among the directions searched, which hold the closest pair's
        // normal wherever the difference is smooth or has an edge or face through the closest point: the
        // pair overlaps, or touches within the lowest support value found. The verdict is certain when the
        // origin lies inside the tetrahedron of the simplex and the stalled support, clear of its faces;
        // otherwise EPA's answer decides, a direction of negative support value making the pair apart.
        status = Collision;
        if (!(simplex.rank == 3 && clearlyInside(simplex.vertex, touching))) {
          EPA epa(64, tolerance);
          epa.evaluate(*this, shape);
          SupportSample along;
          along.n = epa.normal;
          shape.support(along.n, along.v.w0, along.v.w1, support_hint);
          along.v.w = along.v.w0 - along.v.w1;
          along.g = along.n.dot(along.v.w);
          if (along.g < 0) {
            status = NoCollision;
            useSeparatingPlane(along, simplex, ray);
          }
        }
      }
      break;
    }
  }

  if (status == Collision) {
    distance = -radii;
  } else if (status == NoCollisionEarlyStopped) {
    distance = lower_bound - radii;
  } else {
    distance = ray.norm() - radii;
    if (status == NoCollision && distance <= 0) status = CollisionWithPenetrationInformation;
  }
  return status;
}

void GJK::getWitnessPointsAndNormal(const MinkowskiDiff& shape, Vec3s& w0, Vec3s& w1, Vec3s& normal) const {
  if (simplex.rank == 0) throw std::logic_error("GJK::getWitnessPointsAndNormal: GJK has not run.");
  w0.setZero();
  w1.setZero();
  for (int i = 0; i < simplex.rank; ++i) {
    w0 += simplex.lambda[i] * simplex.vertex[i].w0;
    w1 += simplex.lambda[i] * simplex.vertex[i].w1;
  }
  const Scalar rn = ray.norm();
  normal = rn > 0 ? Vec3s(-ray / rn) : Vec3s(0, 0, 1);
  if (!shape.supportsIncludeRadii()) {
    w0 += shape.swept_sphere_radius[0] * normal;
    w1 -= shape.swept_sphere_radius[1] * normal;
  }
}

// ----------------------------------------------------------------------------------------------------
// EPA

namespace {

/// A triangle of the expanding polytope, counter-clockwise seen from outside. `adj[k]` is the face across
/// the edge (v[k], v[k+1]) and `adj_edge[k]` that edge's index in it.
struct Face {
  int v[3] = {0, 0, 0};
  int adj[3] = {-1, -1, -1};
  int adj_edge[3] = {0, 0, 0};
  Vec3s n = Vec3s::Zero();  ///< outward unit normal
  Scalar d = 0;  ///< signed distance of the face's plane from the origin (negative: the origin is outside)
  bool alive = false;
};

/// Sets the plane of the face (a, b, c); false for a sliver, whose normal would be mostly rounding.
bool setPlane(const std::vector<SimplexVertex>& verts, int a, int b, int c, Face& f) {
  f.v[0] = a;
  f.v[1] = b;
  f.v[2] = c;
  const Vec3s& pa = verts[a].w;
  const Vec3s& pb = verts[b].w;
  const Vec3s& pc = verts[c].w;
  Scalar scale2;
  const Vec3s n = bestConditionedNormal(pa, pb, pc, scale2);
  const Scalar nn = n.norm();
  if (!(nn > 1e-10 * std::sqrt(scale2))) return false;
  f.n = n / nn;
  f.d = (f.n.dot(pa) + f.n.dot(pb) + f.n.dot(pc)) / 3;
  f.alive = true;
  return true;
}

/// Barycentric weights of p in the triangle (a, b, c), p in its plane, as ratios of the signed areas of
/// the sub-triangles along the normal n. Cross products keep their accuracy on the long thin faces that
/// curved supports produce, where the Gram determinant of two edges cancels.
void barycentric(const Vec3s& a, const Vec3s& b, const Vec3s& c, const Vec3s& n, const Vec3s& p, Scalar l[3]) {
  const Scalar area = n.dot((b - a).cross(c - a));
  if (!(std::abs(area) > 0)) {
    l[0] = 1;
    l[1] = l[2] = 0;
    return;
  }
  l[0] = n.dot((b - p).cross(c - p)) / area;
  l[1] = n.dot((c - p).cross(a - p)) / area;
  l[2] = 1 - l[0] - l[1];
}

/// How far the foot of the origin on the face's plane lies inside the face: the distance from it to the
/// nearest edge (0 on or beyond an edge).
///
/// It bounds the error of the face's normal: the support function of the polytope exceeds the face's plane
/// by at least this clearance times the sine of any tilt of the normal, while the difference's support along
/// the face normal exceeds the face by `gap`; so the deepest direction lies within gap / clearance of the
/// face normal. On a curved part of the difference, the gap shrinks as the square of the faces' size and the
/// clearance as their size: the normal needs faces far smaller than the depth does.
Scalar footClearance(const std::vector<SimplexVertex>& verts, const Face& f) {
  const Vec3s& a = verts[f.v[0]].w;
  const Vec3s& b = verts[f.v[1]].w;
  const Vec3s& c = verts[f.v[2]].w;
  Scalar l[3];
  barycentric(a, b, c, f.n, f.d * f.n, l);
  const Scalar area2 = (b - a).cross(c - a).norm();
  // The distance to the edge facing corner k is l[k] times the height of the triangle over that edge.
  const Scalar h0 = area2 / (c - b).norm(), h1 = area2 / (a - c).norm(), h2 = area2 / (b - a).norm();
  return std::max(Scalar(0), std::min({l[0] * h0, l[1] * h1, l[2] * h2}));
}

/// The accuracy asked of the penetration normal, as the bound gap / clearance above.
constexpr Scalar kNormalTolerance = 1e-7;

/// The edge of the visible region of the polytope seen from a new support point: the edge (a, b) of a
/// removed face whose neighbour `face` (across its edge `edge`) stays.
struct HorizonEdge {
  int a, b, face, edge;
};

}  // namespace

EPA::Status EPA::evaluate(const GJK& gjk, const MinkowskiDiff& shape) {
  iterations = 0;
  depth = 0;
  normal = Vec3s(0, 0, 1);
  const Simplex& s = gjk.getSimplex();
  if (s.rank == 0) return status = Failed;
  for (int k = 0; k < 3; ++k) {
    face_vertex[k] = s.vertex[k < s.rank ? k : 0];
    face_lambda[k] = k < s.rank ? s.lambda[k] : Scalar(0);
  }
  support_func_guess_t hint = gjk.support_hint;
  auto supportAlong = [&](const Vec3s& dir) {
    SimplexVertex v;
    shape.support(dir, v.w0, v.w1, hint);
    v.w = v.w0 - v.w1;
    return v;
  };

  std::vector<SimplexVertex> verts(s.vertex, s.vertex + s.rank);
  Scalar scale = 0;
  for (const SimplexVertex& v : verts) scale = std::max(scale, v.w.norm());
  auto volume = [&](const std::vector<SimplexVertex>& p) {
    return (p[1].w - p[0].w).cross(p[2].w - p[0].w).dot(p[3].w - p[0].w);
  };
  auto wellShaped = [&](const std::vector<SimplexVertex>& p) {
    const Scalar l = std::max({(p[1].w - p[0].w).norm(), (p[2].w - p[0].w).norm(), (p[3].w - p[0].w).norm()});
    return std::abs(volume(p)) > 1e-9 * l * l * l;
  };
  if (verts.size() < 4 || !wellShaped(verts)) {
    // GJK stopped on a vertex, edge or face through the origin, or on a flat tetrahedron: build a
    // tetrahedron of supports spread as widely as the difference allows. EPA only needs a solid start: the
    // signed face distances bring the origin inside as the polytope grows.
    auto farthest = [&](std::initializer_list<Vec3s> dirs, auto&& spread) {
      SimplexVertex best_v = supportAlong(*dirs.begin());
      Scalar best = spread(best_v.w);
      for (auto it = dirs.begin() + 1; it != dirs.end(); ++it) {
        const SimplexVertex v = supportAlong(*it);
        const Scalar sv = spread(v.w);
        if (sv > best) {
          best = sv;
          best_v = v;
        }
      }
      return std::make_pair(best_v, best);
    };
    const SimplexVertex v0 = verts[0];
    verts.assign(1, v0);
    const auto p1 = farthest({Vec3s::UnitX(), -Vec3s::UnitX(), Vec3s::UnitY(), -Vec3s::UnitY(), Vec3s::UnitZ(),
                              -Vec3s::UnitZ()},
                             [&](const Vec3s& w) { return (w - v0.w).norm(); });
    scale = std::max(scale, p1.second);
    const Scalar flat = 1e-10 * scale;
    if (p1.second > flat) {
      verts.push_back(p1.first);
      const Vec3s e = (verts[1].w - v0.w).normalized();
      const Vec3s u = e.unitOrthogonal(), v = e.cross(u);
      const auto p2 = farthest({u, Vec3s(-u), v, Vec3s(-v), Vec3s(u + v), Vec3s(-u - v)},
                               [&](const Vec3s& w) { return (w - v0.w).cross(e).norm(); });
      if (p2.second > flat) {
        verts.push_back(p2.first);
        const Vec3s n = (verts[1].w - v0.w).cross(verts[2].w - v0.w).normalized();
        const auto p3 = farthest({n, Vec3s(-n)}, [&](const Vec3s& w) { return std::abs(n.dot(w - v0.w)); });
        if (p3.second > flat) verts.push_back(p3.first);
      }
    }
    if (verts.size() < 4) {
      // The difference is flat (a polygon, segment or point) and holds the origin: the shapes touch without
      // depth. The witnesses are GJK's, whose weights put the origin on its simplex; the normal is that of
      // the difference's plane (any direction across a segment or a point).
      status = Degenerated;
      if (verts.size() == 3) {
        const Vec3s n = (verts[1].w - verts[0].w).cross(verts[2].w - verts[0].w);
        if (n.norm() > 0) normal = n.normalized();
      } else if (verts.size() == 2) {
        normal = (verts[1].w - verts[0].w).unitOrthogonal();
      }
      return status;
    }
  }
  for (const SimplexVertex& v : verts) scale = std::max(scale, v.w.norm());
  // Orient the tetrahedron so that its faces' normals point outwards.
  if (volume(verts) > 0) std::swap(verts[1], verts[2]);
  const Vec3s interior = (verts[0].w + verts[1].w + verts[2].w + verts[3].w) / 4;

  std::vector<Face> faces;
  faces.reserve(2 * std::min<std::size_t>(max_iterations, 1024) + 8);
  verts.reserve(std::min<std::size_t>(max_iterations, 1024) + 8);
  {
    // Faces of the tetrahedron and their neighbours: face i leaves out vertex 3 − i.
    static const int init[4][3] = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};
    for (const auto& t : init) {
      Face f;
      if (!setPlane(verts, t[0], t[1], t[2], f)) return status = Failed;
      faces.push_back(f);
    }
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 3; ++k) {
        const int a = faces[i].v[k], b = faces[i].v[(k + 1) % 3];
        for (int j = 0; j < 4; ++j)
          for (int m = 0; m < 3; ++m)
            if (faces[j].v[m] == b && faces[j].v[(m + 1) % 3] == a) {
              faces[i].adj[k] = j;
              faces[i].adj_edge[k] = m;
            }
      }
  }

  // Rounding of a plane test: products of coordinates of the size of the difference.
  const Scalar eps = 2e-15 * std::max(scale, Scalar(1e-300));
  // The stop test: the support along the nearest face's normal is no farther than the tolerance from the
  // face's plane, the tolerance relative to the size of the difference once that exceeds one.
  const Scalar tol = std::max(tolerance * std::max(Scalar(1), scale), 4 * eps);
  std::vector<HorizonEdge> horizon;
  std::vector<int> removed;
  std::vector<Face> fresh;
  // The flood's stack: a face, how many of its edges were looked across, the edge it was entered by.
  struct Step {
    int face, k, entry;
  };
  std::vector<Step> walk;
  // The faces by distance, nearest on top; removed faces leave it when they reach the top.
  std::vector<std::pair<Scalar, int>> queue;
  const auto farther = [](const std::pair<Scalar, int>& x, const std::pair<Scalar, int>& y) { return x > y; };
  auto enqueue = [&](int i) {
    queue.emplace_back(faces[i].d, i);
    std::push_heap(queue.begin(), queue.end(), farther);
  };
  for (int i = 0; i < 4; ++i) enqueue(i);
  auto nearest = [&]() {
    while (!queue.empty() && !faces[queue.front().second].alive) {
      std::pop_heap(queue.begin(), queue.end(), farther);
      queue.pop_back();
    }
    return queue.empty() ? -1 : queue.front().second;
  };
  int best = -1, last_best = -1;
  status = Failed;
  for (; iterations < max_iterations; ++iterations) {
    best = nearest();
    if (best < 0) break;
    // The polytope only grows, so its nearest face never comes nearer: when it does, rounding has folded a
    // face inwards (thin faces on the flat parts of the difference) and the faces from then on are not to be
    // trusted; the last nearest face stands.
    if (last_best >= 0 && faces[best].d < faces[last_best].d - tol) {
      best = last_best;
      status = AccuracyReached;
      break;
    }
    last_best = best;
    const Face closest = faces[best];
    const SimplexVertex w = supportAlong(closest.n);
    const Scalar gap = closest.n.dot(w.w) - closest.d;
    if (gap <= tol && (gap <= 4 * eps || gap <= kNormalTolerance * footClearance(verts, closest))) {
      status = Valid;
      break;
    }
    // The visible region, flooded from the nearest face (visible, since w lies beyond its plane by more
    // than the tolerance). Its boundary, walked in order, is the horizon that w is joined to.
    horizon.clear();
    removed.assign(1, best);
    faces[best].alive = false;
    walk.assign(1, {best, 0, -1});
    while (!walk.empty()) {
      Step& st = walk.back();
      if (st.k == 3) {
        walk.pop_back();
        continue;
      }
      const int e = st.entry < 0 ? st.k : (st.entry + 1 + st.k) % 3;
      if (st.entry >= 0 && st.k == 2) {
        walk.pop_back();
        continue;
      }
      ++st.k;
      const Face& f = faces[st.face];
      const int g = f.adj[e];
      if (!faces[g].alive) continue;
      const Face& fg = faces[g];
      if (fg.n.dot(w.w - verts[fg.v[0]].w) > eps) {
        faces[g].alive = false;
        removed.push_back(g);
        walk.push_back({g, 0, f.adj_edge[e]});
      } else {
        horizon.push_back({f.v[e], f.v[(e + 1) % 3], g, f.adj_edge[e]});
      }
    }
    // The new faces, checked before any is kept: each must be a proper triangle facing away from the
    // polytope's interior, and the horizon a closed loop.
    const int iw = static_cast<int>(verts.size());
    verts.push_back(w);
    fresh.clear();
    bool ok = horizon.size() >= 3;
    for (std::size_t i = 0; ok && i < horizon.size(); ++i) {
      const HorizonEdge& h = horizon[i];
      Face f;
      ok = h.b == horizon[(i + 1) % horizon.size()].a && setPlane(verts, h.a, h.b, iw, f) &&
           f.n.dot(interior - w.w) < 0;
      fresh.push_back(f);
    }
    if (!ok) {
      // Rounding keeps the polytope from growing any more: the nearest face stands.
      verts.pop_back();
      for (int r : removed) faces[r].alive = true;
      status = AccuracyReached;
      break;
    }
    const int first = static_cast<int>(faces.size()), count = static_cast<int>(fresh.size());
    for (int i = 0; i < count; ++i) {
      Face& f = fresh[i];
      const HorizonEdge& h = horizon[i];
      f.adj[0] = h.face;
      f.adj_edge[0] = h.edge;
      faces[h.face].adj[h.edge] = first + i;
      faces[h.face].adj_edge[h.edge] = 0;
      f.adj[1] = first + (i + 1) % count;
      f.adj_edge[1] = 2;
      f.adj[2] = first + (i + count - 1) % count;
      f.adj_edge[2] = 1;
      faces.push_back(f);
      enqueue(first + i);
    }
  }
  if (status == Failed) best = last_best >= 0 ? last_best : nearest();
  if (best < 0) return status = Failed;
  const Face& f = faces[best];
  depth = std::max(Scalar(0), f.d);
  normal = f.n;
  for (int k = 0; k < 3; ++k) face_vertex[k] = verts[f.v[k]];
  barycentric(face_vertex[0].w, face_vertex[1].w, face_vertex[2].w, normal, f.d * normal, face_lambda);
  refine(shape, hint, f.d, eps, tol);
  return status;
}

void EPA::refine(const MinkowskiDiff& shape, support_func_guess_t& hint, Scalar lower, Scalar eps, Scalar tol) {
  // On a curved part of the difference the face normal is off by about the square root of the face's gap
  // over the curvature: Newton steps on the support value bring it to the deepest direction nearby. Faces
  // that lie on the difference's boundary (flat parts, polytopes) are exact and keep their witnesses.
  // Where EPA stopped short (out of steps, or rounding kept it from growing) on a kink of the support
  // value (an edge between a flat and a curved part), the directions across the face's edges are searched
  // by golden sections. The answer is then the lowest support value found: a depth that leaves the pair
  // touching or just apart when moved by it, never still overlapping.
  SimplexVertex v;
  shape.support(normal, v.w0, v.w1, hint);
  if (normal.dot(v.w0 - v.w1) - lower <= 4 * eps) return;
  SupportSample at;
  bool settled;
  const bool improved = lowestSupportNear(shape, normal, hint, eps, at, settled);
  if (!settled && at.g - lower > tol) {
    for (int k = 0; k < 3; ++k) {
      const SupportSample across =
          lowestAcross(shape, at.n, face_vertex[(k + 1) % 3].w - face_vertex[k].w, hint);
      if (across.g < at.g - eps) at = across;
    }
    useSupport(at.n, at.v, at.g);
    return;
  }
  if (improved) useSupport(at.n, at.v, at.g);
}

void EPA::useSupport(const Vec3s& n, const SimplexVertex& v, Scalar h) {
  // The depth and normal of the direction found, and witnesses from its support pair moved half each
  // along the tangent so that they differ by exactly the depth along the normal.
  normal = n;
  depth = std::max(Scalar(0), h);
  const Vec3s half_tangent = (v.w - h * n) / 2;
  face_vertex[0] = v;
  face_vertex[0].w0 -= half_tangent;
  face_vertex[0].w1 += half_tangent;
  face_vertex[0].w = face_vertex[0].w0 - face_vertex[0].w1;
  face_lambda[0] = 1;
  face_lambda[1] = face_lambda[2] = 0;
}

void EPA::getWitnessPointsAndNormal(const MinkowskiDiff& shape, Vec3s& w0, Vec3s& w1, Vec3s& n) const {
  w0 = face_lambda[0] * face_vertex[0].w0 + face_lambda[1] * face_vertex[1].w0 + face_lambda[2] * face_vertex[2].w0;
  w1 = face_lambda[0] * face_vertex[0].w1 + face_lambda[1] * face_vertex[1].w1 + face_lambda[2] * face_vertex[2].w1;
  n = normal;
  if (!shape.supportsIncludeRadii()) {
    w0 += shape.swept_sphere_radius[0] * n;
    w1 -= shape.swept_sphere_radius[1] * n;
  }
}

}  // namespace details
}  // namespace ostrel
