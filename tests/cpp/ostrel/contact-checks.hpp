#pragma once
// The properties every answer of `distance` and `collide` must have at and near contact, checked on the
// placements of contact-cases.hpp against the certified bounds of contact-reference.hpp: the signed
// distance, the normal (unit, from the first shape to the second, the pair apart or overlapping by the
// answer along it), the witness points (on their shapes, p2 − p1 = d·n), the verdict and depth of
// `collide`, continuity through contact, and mesh contacts equal to their triangle tested alone.

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "contact-cases.hpp"
#include "ostrel/bvh/bvh-model.hpp"
#include "ostrel/collision.hpp"
#include "ostrel/distance.hpp"

namespace ostrel_test {

/// A request and the accuracy it is held to, relative to the size of the shapes.
struct RequestKind {
  const char* name;
  Scalar solver_tolerance;  ///< gjk_tolerance and epa_tolerance of the request (0: the defaults)
  Scalar accuracy;          ///< allowed error of distances, depths and points, times the size
};
const RequestKind kRequestKinds[] = {{"default", 0, 1e-6}, {"tight", 1e-9, 1e-9}};
/// Allowed error of the normal's length.
constexpr Scalar kUnitTolerance = 1e-9;
/// Moving a pair by 2e-9 x size through contact changes the distance by at most this, times the size.
constexpr Scalar kContinuityTolerance = 1e-8;
/// A mesh contact's depth and normal against its triangle tested alone (depth times the size).
constexpr Scalar kMeshTolerance = 1e-9;
/// Width the reference narrows its interval to, times the size (a tenth of the tight accuracy; where
/// the search runs out of steps first it stays within the tight accuracy in every case seen).
constexpr Scalar kReferenceWidth = 1e-10;

struct Failure {
  std::string pair, kind, aspects, layout, request, check;
  Scalar scale = 0, gap = 0;
  int seed = 0;
  Scalar got = 0, lo = 0, hi = 0;  // the answer, and the interval it had to fall in

  /// The check with the request it failed under, unless that is the default one.
  std::string column() const { return request == "default" || request == "-" ? check : check + ":" + request; }
};

/// A failure record of a mesh placement under the default request (the pair, check and values left to fill).
inline Failure meshLabel(std::string kind, std::string aspects, const char* layout, Scalar scale, Scalar gap, int seed) {
  Failure f;
  f.kind = std::move(kind);
  f.aspects = std::move(aspects);
  f.layout = layout;
  f.scale = scale;
  f.gap = gap;
  f.seed = seed;
  f.request = "default";
  return f;
}

/// One cell of the table: a pair of kinds in order, their aspects, the scale and the layout.
struct Cell {
  Kind a, b;
  Aspect aspect_a, aspect_b;
  Scalar scale;
  Layout layout;

  std::string pair() const { return std::string(name(a)) + "-" + name(b); }
  /// The pair kind without order (the summary's rows).
  std::string kind() const {
    return a <= b ? pair() : std::string(name(b)) + "-" + name(a);
  }
  std::string aspects() const { return std::string(name(aspect_a)) + "/" + name(aspect_b); }
  /// A failure record naming the cell, the seed and the gap (the check and values left to fill).
  Failure label(int seed, Scalar gap) const {
    Failure f;
    f.pair = pair();
    f.kind = kind();
    f.aspects = aspects();
    f.layout = name(layout);
    f.scale = scale;
    f.gap = gap;
    f.seed = seed;
    return f;
  }
};


/// Failures found, and the placements tried per pair kind.
class FailureLog {
 public:
  bool print_each = false;

  void add(const Failure& f) {
    failures_.push_back(f);
    if (print_each) print(f);
  }
  void countPlacement(const std::string& kind) { ++placements_[kind]; }
  /// A placement whose reference came out wider than the tight accuracy (relative `width`): its tight
  /// checks hold the answer to that width only. Not a failure of the library.
  void noteLooseReference(const Failure& label, Scalar width) {
    ++loose_references_;
    if (print_each)
      std::printf("NOTE %-20s %-15s scale=%-5g gap=%-6g %-15s seed=%-4d reference width %.3g x size\n", label.pair.c_str(),
                  label.aspects.c_str(), label.scale, label.gap, label.layout.c_str(), label.seed, width);
  }

