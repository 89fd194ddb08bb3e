#pragma once
// Certified bounds on the signed distance of two placed convex primitives, without GJK or EPA.
//
// The signed distance of A and B is that of the origin to their difference D = B − A (positive outside,
// minus the depth inside), and for every unit u (from A towards B)
//     sd = max_u φ(u),   φ(u) = −h_D(−u) = −(h_A(u) + h_B(−u)),
// h being support values: every direction gives a lower bound (a separating plane when apart; when they
// overlap, the overlap along −u bounds the depth from above). Upper bounds come from points of D: a closed
// triangulated surface S whose vertices are support points of D lies in D, so dist(0, S) bounds the
// distance when apart, and when S winds around the origin every way out of D crosses S, so −dist(0, S)
// bounds sd from above. The surface grows where it comes nearest to the origin (by the support point
// along the outward direction there) until the interval is as narrow as asked.
//
// Closed forms replace the search where they exist: a sphere against any shape (the shape's point
// distance at the centre), capsule against capsule (segment distance), half-spaces and planes (support
// values along their normal), and polytopes: overlapping, the depth is the least overlap along the face
// normals and edge-pair cross products, which hold every face normal of D; apart, the distance of their
// nearest features.

#include <array>
#include <cstdint>
#include <queue>
#include <random>
#include <unordered_map>
#include <vector>

#include "shape-reference.hpp"

namespace ostrel_test {

/// An interval that holds the exact signed distance. `converged` is false when the refinement stopped
/// (iteration cap) before the interval was as narrow as asked; the bounds still hold.
struct DistanceBounds {
  Scalar lo = -kInfinity;
  Scalar hi = kInfinity;
  bool converged = true;

