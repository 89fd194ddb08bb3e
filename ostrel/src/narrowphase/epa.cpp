// EPA: the depth and direction of the penetration of two convex cores, from GJK's final simplex.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "epa-polytope.hpp"
#include "ostrel/narrowphase/gjk.hpp"

namespace ostrel {
namespace details {

namespace {

/// The accuracy asked of the penetration normal, as the bound gap / clearance of the face's foot.
constexpr Scalar kNormalTolerance = 1e-7;

/// Supports of the difference along chosen directions, with the warm starts carried from one to the next.
struct SupportAlong {
  const MinkowskiDiff& shape;
  support_func_guess_t& hint;
  SimplexVertex operator()(const Vec3s& dir) const {
    SimplexVertex v;
    shape.support(dir, v.w0, v.w1, hint);
    v.w = v.w0 - v.w1;
    return v;
  }
  /// Of the supports along `dirs`, the one with the largest spread(w), and that spread.
  template <typename Spread>
  std::pair<SimplexVertex, Scalar> farthest(std::initializer_list<Vec3s> dirs, Spread&& spread) const {
    SimplexVertex best_v = (*this)(*dirs.begin());
    Scalar best = spread(best_v.w);
    for (auto it = dirs.begin() + 1; it != dirs.end(); ++it) {
      const SimplexVertex v = (*this)(*it);
      const Scalar sv = spread(v.w);
      if (sv > best) {
        best = sv;
        best_v = v;
      }
    }
    return std::make_pair(best_v, best);
  }
};

Scalar signedVolume(const SimplexVertex* p) {
  return (p[1].w - p[0].w).cross(p[2].w - p[0].w).dot(p[3].w - p[0].w);
}

/// A tetrahedron of supports spread as widely as the difference allows, from the vertex v0: the support
/// farthest from v0 along the axes, then the farthest from that line, then from that plane. Returns how many
/// of the four it found (fewer when the difference is flat: a polygon, a segment or a point); `scale`
/// grows to the largest distance found.
int spreadTetrahedron(const SupportAlong& support, const SimplexVertex& v0, SimplexVertex out[4], Scalar& scale) {
  out[0] = v0;
  const auto p1 = support.farthest(
      {Vec3s::UnitX(), -Vec3s::UnitX(), Vec3s::UnitY(), -Vec3s::UnitY(), Vec3s::UnitZ(), -Vec3s::UnitZ()},
      [&](const Vec3s& w) { return (w - v0.w).norm(); });
  scale = std::max(scale, p1.second);
  const Scalar flat = 1e-10 * scale;
  if (!(p1.second > flat)) return 1;
  out[1] = p1.first;
  const Vec3s e = (out[1].w - v0.w).normalized();
  const Vec3s u = e.unitOrthogonal(), v = e.cross(u);
  const auto p2 = support.farthest({u, Vec3s(-u), v, Vec3s(-v), Vec3s(u + v), Vec3s(-u - v)},
                                   [&](const Vec3s& w) { return (w - v0.w).cross(e).norm(); });
  if (!(p2.second > flat)) return 2;
  out[2] = p2.first;
  const Vec3s n = (out[1].w - v0.w).cross(out[2].w - v0.w).normalized();
  const auto p3 = support.farthest({n, Vec3s(-n)}, [&](const Vec3s& w) { return std::abs(n.dot(w - v0.w)); });
  if (!(p3.second > flat)) return 3;
  out[3] = p3.first;
  return 4;
}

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
  const SupportAlong support{shape, hint};

  // The start: GJK's tetrahedron when it is solid; otherwise (GJK stopped on a vertex, edge or face
  // through the origin, or on a flat tetrahedron) a tetrahedron of supports spread as widely as the
  // difference allows. EPA only needs a solid start: the signed face distances bring the origin inside as
  // the polytope grows.
  SimplexVertex start[4];
  Scalar scale = 0;
  for (int k = 0; k < s.rank; ++k) {
    start[k] = s.vertex[k];
    scale = std::max(scale, s.vertex[k].w.norm());
  }
  bool solid = s.rank == 4;
  if (solid) {
    const Scalar l = std::max({(start[1].w - start[0].w).norm(), (start[2].w - start[0].w).norm(),
                               (start[3].w - start[0].w).norm()});
    solid = std::abs(signedVolume(start)) > 1e-9 * l * l * l;
  }
  if (!solid) {
    const int found = spreadTetrahedron(support, s.vertex[0], start, scale);
    if (found < 4) {
      // The difference is flat and holds the origin: the shapes touch without depth. The witnesses are
      // GJK's, whose weights put the origin on its simplex; the normal is that of the difference's plane
      // (any direction across a segment or a point).
      status = Degenerated;
      if (found == 3) {
        const Vec3s n = (start[1].w - start[0].w).cross(start[2].w - start[0].w);
        if (n.norm() > 0) normal = n.normalized();
      } else if (found == 2) {
        normal = (start[1].w - start[0].w).unitOrthogonal();
      }
      return status;
    }
  }
  for (int k = 0; k < 4; ++k) scale = std::max(scale, start[k].w.norm());

  // Rounding of a plane test: products of coordinates of the size of the difference.
  const Scalar eps = 2e-15 * std::max(scale, Scalar(1e-300));
  // The stop test: the support along the nearest face's normal is no farther than the tolerance from the
  // face's plane, the tolerance relative to the size of the difference once that exceeds one.
  const Scalar tol = std::max(tolerance * std::max(Scalar(1), scale), 4 * eps);
  ExpandingPolytope polytope;
  if (!polytope.start(start, eps, max_iterations)) return status = Failed;

  int best = -1, last_best = -1;
  status = Failed;
  for (; iterations < max_iterations; ++iterations) {
    best = polytope.nearest();
    if (best < 0) break;
    // The polytope only grows, so its nearest face never comes nearer: when it does, rounding has folded a
    // face inwards (thin faces on the flat parts of the difference) and the faces from then on are not to be
    // trusted; the last nearest face stands.
    if (last_best >= 0 && polytope.face(best).d < polytope.face(last_best).d - tol) {
      best = last_best;
      status = AccuracyReached;
      break;
    }
    last_best = best;
    const EPAFace closest = polytope.face(best);
    const SimplexVertex w = support(closest.n);
    const Scalar gap = closest.n.dot(w.w) - closest.d;
    if (gap <= tol && (gap <= 4 * eps || gap <= kNormalTolerance * polytope.footClearance(closest))) {
      status = Valid;
      break;
    }
    if (!polytope.expand(best, w)) {
      // Rounding keeps the polytope from growing any more: the nearest face stands.
      status = AccuracyReached;
      break;
    }
  }
  if (status == Failed) best = last_best >= 0 ? last_best : polytope.nearest();
  if (best < 0) return status = Failed;
  const EPAFace& f = polytope.face(best);
  depth = std::max(Scalar(0), f.d);
  normal = f.n;
  for (int k = 0; k < 3; ++k) face_vertex[k] = polytope.vertex(f.v[k]);
  barycentric(face_vertex[0].w, face_vertex[1].w, face_vertex[2].w, normal, f.d * normal, face_lambda);
  refine(shape, hint, f.d, eps, tol);
  return status;
}

}  // namespace details
}  // namespace ostrel