  const std::vector<Failure>& failures() const { return failures_; }
  std::size_t placements() const {
    std::size_t n = 0;
    for (const auto& p : placements_) n += p.second;
    return n;
  }

  static void print(const Failure& f) {
    std::printf("FAIL %-20s %-15s scale=%-5g gap=%-6g %-15s seed=%-4d %-7s %-17s got=%.17g expected=[%.17g, %.17g]\n",
                f.pair.c_str(), f.aspects.c_str(), f.scale, f.gap, f.layout.c_str(), f.seed, f.request.c_str(),
                f.check.c_str(), f.got, f.lo, f.hi);
  }

  /// The failing checks by pair kind, as the initialiser of the table test's list of checks failing today.
  void printFailingChecks() const {
    std::map<std::string, std::set<std::string>> by_kind;
    for (const Failure& f : failures_) by_kind[f.kind].insert(f.column());
    for (const auto& k : by_kind) {
      std::string line = "    {\"" + k.first + "\",\n     {";
      std::size_t start = line.size() - 6;
      for (const std::string& c : k.second) {
        const std::string item = "\"" + c + "\"" + (c == *k.second.rbegin() ? "}}," : ", ");
        if (line.size() - start + item.size() > 112) {
          line.pop_back();  // the space after the comma
          line += "\n      ";
          start = line.size() - 6;
        }
        line += item;
      }
      std::printf("%s\n", line.c_str());
    }
  }

  /// Failure counts by pair kind (rows) and check (columns), with the placements tried per kind.
  void printSummary() const {
    std::map<std::string, std::map<std::string, int>> table;
    std::set<std::string> checks;
    for (const Failure& f : failures_) {
      ++table[f.kind][f.column()];
      checks.insert(f.column());
    }
    std::printf("\n%zu failures in %zu placements (%zu references wider than the tight accuracy)\n%-20s %10s",
                failures_.size(), placements(), loose_references_, "pair kind", "placements");
    for (const std::string& c : checks) std::printf(" %*s", std::max<int>(6, c.size()), c.c_str());
    std::printf("\n");
    for (const auto& row : table) {
      auto it = placements_.find(row.first);
      std::printf("%-20s %10zu", row.first.c_str(), it == placements_.end() ? 0 : it->second);
      for (const std::string& c : checks) {
        auto cell = row.second.find(c);
        std::printf(" %*d", std::max<int>(6, c.size()), cell == row.second.end() ? 0 : cell->second);
      }
      std::printf("\n");
    }
  }

 private:
  std::vector<Failure> failures_;
  std::map<std::string, std::size_t> placements_;
  std::size_t loose_references_ = 0;
};

namespace contact_checks {

/// What one query answered, in the convention of distance results (for a contact: d = −depth).
struct Answer {
  Scalar d = 0;
  Vec3s n = Vec3s::Zero(), p1 = Vec3s::Zero(), p2 = Vec3s::Zero();
};

template <typename Request>
Request makeRequest(const RequestKind& kind) {
  Request r;
  if (kind.solver_tolerance > 0) r.gjk_tolerance = r.epa_tolerance = kind.solver_tolerance;
  return r;
}

/// The checks of one placement and request, writing failures labelled with the case.
struct Checker {
  const PlacedShape& A;
  const PlacedShape& B;
  const DistanceBounds& truth;
  const RequestKind& request;
  Scalar size;
  Failure label;
  FailureLog& log;

  Scalar tol() const { return request.accuracy * size; }

  void fail(const char* check, Scalar got, Scalar lo, Scalar hi) const {
    Failure f = label;
    f.request = request.name;
    f.check = check;
    f.got = got;
    f.lo = lo;
    f.hi = hi;
    log.add(f);
  }
  void expectWithin(const char* check, Scalar got, Scalar lo, Scalar hi) const {
    if (!(got >= lo && got <= hi)) fail(check, got, lo, hi);
  }

  /// The separation of the pair along n (minus the overlap): at most the signed distance for every unit
  /// n, equal to it along the right normal.
  Scalar separationAlong(const Vec3s& n) const { return -(A.supportValue(n) + B.supportValue(-n)); }