  Scalar width() const { return hi - lo; }
  bool contains(Scalar d, Scalar tol) const { return d >= lo - tol && d <= hi + tol; }
};

/// What a placement built by construction knows: the direction n from A towards B along which the pair
/// was placed, and the point b − a of D (b on B, a on A) that the construction put at g·n.
struct ContactHint {
  Vec3s direction = Vec3s::Zero();
  Vec3s difference_point = Vec3s::Zero();
  bool has_direction = false;
  bool has_point = false;
};

namespace contact_reference {

/// Support of D = B − A along u, and its value.
struct Difference {
  const PlacedShape& a;
  const PlacedShape& b;
  Vec3s support(const Vec3s& u) const { return b.support(u) - a.support(-u); }
  Scalar value(const Vec3s& u) const { return b.supportValue(u) + a.supportValue(-u); }
};

/// Scale of the coordinates involved, for the rounding slack of the bounds.
inline Scalar magnitude(const PlacedShape& p) {
  Scalar m = p.tf.getTranslation().norm() + p.swept();
  if (isUnbounded(*p.shape)) {
    Vec3s n;
    Scalar d;
    p.worldPlane(n, d);
    return m + std::abs(d);
  }
  Scalar r = 0;
  for (int k = 0; k < 3; ++k)
    for (Scalar s : {-1.0, 1.0}) r = std::max(r, localSupport(*p.shape, s * Vec3s::Unit(k)).norm());
  return m + std::sqrt(3.0) * r;
}

/// Exact signed distance when one of the shapes is a half-space or a plane (the other bounded, or both
/// boundaries parallel); NaN when the pair overlaps without bound.
inline Scalar unboundedPairDistance(const PlacedShape& a, const PlacedShape& b) {
  const bool a_unbounded = isUnbounded(*a.shape);
  const PlacedShape& flat = a_unbounded ? a : b;
  const PlacedShape& other = a_unbounded ? b : a;
  Vec3s n;
  Scalar d;
  flat.worldPlane(n, d);
  const Scalar r = flat.swept();
  const Scalar high = other.supportValue(n), low = -other.supportValue(-n);
  if (flat.shape->getNodeType() == ostrel::GEOM_HALFSPACE) {
    // The other shape's lowest point along n against n·x <= d + r.
    if (!std::isfinite(low)) return std::numeric_limits<Scalar>::quiet_NaN();
    return low - d - r;
  }
  // A plane grown into the slab |n·x − d| <= r: apart below or above it, else pushed out the shorter way.
  if (!std::isfinite(low) && !std::isfinite(high)) return std::numeric_limits<Scalar>::quiet_NaN();
  if (low - d > r) return low - d - r;
  if (d - high > r) return d - high - r;
  return -std::min(std::isfinite(high) ? high - (d - r) : kInfinity, std::isfinite(low) ? d + r - low : kInfinity);
}

/// Unsigned distance of two segments: the distance from a point of the first to the second is convex in
/// its parameter, so a golden-section search finds the least one to the last bits.
inline Scalar segmentDistance(const Vec3s& p0, const Vec3s& p1, const Vec3s& q0, const Vec3s& q1) {
  auto f = [&](Scalar s) {
    const Vec3s p = p0 + s * (p1 - p0);
    return (p - closestOnSegment(p, q0, q1)).norm();
  };
  const Scalar ratio = 0.5 * (std::sqrt(5.0) - 1);
  Scalar lo = 0, hi = 1, x1 = hi - ratio, x2 = ratio, f1 = f(x1), f2 = f(x2);
  for (int k = 0; k < 90; ++k) {  // 0.618^90 < 1e-18
    if (f1 <= f2) {
      hi = x2, x2 = x1, f2 = f1;
      x1 = hi - ratio * (hi - lo), f1 = f(x1);
    } else {
      lo = x1, x1 = x2, f1 = f2;
      x2 = lo + ratio * (hi - lo), f2 = f(x2);
    }
  }
  return std::min({f1, f2, f(0), f(1)});
}

inline void capsuleSegment(const PlacedShape& p, Vec3s& e0, Vec3s& e1) {
  const Vec3s axis = p.tf.getRotation().col(2) * static_cast<const ostrel::Capsule&>(*p.shape).halfLength;
  e0 = p.tf.getTranslation() - axis;
  e1 = p.tf.getTranslation() + axis;
}

/// A polytope's boundary in the world: its corners and triangles over them (a box's faces split in two,
/// a triangle its own one).
struct PolytopeBoundary {
  std::vector<Vec3s> corners;
  std::vector<std::array<int, 3>> triangles;
};

inline PolytopeBoundary polytopeBoundary(const PlacedShape& p) {
  using namespace ostrel;
  PolytopeBoundary out;
  switch (p.shape->getNodeType()) {
    case GEOM_BOX: {
      // Corner i has the sign of axis k in its bit k; a face holds the corners that agree in one bit.
      const Vec3s& h = static_cast<const Box&>(*p.shape).halfSide;
      for (int i = 0; i < 8; ++i)
        out.corners.push_back(p.tf.transform(Vec3s(i & 1 ? h[0] : -h[0], i & 2 ? h[1] : -h[1], i & 4 ? h[2] : -h[2])));
      for (int k = 0; k < 3; ++k)
        for (int side = 0; side < 2; ++side) {
          const int j = 1 << ((k + 1) % 3), l = 1 << ((k + 2) % 3), o = side << k;
          out.triangles.push_back({o, o | j, o | j | l});
          out.triangles.push_back({o, o | j | l, o | l});
        }
      break;
    }
    case GEOM_TRIANGLE: {
      const TriangleP& t = static_cast<const TriangleP&>(*p.shape);
      out.corners = {p.tf.transform(t.a), p.tf.transform(t.b), p.tf.transform(t.c)};
      out.triangles.push_back({0, 1, 2});
      break;
    }
    case GEOM_CONVEX: {
      const Convex<Triangle>& c = static_cast<const Convex<Triangle>&>(*p.shape);
      for (unsigned int i = 0; i < c.num_points; ++i) out.corners.push_back(p.tf.transform((*c.points)[i]));
      for (unsigned int f = 0; f < c.num_polygons; ++f) {
        const Triangle& t = (*c.polygons)[f];
        out.triangles.push_back({int(t[0]), int(t[1]), int(t[2])});
      }
      break;
    }
    default:
      break;
  }
  return out;
}

/// The sides of a boundary's triangles, each once.
inline std::vector<std::array<int, 2>> boundarySides(const PolytopeBoundary& p) {
  std::vector<std::array<int, 2>> sides;
  for (const auto& t : p.triangles)
    for (int k = 0; k < 3; ++k) sides.push_back({std::min(t[k], t[(k + 1) % 3]), std::max(t[k], t[(k + 1) % 3])});
  std::sort(sides.begin(), sides.end());
  sides.erase(std::unique(sides.begin(), sides.end()), sides.end());
  return sides;
}

/// Directions that hold every face normal of the difference of two polytopes: the face normals of each
/// and the cross products of their edges. A triangle's normal crossed with every edge of the pair is
/// added too: two triangles in one plane have a flat difference, whose sides face along those.
inline void polytopeFeatures(const PlacedShape& p, std::vector<Vec3s>& normals, std::vector<Vec3s>& edges,
                             std::vector<Vec3s>& flat_normals) {
  if (p.shape->getNodeType() == ostrel::GEOM_BOX) {
    const Matrix3s& R = p.tf.getRotation();
    for (int k = 0; k < 3; ++k) normals.push_back(R.col(k)), edges.push_back(R.col(k));
    return;
  }
  const PolytopeBoundary boundary = polytopeBoundary(p);
  const auto& v = boundary.corners;
  const std::size_t first = normals.size();
  for (const auto& t : boundary.triangles) {
    const Vec3s n = (v[t[1]] - v[t[0]]).cross(v[t[2]] - v[t[0]]);
    if (n.norm() > 0) normals.push_back(n.normalized());
  }
  for (const auto& s : boundarySides(boundary)) {
    const Vec3s e = v[s[1]] - v[s[0]];
    if (e.norm() > 0) edges.push_back(e.normalized());
  }
  if (p.shape->getNodeType() == ostrel::GEOM_TRIANGLE) flat_normals.insert(flat_normals.end(), normals.begin() + first, normals.end());
}

inline bool isPolytope(const ShapeBase& s) {
  const int t = s.getNodeType();
  return s.swept_sphere_radius == 0 && (t == ostrel::GEOM_BOX || t == ostrel::GEOM_TRIANGLE || t == ostrel::GEOM_CONVEX);
}

/// Least support value of D over the polytope pair's candidate directions (both signs): minus the exact
/// signed distance when positive (the pair overlaps), else a separating plane's gap (a lower bound).
inline Scalar leastPolytopeOverlap(const Difference& D) {
  std::vector<Vec3s> normals, edges_a, edges_b, flat;
  polytopeFeatures(D.a, normals, edges_a, flat);
  polytopeFeatures(D.b, normals, edges_b, flat);
  auto addCross = [&](const Vec3s& x, const Vec3s& y) {
    const Vec3s n = x.cross(y);
    if (n.norm() > 1e-12) normals.push_back(n.normalized());
  };
  for (const Vec3s& ea : edges_a)
    for (const Vec3s& eb : edges_b) addCross(ea, eb);
  for (const Vec3s& f : flat)
    for (const auto* edges : {&edges_a, &edges_b})
      for (const Vec3s& e : *edges) addCross(f, e);
  Scalar least = kInfinity;
  for (const Vec3s& n : normals) least = std::min({least, D.value(n), D.value(-n)});
  return least;
}

/// Distance of two polytopes that do not overlap: the least over their closest features, a corner of
/// one against a boundary triangle of the other, or a side of one against a side of the other (when
/// they are apart, their nearest points lie on their boundaries).
inline Scalar polytopeDistance(const PlacedShape& a, const PlacedShape& b) {
  const PolytopeBoundary pa = polytopeBoundary(a), pb = polytopeBoundary(b);
  Scalar least = kInfinity;
  auto cornersAgainst = [&](const PolytopeBoundary& from, const PolytopeBoundary& to) {
    const auto& v = to.corners;
    for (const Vec3s& x : from.corners)
      for (const auto& t : to.triangles) least = std::min(least, (x - closestOnTriangle(x, v[t[0]], v[t[1]], v[t[2]])).norm());
  };
  cornersAgainst(pa, pb);
  cornersAgainst(pb, pa);
  const auto sides_a = boundarySides(pa), sides_b = boundarySides(pb);
  for (const auto& s : sides_a)
    for (const auto& r : sides_b)
      least = std::min(least, segmentDistance(pa.corners[s[0]], pa.corners[s[1]], pb.corners[r[0]], pb.corners[r[1]]));
  return least;
}

/// Whether the difference of two polytopes is flat (no interior): every side of both lies in one plane's
/// directions, as with degenerate triangles (segments, points) or two triangles in parallel planes. Such a
/// pair never overlaps with depth: the signed distance is the distance of the sets, 0 where they meet.
inline bool flatDifference(const PlacedShape& a, const PlacedShape& b) {
  std::vector<Vec3s> sides;
  for (const PlacedShape* p : {&a, &b}) {
    const PolytopeBoundary boundary = polytopeBoundary(*p);
    for (const auto& s : boundarySides(boundary)) {
      const Vec3s e = boundary.corners[s[1]] - boundary.corners[s[0]];
      if (e.norm() > 0) sides.push_back(e.normalized());
    }
  }
  Vec3s normal = Vec3s::Zero();
  for (const Vec3s& e : sides)
    for (const Vec3s& f : sides)
      if (e.cross(f).norm() > normal.norm()) normal = e.cross(f);
  if (!(normal.norm() > 1e-9)) return true;  // every side along one line (or none)
  normal.normalize();
  for (const Vec3s& e : sides)
    if (std::abs(normal.dot(e)) > 1e-9) return false;
  return true;
}

/// A closed triangulated surface whose vertices are points of D, grown where it comes nearest to the
/// origin. It starts from the support points of 42 directions (an icosahedron split once, turned towards
/// the first direction), and each step adds the support point along the nearest triangle's outward
/// direction seen from the origin, replacing the triangles that see it (a patch that is a disc; else the
/// triangle alone). Every vertex is in D and the surface stays closed and consistently oriented whatever
/// rounding does to its convexity; the signed solid angles of its triangles, summed, tell whether it
/// winds around the origin.
class DifferenceSurface {
 public:
  DifferenceSurface(const Difference& D, const Vec3s& first_direction) : D_(D) { buildSphere(first_direction); }

