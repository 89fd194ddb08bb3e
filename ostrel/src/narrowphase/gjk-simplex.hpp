#pragma once
// Projection of the origin on a GJK simplex: the face that holds the closest point and its barycentric
// weights. Inline: it runs once per GJK step, inside the loop of each pair of shape kinds.

#include <initializer_list>
#include <limits>
#include <stdexcept>

#include "ostrel/narrowphase/gjk.hpp"

namespace ostrel {
namespace details {
namespace projection {

/// The face of a simplex that holds the point closest to the origin: its vertices and their weights,
/// applied to the simplex only once the projection is done (no copies of whole simplices on the way).
struct Pick {
  int rank = 0;
  int id[4] = {0, 0, 0, 0};
  Scalar lambda[4] = {0, 0, 0, 0};
};

inline void keep(Pick& p, std::initializer_list<int> ids, std::initializer_list<Scalar> weights) {
  p.rank = 0;
  auto w = weights.begin();
  for (int i : ids) {
    p.id[p.rank] = i;
    p.lambda[p.rank++] = *w++;
  }
}

/// Reduces the simplex to the picked face.
inline void apply(Simplex& s, const Pick& p) {
  // The ids are increasing: each kept vertex moves down or stays, so the moves run in place.
  for (int k = 0; k < p.rank; ++k) {
    if (p.id[k] != k) s.vertex[k] = s.vertex[p.id[k]];
    s.lambda[k] = p.lambda[k];
  }
  for (int k = p.rank; k < 4; ++k) s.lambda[k] = 0;
  s.rank = p.rank;
}

inline Vec3s projectSegment(const Simplex& s, int ia, int ib, Pick& out) {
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
inline Vec3s bestConditionedNormal(const Vec3s& a, const Vec3s& b, const Vec3s& c, Scalar& scale2) {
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
inline Vec3s nearestEdge(const Simplex& s, int ia, int ib, int ic, Pick& out, Scalar& squared_norm) {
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
inline Vec3s projectTriangle(const Simplex& s, int ia, int ib, int ic, Pick& out) {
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

inline Vec3s projectTetrahedron(const Simplex& s, Pick& out) {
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
    // The origin is beyond this face when it lies on the other side from the opposite vertex, and is not
    // known to be inside when that vertex lies on the face's plane to rounding: a support found twice, off
    // by rounding, makes a sliver whose side tests have no sign. A face is skipped only when the origin is
    // clearly on its inner side: on a nearly flat tetrahedron the side tests round, and skipping the face
    // that holds the closest point would stall the descent.
    const bool same_side =
        !flat && side_origin * side_opposite > 0 &&
        side_opposite * side_opposite > 1e-24 * n.squaredNorm() * (*p[f[3]] - a).squaredNorm();
    if (!same_side) inside = false;
    if (same_side && side_origin * side_origin > 1e-18 * n.squaredNorm() * a.squaredNorm()) continue;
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

/// The closest point of the simplex to the origin and the face holding it, the simplex left as it is.
inline Vec3s pickNearestFace(const Simplex& s, Pick& out) {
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

}  // namespace projection
}  // namespace details
}  // namespace ostrel