  /// Normal, direction, witness points and their offset of an answer whose signed distance is a.d.
  void expectGeometry(const Answer& a, const std::string& prefix) const {
    const Scalar t = tol();
    expectWithin((prefix + "normal").c_str(), a.n.norm(), 1 - kUnitTolerance, 1 + kUnitTolerance);
    if (a.n.norm() > 0) expectWithin((prefix + "direction").c_str(), separationAlong(a.n.normalized()), a.d - t, a.d + t);
    expectWithin((prefix + "witness1").c_str(), A.signedDistance(a.p1), -t, t);
    expectWithin((prefix + "witness2").c_str(), B.signedDistance(a.p2), -t, t);
    expectWithin((prefix + "offset").c_str(), (a.p2 - a.p1 - a.d * a.n).norm(), 0, t);
  }

  /// `distance` and its checks; returns the distance (NaN when the query threw).
  Scalar checkDistance() const {
    const auto req = makeRequest<ostrel::DistanceRequest>(request);
    ostrel::DistanceResult res;
    Answer a;
    try {
      a.d = ostrel::distance(A.shape, A.tf, B.shape, B.tf, req, res);
    } catch (const std::exception&) {
      fail("exception", 0, 0, 0);
      return std::numeric_limits<Scalar>::quiet_NaN();
    }
    a.n = res.normal;
    a.p1 = res.nearest_points[0];
    a.p2 = res.nearest_points[1];
    expectWithin("distance", a.d, truth.lo - tol(), truth.hi + tol());
    expectGeometry(a, "");
    return a.d;
  }