  /// Grows the surface until hi − lo <= target or `max_steps` steps; lo and hi start at the bounds known.
  DistanceBounds refine(DistanceBounds bounds, Scalar target, int max_steps) {
    for (int step = 0;; ++step) {
      // Triangles are queued by a lower bound of their distance (`below`), so that the first one bounds
      // the distance of the whole surface from below; its nearest point c bounds it from above.
      const int t = nearestTriangle();
      const Vec3s c = closestPoint(t);
      const Scalar near = c.norm(), below = tris_[t].below;
      const Scalar winding = solid_angle_ / (4 * M_PI);
      const bool winds = near > 0 && std::abs(winding - std::round(winding)) < 0.1 && std::round(winding) != 0;
      bounds.hi = std::min(bounds.hi, winds ? -below : near);
      // The surface grows outwards at its nearest point: along the triangle's normal where the origin
      // faces the triangle's inside (or lies on it, where the direction to it means nothing), else along
      // the direction to the nearest point: away from the origin when the surface winds around it,
      // towards it when not (the origin then lies beyond the surface, in D or out of it).
      const Vec3s n = normal(t);
      const Scalar size = (point(t, 1) - point(t, 0)).norm() + (point(t, 2) - point(t, 0)).norm();
      const Vec3s towards = near > 0 ? Vec3s((winds ? 1 : -1) * c / near) : Vec3s::Zero();
      const bool on_triangle = near <= 1e-12 * size;
      const bool faces_inside = n.norm() > 0 && near - std::abs(n.dot(point(t, 0))) <= 1e-9 * near;
      Vec3s q = towards;
      if (n.norm() > 0 && (on_triangle || faces_inside)) q = on_triangle || n.dot(towards) >= 0 ? n : Vec3s(-n);
      if (!(q.norm() > 0)) q = Vec3s::UnitZ();
      // A turn of 1e-12 rad at random settles ties (a face of D along q) one way or the other in turn,
      // so that every side of a face gets points; it loosens the bound by 1e-12 of the size at most.
      q = (q + 1e-12 * Vec3s(jitter_(rng_), jitter_(rng_), jitter_(rng_))).normalized();
      const Vec3s s = D_.support(q);
      bounds.lo = std::max(bounds.lo, -q.dot(s));
      if (!on_triangle && towards.dot(q) < 1 - 1e-12) bounds.lo = std::max(bounds.lo, -D_.value(towards));
      if (bounds.width() <= target) return bounds;
      if (step >= max_steps || !(q.dot(s - c) > 0)) {
        bounds.converged = false;
        return bounds;
      }
      // Apart from the origin, a widened patch usually closes in faster, but it can also carry the
      // surface away; once the distance has stalled the patch is kept to the triangles that must go.
      if (near < nearest_so_far_) nearest_so_far_ = near, stalled_ = 0;
      else ++stalled_;
      insert(t, s, c, winds || stalled_ < 20);
    }
  }

 private:
  struct Triangle {
    int v[3];
    bool alive;
    Scalar below;  // a lower bound of its distance from the origin
  };
  struct Queued {
    Scalar distance;
    int t;
    bool operator>(const Queued& o) const { return distance > o.distance; }
  };

  static std::uint64_t key(int a, int b) { return (std::uint64_t(a) << 32) | std::uint32_t(b); }

  const Vec3s& point(int t, int k) const { return points_[tris_[t].v[k]]; }
  Vec3s closestPoint(int t) const { return closestOnTriangle(Vec3s::Zero(), point(t, 0), point(t, 1), point(t, 2)); }
  Vec3s normal(int t) const {
    const Vec3s n = (point(t, 1) - point(t, 0)).cross(point(t, 2) - point(t, 0));
    return n.norm() > 0 ? Vec3s(n.normalized()) : Vec3s::Zero();
  }

  static Scalar solidAngle(const Vec3s& a, const Vec3s& b, const Vec3s& c) {
    const Scalar la = a.norm(), lb = b.norm(), lc = c.norm();
    const Scalar num = a.dot(b.cross(c));
    const Scalar den = la * lb * lc + a.dot(b) * lc + a.dot(c) * lb + b.dot(c) * la;
    return 2 * std::atan2(num, den);
  }