  /// `collide` with contacts: the verdict when the truth is clear of the tolerance, and the contact's
  /// depth and geometry.
  void checkCollide() const {
    const auto req = makeRequest<ostrel::CollisionRequest>(request);
    ostrel::CollisionResult res;
    try {
      ostrel::collide(A.shape, A.tf, B.shape, B.tf, req, res);
    } catch (const std::exception&) {
      fail("collide-exception", 0, 0, 0);
      return;
    }
    const bool hit = res.isCollision();
    if (truth.lo > tol() && hit) fail("verdict", res.getContact(0).penetration_depth, -kInfinity, 0);
    if (truth.hi < -tol() && !hit) fail("verdict", 0, -truth.hi, -truth.lo);
    if (!hit) return;
    const ostrel::Contact& c = res.getContact(0);
    expectWithin("depth", c.penetration_depth, -truth.hi - tol(), -truth.lo + tol());
    Answer a;
    a.d = -c.penetration_depth;
    a.n = c.normal;
    a.p1 = c.nearest_points[0];
    a.p2 = c.nearest_points[1];
    expectGeometry(a, "contact-");
  }
};

inline std::uint32_t mixSeed(std::initializer_list<std::uint32_t> parts) {
  std::uint32_t h = 2166136261u;
  for (std::uint32_t p : parts) h = (h ^ p) * 16777619u;
  return h;
}

inline std::uint32_t scaleIndex(Scalar scale) { return scale < 0.5 ? 0 : scale < 500 ? 1 : 2; }

}  // namespace contact_checks

/// The shapes of a cell and the random part of its placements at a seed, shared by every gap of it.
struct CellDraw {
  std::shared_ptr<ShapeBase> a, b;
  Pose pose;
};

inline CellDraw drawCell(const Cell& cell, int seed) {
  using namespace contact_checks;
  CellDraw draw;
  draw.a = makeShape(cell.a, cell.aspect_a, cell.scale);
  draw.b = makeShape(cell.b, cell.aspect_b, cell.scale);
  std::mt19937 rng(mixSeed({std::uint32_t(seed), std::uint32_t(cell.a), std::uint32_t(cell.b),
                            std::uint32_t(cell.aspect_a), std::uint32_t(cell.aspect_b), scaleIndex(cell.scale),
                            std::uint32_t(cell.layout)}));
  draw.pose = drawPose(*draw.a, *draw.b, cell.layout, cell.scale, rng);
  return draw;
}

/// The checks of one placement of a cell, at gap times the size (any gap for the centred layouts, which
/// have none), under every request; returns the default request's distance.
inline Scalar runPlacement(const Cell& cell, const CellDraw& draw, int seed, Scalar gap, FailureLog& log) {
  using namespace contact_checks;
  const Scalar size = cell.scale;
  const Placement p = placeAt(*draw.a, *draw.b, draw.pose, cell.layout, gap * size);
  const PlacedShape A{draw.a.get(), p.tfA}, B{draw.b.get(), p.tfB};
  const Failure label = cell.label(seed, centred(cell.layout) ? std::numeric_limits<Scalar>::quiet_NaN() : gap);
  const DistanceBounds truth = signedDistanceBounds(A, B, kReferenceWidth * size, p.hint);
  log.countPlacement(label.kind);
  // A reference wider than the tight accuracy lets tight answers through within its width: noted.
  if (!(truth.width() <= kRequestKinds[1].accuracy * size)) log.noteLooseReference(label, truth.width() / size);
  Scalar default_distance = 0;
  for (const RequestKind& request : kRequestKinds) {
    const Checker checker{A, B, truth, request, size, label, log};
    const Scalar d = checker.checkDistance();
    checker.checkCollide();
    if (&request == &kRequestKinds[0]) default_distance = d;
  }
  return default_distance;
}

/// Every gap of one cell at one seed (the centred layouts have no gap: one placement), with continuity
/// through contact over the gaps ±1e-9 and 0. Returns the number of placements run.
inline int runCell(const Cell& cell, int seed, FailureLog& log) {
  const CellDraw draw = drawCell(cell, seed);
  const Scalar size = cell.scale;
  const std::vector<Scalar> gaps = centred(cell.layout) ? std::vector<Scalar>{0} : kGaps;
  std::map<Scalar, Scalar> near_contact;  // default distance at the gaps around contact
  int placements = 0;
  for (Scalar gap : gaps) {
    const Scalar d = runPlacement(cell, draw, seed, gap, log);
    ++placements;
    if (std::abs(gap) <= 1e-9 && !centred(cell.layout)) near_contact[gap] = d;
  }
  if (near_contact.size() == 3) {
    Scalar lo = kInfinity, hi = -kInfinity;
    for (const auto& g : near_contact) lo = std::min(lo, g.second), hi = std::max(hi, g.second);
    if (!(hi - lo <= kContinuityTolerance * size)) {
      Failure f = cell.label(seed, 1e-9);
      f.request = "default";
      f.check = "continuity";
      f.got = hi - lo;
      f.lo = 0;
      f.hi = kContinuityTolerance * size;
      log.add(f);
    }
  }
  return placements;
}

namespace contact_checks {

/// A folded sheet of eight triangles over a 3 x 3 grid (its creases both convex and concave).
inline std::shared_ptr<ostrel::BVHModel<ostrel::OBBRSS>> foldedSheet(Scalar scale, std::vector<ostrel::TriangleP>& triangles) {
  const Scalar heights[3][3] = {{0, 0.2, 0}, {-0.15, 0.25, -0.1}, {0, 0.18, 0.05}};
  std::vector<Vec3s> v;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) v.push_back(scale * Vec3s(i - 1.0, j - 1.0, heights[i][j]));
  auto mesh = std::make_shared<ostrel::BVHModel<ostrel::OBBRSS>>();
  mesh->beginModel();
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      const int p = 3 * i + j, q = p + 3, r = p + 1, s = p + 4;
      for (const auto& t : {std::array<int, 3>{p, q, s}, std::array<int, 3>{p, s, r}}) {
        mesh->addTriangle(v[t[0]], v[t[1]], v[t[2]]);
        triangles.emplace_back(v[t[0]], v[t[1]], v[t[2]]);
      }
    }
  mesh->endModel();
  return mesh;
}

/// The first contact of `collide` with the given request, if any.
inline bool firstContact(const ostrel::CollisionGeometry* g1, const Transform3s& tf1, const ostrel::CollisionGeometry* g2,
                         const Transform3s& tf2, std::size_t max_contacts, ostrel::CollisionResult& res) {
  ostrel::CollisionRequest req;
  req.num_max_contacts = max_contacts;
  ostrel::collide(g1, tf1, g2, tf2, req, res);
  return res.isCollision();
}

}  // namespace contact_checks