  int addPoint(const Vec3s& p) {
    points_.push_back(p);
    return static_cast<int>(points_.size()) - 1;
  }

  /// The triangle's least height over the plane through its nearest point c normal to c: its distance
  /// when c is exact, a lower bound in every case (no point of the triangle lies nearer than the plane).
  Scalar lowerDistance(int t) const {
    const Vec3s c = closestPoint(t);
    const Scalar near = c.norm();
    if (!(near > 0)) return 0;
    Scalar below = near;
    for (int k = 0; k < 3; ++k) below = std::min(below, c.dot(point(t, k)) / near);
    return std::max(Scalar(0), below);
  }

  void addTriangle(int a, int b, int c) {
    tris_.push_back({{a, b, c}, true, 0});
    const int t = static_cast<int>(tris_.size()) - 1;
    edges_[key(a, b)] = t;
    edges_[key(b, c)] = t;
    edges_[key(c, a)] = t;
    solid_angle_ += solidAngle(points_[a], points_[b], points_[c]);
    tris_[t].below = lowerDistance(t);
    queue_.push({tris_[t].below, t});
  }

  void kill(int t) {
    Triangle& tri = tris_[t];
    tri.alive = false;
    solid_angle_ -= solidAngle(points_[tri.v[0]], points_[tri.v[1]], points_[tri.v[2]]);
    for (int k = 0; k < 3; ++k) edges_.erase(key(tri.v[k], tri.v[(k + 1) % 3]));
  }

  int nearestTriangle() {
    while (!tris_[queue_.top().t].alive) queue_.pop();
    return queue_.top().t;
  }

  /// Whether s lies on the outer side of the triangle's plane.
  bool sees(int t, const Vec3s& s) const {
    const Vec3s n = normal(t);
    return n.dot(s - point(t, 0)) > 1e-15 * (s.norm() + point(t, 0).norm());
  }

  /// Triangles that share the feature of t that holds c: the neighbour across a side, or every
  /// triangle about a corner (c would stay on the surface if these were kept).
  std::vector<int> sharing(int t, const Vec3s& c) const {
    const Scalar tol = 1e-12 * ((point(t, 1) - point(t, 0)).norm() + (point(t, 2) - point(t, 0)).norm());
    std::vector<int> out{t};
    for (int k = 0; k < 3; ++k) {
      const int v = tris_[t].v[k];
      if ((points_[v] - c).norm() > tol) continue;
      // The fan about corner v: from each triangle, across its side (v, next) to the one holding (next, v).
      int at = t;
      for (int guard = 0; guard < 1000; ++guard) {
        const Triangle& tri = tris_[at];
        int i = 0;
        while (tri.v[i] != v) ++i;
        at = edges_.at(key(tri.v[(i + 1) % 3], v));
        if (at == t) break;
        out.push_back(at);
      }
      return out;
    }
    for (int k = 0; k < 3; ++k) {
      const int a = tris_[t].v[k], b = tris_[t].v[(k + 1) % 3];
      if ((closestOnSegment(c, points_[a], points_[b]) - c).norm() <= tol) out.push_back(edges_.at(key(b, a)));
    }
    return out;
  }

  /// The sides of a patch whose twins lie outside it, as a map from each side's start to its end when
  /// they form one loop (the patch is a disc); empty otherwise.
  std::unordered_map<int, int> boundaryLoop(const std::vector<int>& patch) const {
    std::unordered_map<int, bool> in_patch;
    for (int p : patch) in_patch[p] = true;
    std::unordered_map<int, int> next;
    for (int p : patch)
      for (int k = 0; k < 3; ++k) {
        const int a = tris_[p].v[k], b = tris_[p].v[(k + 1) % 3];
        if (in_patch.count(edges_.at(key(b, a)))) continue;
        if (next.count(a)) return {};  // a corner met twice: not a disc
        next[a] = b;
      }
    if (next.empty()) return {};
    const int first = next.begin()->first;
    int v = first;
    std::size_t length = 0;
    do {
      const auto it = next.find(v);
      if (it == next.end()) return {};
      v = it->second;
      ++length;
    } while (v != first && length <= next.size());
    if (v != first || length != next.size()) return {};
    return next;
  }

  /// Adds s: replaces the triangles that must go (those sharing the feature that holds c) and, when
  /// `widen`, the ones next to them that see s, when they form a disc; else only the ones that must go,
  /// or t alone. (Seen from outside, a tent over the triangles that must go always comes nearer to the
  /// origin; a widened patch may not.)
  void insert(int t, const Vec3s& s, const Vec3s& c, bool widen) {
    const std::vector<int> needed = sharing(t, c);
    std::vector<int> patch = needed;
    std::unordered_map<int, bool> in_patch;
    for (int p : patch) in_patch[p] = true;
    for (std::size_t i = 0; widen && i < patch.size(); ++i)
      for (int k = 0; k < 3; ++k) {
        const Triangle& tri = tris_[patch[i]];
        const int other = edges_.at(key(tri.v[(k + 1) % 3], tri.v[k]));
        if (!in_patch.count(other) && sees(other, s)) {
          in_patch[other] = true;
          patch.push_back(other);
        }
      }
    std::unordered_map<int, int> loop = boundaryLoop(patch);
    if (loop.empty()) loop = boundaryLoop(patch = needed);
    if (loop.empty()) loop = boundaryLoop(patch = {t});
    const int m = addPoint(s);
    for (int p : patch) kill(p);
    for (const auto& side : loop) addTriangle(side.first, side.second, m);
  }