/// Mesh contacts of a shape against a folded sheet, in both orders: each contact's depth and normal are
/// those of its triangle tested alone as a TriangleP, and the triangles in contact are those the
/// reference finds overlapping (clear of the default accuracy). The shape is placed at a gap near contact
/// of one triangle.
inline int runMeshCell(Kind kind, Aspect aspect, Scalar scale, int seed, FailureLog& log) {
  using namespace contact_checks;
  const auto shape = makeShape(kind, aspect, scale);
  std::vector<ostrel::TriangleP> triangles;
  const auto mesh = foldedSheet(scale, triangles);
  std::mt19937 rng(mixSeed({std::uint32_t(seed), 977u, std::uint32_t(kind), std::uint32_t(aspect), scaleIndex(scale)}));
  const ostrel::TriangleP& target = triangles[rng() % triangles.size()];
  const Layout layout = rng() % 2 ? Layout::Random : Layout::Faces;
  const Pose pose = drawPose(*shape, target, layout, scale, rng);
  const Scalar tol = kMeshTolerance * scale, clear = kRequestKinds[0].accuracy * scale;
  int placements = 0;
  for (Scalar gap : {-1e-3, -1e-5, -1e-9, 0.0, 1e-9}) {
    const Placement p = placeAt(*shape, target, pose, layout, gap * scale);
    std::vector<DistanceBounds> truth;
    for (const ostrel::TriangleP& t : triangles)
      truth.push_back(signedDistanceBounds(PlacedShape{shape.get(), p.tfA}, PlacedShape{&t, p.tfB}, kReferenceWidth * scale));
    Failure label = meshLabel(std::string(name(kind)) + "-mesh", std::string(name(aspect)) + "/-", name(layout), scale, gap, seed);
    log.countPlacement(label.kind);
    ++placements;
    auto fail = [&](const char* check, Scalar got, Scalar lo, Scalar hi) {
      Failure f = label;
      f.check = check;
      f.got = got;
      f.lo = lo;
      f.hi = hi;
      log.add(f);
    };
    for (bool mesh_first : {false, true}) {
      label.pair = mesh_first ? "mesh-" + std::string(name(kind)) : label.kind;
      auto run = [&](const ostrel::CollisionGeometry* other, std::size_t max_contacts, ostrel::CollisionResult& res) {
        return mesh_first ? firstContact(other, p.tfB, shape.get(), p.tfA, max_contacts, res)
                          : firstContact(shape.get(), p.tfA, other, p.tfB, max_contacts, res);
      };
      ostrel::CollisionResult on_mesh;
      try {
        run(mesh.get(), 2 * triangles.size(), on_mesh);
      } catch (const std::exception&) {
        fail("mesh-exception", 0, 0, 0);
        continue;
      }
      std::set<int> reported;
      for (const ostrel::Contact& c : on_mesh.getContacts()) {
        const int t = mesh_first ? c.b1 : c.b2;
        if (t < 0 || t >= int(triangles.size())) {
          fail("mesh-primitive", t, 0, triangles.size() - 1);
          continue;
        }
        reported.insert(t);
        if (truth[t].lo > clear) fail("mesh-extra", c.penetration_depth, -kInfinity, 0);
        else if (!(c.penetration_depth >= -truth[t].hi - clear && c.penetration_depth <= -truth[t].lo + clear))
          fail("mesh-truth", c.penetration_depth, -truth[t].hi, -truth[t].lo);
        ostrel::CollisionResult alone;
        if (!run(&triangles[t], 1, alone)) {
          fail("mesh-alone", c.penetration_depth, -kInfinity, 0);
          continue;
        }
        const ostrel::Contact& a = alone.getContact(0);
        if (!(std::abs(c.penetration_depth - a.penetration_depth) <= tol))
          fail("mesh-depth", c.penetration_depth, a.penetration_depth - tol, a.penetration_depth + tol);
        if (!((c.normal - a.normal).norm() <= kMeshTolerance)) fail("mesh-normal", (c.normal - a.normal).norm(), 0, kMeshTolerance);
      }
      for (std::size_t t = 0; t < triangles.size(); ++t)
        if (truth[t].hi < -clear && !reported.count(int(t))) fail("mesh-missing", 0, -truth[t].hi, -truth[t].lo);
    }
  }
  return placements;
}