  /// An icosahedron split once (42 directions), turned so that its first vertex is `first_direction`,
  /// its vertices replaced by the support points of their directions.
  void buildSphere(const Vec3s& first_direction) {
    const Icosahedron ico;
    const Matrix3s turn = turnOnto(ico.corners[0], first_direction.normalized());
    std::vector<Vec3s> directions;
    for (const Vec3s& v : ico.corners) directions.push_back(turn * v);
    std::unordered_map<std::uint64_t, int> middle;
    auto mid = [&](int i, int j) {
      const std::uint64_t k = key(std::min(i, j), std::max(i, j));
      auto it = middle.find(k);
      if (it != middle.end()) return it->second;
      directions.push_back((directions[i] + directions[j]).normalized());
      return middle[k] = static_cast<int>(directions.size()) - 1;
    };
    std::vector<std::array<int, 3>> split;
    for (const auto& f : ico.faces) {
      const int ab = mid(f[0], f[1]), bc = mid(f[1], f[2]), ca = mid(f[2], f[0]);
      split.push_back({f[0], ab, ca});
      split.push_back({ab, f[1], bc});
      split.push_back({ca, bc, f[2]});
      split.push_back({ab, bc, ca});
    }
    for (const Vec3s& u : directions) addPoint(D_.support(u));
    for (const auto& f : split) addTriangle(f[0], f[1], f[2]);
  }

  const Difference& D_;
  std::vector<Vec3s> points_;
  std::vector<Triangle> tris_;
  std::unordered_map<std::uint64_t, int> edges_;  // directed side -> triangle holding it
  std::priority_queue<Queued, std::vector<Queued>, std::greater<Queued>> queue_;
  Scalar solid_angle_ = 0;
  Scalar nearest_so_far_ = kInfinity;
  int stalled_ = 0;  // steps since the nearest distance last fell
  std::mt19937 rng_{12345};
  std::uniform_real_distribution<Scalar> jitter_{-1, 1};
};

}  // namespace contact_reference

/// Bounds on the signed distance of a and b by search alone (no closed form): the polytope candidates
/// when both are polytopes, then the refined surface of their difference. For any bounded pair.
inline DistanceBounds searchBounds(const PlacedShape& a, const PlacedShape& b, Scalar target,
                                   const ContactHint& hint = ContactHint(), int max_steps = 2000) {
  using namespace contact_reference;
  const Scalar slack = 1e-14 * (magnitude(a) + magnitude(b));
  const Difference D{a, b};
  DistanceBounds bounds;
  if (hint.has_direction) bounds.lo = -D.value(-hint.direction);
  if (hint.has_point) bounds.hi = hint.difference_point.norm();
  if (isPolytope(*a.shape) && isPolytope(*b.shape) && flatDifference(a, b)) {
    const Scalar exact = polytopeDistance(a, b);
    bounds.lo = exact - slack;
    bounds.hi = exact + slack;
    return bounds;
  }
  if (isPolytope(*a.shape) && isPolytope(*b.shape)) {
    // Apart along an axis: the nearest features give the distance. Else the axes claim an overlap of
    // -least, exact unless a proven lower bound says otherwise (then the search decides).
    const Scalar least = leastPolytopeOverlap(D);
    if (least < 0) {
      const Scalar exact = polytopeDistance(a, b);
      bounds.lo = std::max(bounds.lo, exact);
      bounds.hi = std::min(bounds.hi, exact);
    } else if (-least >= bounds.lo - slack) {
      bounds.hi = std::min(bounds.hi, -least);
    }
    bounds.lo = std::max(bounds.lo, -least);
  }
  if (bounds.width() > target) {
    const Vec3s first = hint.has_direction ? Vec3s(-hint.direction) : (b.tf.getTranslation() - a.tf.getTranslation());
    DifferenceSurface surface(D, first.norm() > 0 ? first : Vec3s::UnitZ());
    bounds = surface.refine(bounds, target, max_steps);
  }
  bounds.lo -= slack;
  bounds.hi += slack;
  return bounds;
}

/// The exact signed distance where a closed form exists (a half-space or a plane in the pair, a sphere,
/// two capsules), else NaN. Throws std::domain_error for a pair that overlaps without bound (two
/// boundaries that are not parallel, two half-spaces on the same side).
inline Scalar closedFormDistance(const PlacedShape& a, const PlacedShape& b) {
  using namespace contact_reference;
  const Scalar none = std::numeric_limits<Scalar>::quiet_NaN();
  auto bounded = [](Scalar d) {
    if (std::isnan(d)) throw std::domain_error("the pair overlaps without bound");
    return d;
  };
  const int ta = a.shape->getNodeType(), tb = b.shape->getNodeType();
  if (isUnbounded(*a.shape) && isUnbounded(*b.shape)) {
    // Two boundaries: only parallel ones are bounded; the plane's side that faces the other decides.
    Vec3s na, nb;
    Scalar da, db;
    a.worldPlane(na, da);
    b.worldPlane(nb, db);
    if (na.cross(nb).norm() > 1e-12) return bounded(none);
    const Scalar s = na.dot(nb) > 0 ? 1 : -1;  // b's boundary as na·x = s·db
    const bool ha = ta == ostrel::GEOM_HALFSPACE, hb = tb == ostrel::GEOM_HALFSPACE;
    const Scalar r = a.swept() + b.swept(), e = s * db;
    if (ha && hb) return bounded(s < 0 ? e - da - r : none);
    if (!ha && !hb) return std::abs(e - da) - r;
    // A plane and a half-space: the plane's height over the half-space's boundary, along its normal.
    return (ha ? e - da : s * (da - e)) - r;
  }
  if (isUnbounded(*a.shape) || isUnbounded(*b.shape)) return bounded(unboundedPairDistance(a, b));
  if (ta == ostrel::GEOM_SPHERE || tb == ostrel::GEOM_SPHERE) {
    const PlacedShape& ball = ta == ostrel::GEOM_SPHERE ? a : b;
    const PlacedShape& other = ta == ostrel::GEOM_SPHERE ? b : a;
    const Scalar r = static_cast<const ostrel::Sphere&>(*ball.shape).radius + ball.swept();
    return other.signedDistance(ball.tf.getTranslation()) - r;
  }
  if (ta == ostrel::GEOM_CAPSULE && tb == ostrel::GEOM_CAPSULE) {
    Vec3s a0, a1, b0, b1;
    capsuleSegment(a, a0, a1);
    capsuleSegment(b, b0, b1);
    const Scalar r = static_cast<const ostrel::Capsule&>(*a.shape).radius + a.swept() +
                     static_cast<const ostrel::Capsule&>(*b.shape).radius + b.swept();
    return segmentDistance(a0, a1, b0, b1) - r;
  }
  return none;
}

/// Bounds on the signed distance of a and b (swept spheres included): a closed form where one exists,
/// else the search, no wider than `target` unless it ran out of steps (then `converged` is false).
inline DistanceBounds signedDistanceBounds(const PlacedShape& a, const PlacedShape& b, Scalar target,
                                           const ContactHint& hint = ContactHint(), int max_steps = 2000) {
  const Scalar d = closedFormDistance(a, b);
  if (std::isnan(d)) return searchBounds(a, b, target, hint, max_steps);
  const Scalar slack = 1e-14 * (contact_reference::magnitude(a) + contact_reference::magnitude(b));
  DistanceBounds bounds;
  bounds.lo = d - slack;
  bounds.hi = d + slack;
  return bounds;
}

}  // namespace ostrel_test