namespace contact_checks {

/// What `distance` and `collide` (contacts on) answer for a pair, in the order given.
struct PairAnswer {
  Scalar distance = 0;
  Vec3s normal = Vec3s::Zero(), p1 = Vec3s::Zero(), p2 = Vec3s::Zero();
  bool hit = false;
  Scalar depth = 0;
  Vec3s contact_normal = Vec3s::Zero();
  int primitive = -2;  ///< the mesh's triangle of the distance result (b1 or b2 by order)
};

inline PairAnswer answer(const ostrel::CollisionGeometry* g1, const Transform3s& tf1, const ostrel::CollisionGeometry* g2,
                         const Transform3s& tf2, bool mesh_first) {
  PairAnswer a;
  ostrel::DistanceResult d;
  a.distance = ostrel::distance(g1, tf1, g2, tf2, ostrel::DistanceRequest(), d);
  a.normal = d.normal;
  a.p1 = d.nearest_points[0];
  a.p2 = d.nearest_points[1];
  a.primitive = mesh_first ? d.b1 : d.b2;
  ostrel::CollisionResult c;
  a.hit = firstContact(g1, tf1, g2, tf2, 1, c);
  if (a.hit) {
    a.depth = c.getContact(0).penetration_depth;
    a.contact_normal = c.getContact(0).normal;
  }
  return a;
}

/// The triangle's corners in one of their six orders.
inline ostrel::TriangleP reordered(const ostrel::TriangleP& t, int order) {
  const Vec3s c[3] = {t.a, t.b, t.c};
  static const int orders[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
  const int* o = orders[order];
  return ostrel::TriangleP(c[o[0]], c[o[1]], c[o[2]]);
}

/// A hand-built mesh of bounding volume BV holding the triangle (its first) and a second, ordinary one ten
/// sizes from it along `away` (a unit vector of the mesh's frame), through the index protocol (vertices,
/// then triangles of indices).
template <typename BV>
std::shared_ptr<ostrel::BVHModel<BV>> meshHolding(const ostrel::TriangleP& t, const Vec3s& away, Scalar size) {
  Eigen::Matrix<Scalar, Eigen::Dynamic, 3, Eigen::RowMajor> points(6, 3);
  const Vec3s far = (t.a + t.b + t.c) / 3 + 10 * size * away;
  points << t.a.transpose(), t.b.transpose(), t.c.transpose(), far.transpose(),
      (far + Vec3s(size, 0, 0)).transpose(), (far + Vec3s(0, size, 0)).transpose();
  Eigen::Matrix<std::int64_t, Eigen::Dynamic, 3, Eigen::RowMajor> triangles(2, 3);
  triangles << 0, 1, 2, 3, 4, 5;
  auto mesh = std::make_shared<ostrel::BVHModel<BV>>();
  mesh->beginModel();
  mesh->addVertices(points);
  mesh->addTriangles(triangles);
  mesh->endModel();
  return mesh;
}

}  // namespace contact_checks

/// A degenerate triangle (a segment, a point, collinear corners) against a shape, near contact, in every
/// order of its corners and in both orders of the pair: each order of corners answers as the table's
/// triangle (distance, collide's verdict and depth, to the default accuracy), and the triangle as the first
/// of a hand-built mesh (OBBRSS, OBB and AABB hierarchies; the mesh's other triangle farther from the
/// shape) answers exactly as it does alone, on that triangle: the same distance, points and normal, the
/// same contact and depth. Verdicts are compared where the distance is clear of the accuracy (touching,
/// rounding decides).
inline int runDegenerateMeshCell(Kind kind, Aspect degenerate, Scalar scale, int seed, FailureLog& log) {
  using namespace contact_checks;
  const auto shape = makeShape(kind, Aspect::Normal, scale);
  const auto canonical = std::static_pointer_cast<ostrel::TriangleP>(makeShape(Kind::Triangle, degenerate, scale));
  std::mt19937 rng(mixSeed({std::uint32_t(seed), 1409u, std::uint32_t(kind), std::uint32_t(degenerate), scaleIndex(scale)}));
  const Layout layout = unbounded(kind) || rng() % 2 ? Layout::Random : Layout::Faces;
  const Pose pose = drawPose(*shape, *canonical, layout, scale, rng);
  const Scalar exact = kMeshTolerance * scale, accuracy = kRequestKinds[0].accuracy * scale;
  int placements = 0;
  for (Scalar gap : {-1e-3, -1e-9, 0.0, 1e-9, 1e-3}) {
    const Placement p = placeAt(*shape, *canonical, pose, layout, gap * scale);
    const Vec3s away = pose.RB.transpose() * pose.n;  // from the shape, in the triangle's frame
    Failure label = meshLabel(std::string(name(degenerate)) + "-in-mesh", "normal/" + std::string(name(degenerate)),
                              name(layout), scale, gap, seed);
    log.countPlacement(label.kind);
    ++placements;
    for (bool triangle_first : {false, true}) {
      label.pair = triangle_first ? std::string(name(degenerate)) + "-" + name(kind) : std::string(name(kind)) + "-" + name(degenerate);
      auto run = [&](const ostrel::CollisionGeometry* t) {
        return triangle_first ? answer(t, p.tfB, shape.get(), p.tfA, true) : answer(shape.get(), p.tfA, t, p.tfB, false);
      };
      auto fail = [&](const std::string& check, Scalar got, Scalar lo, Scalar hi) {
        Failure f = label;
        f.check = check;
        f.got = got;
        f.lo = lo;
        f.hi = hi;
        log.add(f);
      };
      auto expectClose = [&](const std::string& check, const PairAnswer& got, const PairAnswer& want, Scalar tol, bool geometry) {
        if (!(std::abs(got.distance - want.distance) <= tol)) fail(check + "-distance", got.distance, want.distance - tol, want.distance + tol);
        if (got.hit != want.hit && std::abs(want.distance) > accuracy) fail(check + "-verdict", got.hit, want.hit, want.hit);
        if (got.hit && want.hit && !(std::abs(got.depth - want.depth) <= tol)) fail(check + "-depth", got.depth, want.depth - tol, want.depth + tol);
        if (!geometry) return;
        const Scalar off = std::max((got.p1 - want.p1).norm(), (got.p2 - want.p2).norm());
        if (!(off <= tol)) fail(check + "-witness", off, 0, tol);
        if (!((got.normal - want.normal).norm() <= kMeshTolerance)) fail(check + "-normal", (got.normal - want.normal).norm(), 0, kMeshTolerance);
        if (got.hit && want.hit && !((got.contact_normal - want.contact_normal).norm() <= kMeshTolerance))
          fail(check + "-contact-normal", (got.contact_normal - want.contact_normal).norm(), 0, kMeshTolerance);
      };
      PairAnswer want;
      try {
        want = run(canonical.get());
      } catch (const std::exception&) {
        fail("alone-exception", 0, 0, 0);
        continue;
      }
      for (int order = 0; order < 6; ++order) {
        const ostrel::TriangleP t = reordered(*canonical, order);
        try {
          const PairAnswer alone = run(&t);
          if (order > 0) expectClose("order", alone, want, accuracy, false);
          for (const std::shared_ptr<ostrel::CollisionGeometry>& mesh :
               {std::shared_ptr<ostrel::CollisionGeometry>(meshHolding<ostrel::OBBRSS>(t, away, scale)),
                std::shared_ptr<ostrel::CollisionGeometry>(meshHolding<ostrel::OBB>(t, away, scale)),
                std::shared_ptr<ostrel::CollisionGeometry>(meshHolding<ostrel::AABB>(t, away, scale))}) {
            const PairAnswer in_mesh = run(mesh.get());
            expectClose("mesh", in_mesh, alone, exact, true);
            if (in_mesh.primitive != 0) fail("mesh-primitive", in_mesh.primitive, 0, 0);
          }
        } catch (const std::exception&) {
          fail("mesh-exception", order, 0, 0);
        }
      }
    }
  }
  return placements;
}

}  // namespace ostrel_test
