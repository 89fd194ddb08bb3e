// Height fields against their exact solid: the prisms under the surface's triangles over the field's
// rectangle, and nothing outside it. Seeded placements of spheres, boxes, capsules, cylinders, convexes, cones
// and ellipsoids on flat, sloped, ridged and rough fields (the convex ones, and a dome, also stored as float32,
// or 1e-9 off), inside, at and past the border, are checked against
// a reference of that solid built here from the certified pair bounds (no GJK, no EPA): the verdict, the
// distance apart, the depth and normal where the exact answer is known (a sphere anywhere, any shape where the
// solid is convex), and everywhere that the one contact is as deep as every prism the shape reaches into, that
// no contact is deeper than the shape lies in the solid, that what sinks in from above is pushed up, and that
// `collide` and `distance` agree, in both argument orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "contact-reference.hpp"
#include "ostrel/collision.hpp"
#include "ostrel/distance.hpp"
#include "ostrel/hfield/height-field.hpp"

using namespace ostrel;
using ostrel_test::DistanceBounds;
using ostrel_test::PlacedShape;

namespace height_field_solid_tests {

constexpr Scalar kBase = -0.3;
constexpr Scalar kInf = std::numeric_limits<Scalar>::infinity();

/// A convex polytope from its corners and its outward triangles.
std::shared_ptr<Convex<Triangle>> polytope(const std::vector<Vec3s>& corners,
                                           const std::vector<std::array<int, 3>>& faces) {
  auto points = std::make_shared<std::vector<Vec3s>>(corners);
  auto triangles = std::make_shared<std::vector<Triangle>>();
  for (const auto& f : faces) triangles->emplace_back(f[0], f[1], f[2]);
  return std::make_shared<Convex<Triangle>>(points, unsigned(points->size()), triangles, unsigned(triangles->size()));
}

/// The reference solid of a field whose nodes lie at xs × ys (x ascending, y descending as the rows go) with
/// the given heights, down to kBase: its prisms under the triangles (c00, c01, c11) and (c00, c11, c10) of
/// each cell, the triangles of its boundary (the surface, the border walls, the base) and, for a surface that
/// bends nowhere upwards, the solid as one convex polytope.
struct Solid {
  std::vector<std::shared_ptr<Convex<Triangle>>> prisms;
  std::vector<AABB> boxes;
  std::vector<std::array<Vec3s, 3>> boundary;
  std::shared_ptr<Convex<Triangle>> convex;
  std::vector<Scalar> xs, ys;
  MatrixXs heights;

  Solid(const std::vector<Scalar>& xs_, const std::vector<Scalar>& ys_, const MatrixXs& heights_, bool is_convex)
      : xs(xs_), ys(ys_), heights(heights_) {
    auto node = [&](std::size_t i, std::size_t j) { return Vec3s(xs[j], ys[i], heights(i, j)); };
    auto low = [](const Vec3s& p) { return Vec3s(p[0], p[1], kBase); };
    const std::vector<std::array<int, 3>> prism_faces = {{0, 1, 2}, {3, 5, 4}, {0, 3, 4}, {0, 4, 1},
                                                         {1, 4, 5}, {1, 5, 2}, {2, 5, 3}, {2, 3, 0}};
    const std::size_t nx = xs.size(), ny = ys.size();
    for (std::size_t i = 0; i + 1 < ny; ++i)
      for (std::size_t j = 0; j + 1 < nx; ++j) {
        const Vec3s c00 = node(i, j), c01 = node(i, j + 1), c10 = node(i + 1, j), c11 = node(i + 1, j + 1);
        // Counter-clockwise seen from above.
        for (const std::array<Vec3s, 3>& t : {std::array<Vec3s, 3>{c00, c10, c11}, std::array<Vec3s, 3>{c00, c11, c01}}) {
          prisms.push_back(polytope({t[0], t[1], t[2], low(t[0]), low(t[1]), low(t[2])}, prism_faces));
          AABB box(low(t[0]), low(t[1]), low(t[2]));
          for (const Vec3s& p : t) box += p;
          boxes.push_back(box);
          boundary.push_back(t);
        }
      }
    // The border, counter-clockwise seen from above, its walls and the base.
    std::vector<Vec3s> ring;
    for (std::size_t j = 0; j + 1 < nx; ++j) ring.push_back(node(ny - 1, j));
    for (std::size_t i = ny - 1; i > 0; --i) ring.push_back(node(i, nx - 1));
    for (std::size_t j = nx - 1; j > 0; --j) ring.push_back(node(0, j));
    for (std::size_t i = 0; i + 1 < ny; ++i) ring.push_back(node(i, 0));
    const int n = int(ring.size());
    for (int k = 0; k < n; ++k) {
      const Vec3s& a = ring[k];
      const Vec3s& b = ring[(k + 1) % n];
      boundary.push_back({a, low(a), low(b)});
      boundary.push_back({a, low(b), b});
    }
    const Vec3s b00(xs.front(), ys.back(), kBase), b10(xs.back(), ys.back(), kBase),
        b11(xs.back(), ys.front(), kBase), b01(xs.front(), ys.front(), kBase);
    boundary.push_back({b00, b11, b10});
    boundary.push_back({b00, b01, b11});
    if (!is_convex) return;
    // The ring on top and below it, the walls between, the base as a fan about its centre (the ring's sides
    // hold collinear corners) and the surface's own triangles over the ring and the inner nodes.
    std::vector<Vec3s> corners = ring;
    std::vector<std::array<int, 3>> faces;
    for (const Vec3s& p : ring) corners.push_back(low(p));
    corners.emplace_back((xs.front() + xs.back()) / 2, (ys.front() + ys.back()) / 2, kBase);
    for (int k = 0; k < n; ++k) {
      const int a = k, b = (k + 1) % n;
      faces.push_back({a, n + a, n + b});
      faces.push_back({a, n + b, b});
      faces.push_back({2 * n, n + b, n + a});
    }
    auto index = [&](std::size_t i, std::size_t j) {
      const Vec3s p = node(i, j);
      for (std::size_t k = 0; k < corners.size(); ++k)
        if (corners[k] == p) return int(k);
      corners.push_back(p);
      return int(corners.size() - 1);
    };
    for (std::size_t i = 0; i + 1 < ny; ++i)
      for (std::size_t j = 0; j + 1 < nx; ++j) {
        faces.push_back({index(i, j), index(i + 1, j), index(i + 1, j + 1)});
        faces.push_back({index(i, j), index(i + 1, j + 1), index(i, j + 1)});
      }
    convex = polytope(corners, faces);
  }

  /// The height of the surface over (x, y) of the grid.
  Scalar surface(Scalar x, Scalar y) const {
    std::size_t j = 0, i = 0;
    while (j + 2 < xs.size() && x > xs[j + 1]) ++j;
    while (i + 2 < ys.size() && y < ys[i + 1]) ++i;
    const Scalar u = (x - xs[j]) / (xs[j + 1] - xs[j]), v = (ys[i] - y) / (ys[i] - ys[i + 1]);
    const Scalar h00 = heights(i, j), h01 = heights(i, j + 1), h10 = heights(i + 1, j), h11 = heights(i + 1, j + 1);
    return u >= v ? h00 + u * (h01 - h00) + v * (h11 - h01) : h00 + v * (h10 - h00) + u * (h11 - h10);
  }
  bool holds(const Vec3s& p) const {
    return p[0] >= xs.front() && p[0] <= xs.back() && p[1] >= ys.back() && p[1] <= ys.front() && p[2] >= kBase &&
           p[2] <= surface(p[0], p[1]);
  }
  /// The signed distance of a point to the solid (its distance to the boundary, negative inside).
  Scalar pointDistance(const Vec3s& p) const {
    Scalar best = kInf;
    for (const auto& t : boundary) best = std::min(best, (ostrel_test::closestOnTriangle(p, t[0], t[1], t[2]) - p).norm());
    return holds(p) ? -best : best;
  }

  /// What the prisms whose box lies within `margin` of the shape's box tell of the shape against the solid:
  /// bounds on the least signed distance (the solid's distance where it is positive), whether some prism
  /// surely overlaps it, and how deep it surely lies in the deepest prism.
  struct Prisms {
    Scalar lo = kInf, hi = kInf, deepest = 0;
    bool overlaps = false;
  };
  Prisms near(const PlacedShape& shape, Scalar margin) const {
    Vec3s lo, hi;
    for (int a = 0; a < 3; ++a) {
      lo[a] = shape.support(-Vec3s::Unit(a))[a] - margin;
      hi[a] = shape.support(Vec3s::Unit(a))[a] + margin;
    }
    Prisms out;
    for (std::size_t k = 0; k < prisms.size(); ++k) {
      if ((hi.array() < boxes[k].min_.array()).any() || (lo.array() > boxes[k].max_.array()).any()) continue;
      const DistanceBounds d = ostrel_test::signedDistanceBounds(PlacedShape{prisms[k].get(), Transform3s()}, shape, 1e-10);
      out.lo = std::min(out.lo, d.lo);
      out.hi = std::min(out.hi, d.hi);
      out.deepest = std::max(out.deepest, -d.hi);
      out.overlaps = out.overlaps || d.hi < 0;
    }
    return out;
  }
};

/// A shape of the placements and its size (for the tolerances and the heights it is placed at).
struct ShapeCase {
  const char* name;
  std::shared_ptr<ShapeBase> shape;
  Scalar size;
};

std::vector<ShapeCase> shapes() {
  // An octahedron of unequal half-axes.
  const Scalar a = 0.03;
  const std::vector<Vec3s> hull{{a, 0, 0}, {-0.6 * a, 0, 0}, {0, 0.8 * a, 0}, {0, -a, 0}, {0, 0, 0.7 * a}, {0, 0, -0.9 * a}};
  std::vector<std::array<int, 3>> faces;
  for (int x : {0, 1})
    for (int y : {2, 3})
      for (int z : {4, 5}) {
        const bool outward = (hull[y] - hull[x]).cross(hull[z] - hull[x]).dot(hull[x] + hull[y] + hull[z]) > 0;
        faces.push_back(outward ? std::array<int, 3>{x, y, z} : std::array<int, 3>{x, z, y});
      }
  return {{"sphere", std::make_shared<Sphere>(0.03), 0.06},
          {"box", std::make_shared<Box>(0.08, 0.05, 0.03), 0.1},
          {"capsule", std::make_shared<Capsule>(0.02, 0.08), 0.12},
          {"cylinder", std::make_shared<Cylinder>(0.03, 0.05), 0.07},
          {"convex", polytope(hull, faces), 0.06},
          {"cone", std::make_shared<Cone>(0.03, 0.06), 0.08},
          {"ellipsoid", std::make_shared<Ellipsoid>(0.03, 0.02, 0.015), 0.06}};
}

/// Failed checks by name, the largest miss of each and the first failures' places.
struct Tally {
  std::map<std::string, int> failed;
  std::map<std::string, Scalar> worst;
  std::vector<std::string> first;
  void check(bool ok, const std::string& what, const std::string& where, Scalar by = 0) {
    if (ok) return;
    ++failed[what];
    worst[what] = std::max(worst[what], std::abs(by));
    if (first.size() < 20) first.push_back(what + ": " + where + " (by " + std::to_string(by) + ")");
  }
  std::string report() const {
    std::string out;
    for (const auto& f : failed)
      out += f.first + ": " + std::to_string(f.second) + " failed, worst " + std::to_string(worst.at(f.first)) + "\n";
    for (const auto& s : first) out += "  " + s + "\n";
    return out;
  }
};

Scalar flat(Scalar, Scalar) { return 0; }
Scalar sloped(Scalar x, Scalar y) { return 0.3 * x - 0.1 * y + 0.02; }
/// A ridge along the grid line x = 0.1, sloping down along y.
Scalar ridged(Scalar x, Scalar y) { return 0.05 - 0.3 * std::abs(x - 0.1) - 0.1 * y; }
/// A dome whose surface on square cells is convex (each cell's corners on one plane: they lie on a circle).
Scalar domed(Scalar x, Scalar y) { return 0.05 - 0.8 * (x * x + y * y); }

/// The contacts of a result with their normals in the field's frame (the field placed by `at`).
std::vector<Contact> inField(const Transform3s& at, const CollisionResult& result) {
  std::vector<Contact> contacts = result.getContacts();
  for (Contact& c : contacts) c.normal = at.getRotation().transpose() * c.normal;
  return contacts;
}

/// Checks one placement of a shape (tf in the field's frame) against the field placed by `at` and the
/// reference solid (in the field's frame), counting failures.
/// `off`: how far the field's heights lie from those of the convex reference (rounded, perturbed), which its
/// exact depths and normals may then miss by.
void checkPlacement(const CollisionGeometry& field, const Transform3s& at, const Solid& solid, const Solid* convex,
                    Scalar off_convex, const ShapeCase& sc, const Transform3s& tf, const std::string& where,
                    Tally& tally) {
  const PlacedShape placed{sc.shape.get(), tf};
  const Transform3s world = at * tf;
  const Scalar tol = 1e-6 * sc.size;
  const Solid::Prisms prisms = solid.near(placed, sc.size / 2);
  if (!prisms.overlaps && prisms.lo <= 0) return;  // touching, within the reference's width
  CollisionRequest one;
  CollisionResult one_result;
  collide(&field, at, sc.shape.get(), world, one, one_result);
  DistanceRequest drequest;
  DistanceResult dresult;
  const Scalar d = distance(&field, at, sc.shape.get(), world, drequest, dresult);
  tally.check(one_result.isCollision() == prisms.overlaps, "verdict", where);
  if (!prisms.overlaps) {
    // The solid's distance, where the prisms near enough tell it to the tolerance.
    if (prisms.hi < sc.size / 2 && prisms.hi - prisms.lo <= tol)
      tally.check(d >= prisms.lo - tol && d <= prisms.hi + tol, "distance apart", where, d - prisms.lo);
    return;
  }
  if (!one_result.isCollision()) return;
  const Contact c = inField(at, one_result)[0];
  tally.check(std::abs(c.penetration_depth + d) <= tol, "collide and distance agree", where, c.penetration_depth + d);
  tally.check(c.penetration_depth >= prisms.deepest - tol, "as deep as every prism", where,
              prisms.deepest - c.penetration_depth);
  CollisionResult swapped;
  collide(sc.shape.get(), world, &field, at, one, swapped);
  tally.check(swapped.isCollision() && std::abs(swapped.getContact(0).penetration_depth - c.penetration_depth) <= tol,
              "both orders", where);
  // The exact depth and normal where they are known: a sphere's from its centre's nearest point on the
  // boundary; another shape's where the solid is convex, along which it overlaps the solid by the depth.
  Scalar exact = std::numeric_limits<Scalar>::quiet_NaN(), off = 0;
  const Vec3s centre = tf.getTranslation();
  if (sc.shape->getNodeType() == GEOM_SPHERE) {
    const Scalar r = static_cast<const Sphere&>(*sc.shape).radius, gap = solid.pointDistance(centre);
    exact = r - gap;
    off = std::abs(solid.pointDistance(centre - gap * c.normal));
  } else if (convex) {
    const PlacedShape whole{convex->convex.get(), Transform3s()};
    const DistanceBounds s = ostrel_test::signedDistanceBounds(whole, placed, 1e-10);
    if (s.hi - s.lo <= tol) exact = -(s.lo + s.hi) / 2;
    off = ostrel_test::contact_reference::Difference{whole, placed}.value(-c.normal) - exact;
  }
  const Scalar exact_tol = tol + (sc.shape->getNodeType() == GEOM_SPHERE ? 0 : off_convex);
  if (!std::isnan(exact)) {
    tally.check(std::abs(c.penetration_depth - exact) <= exact_tol, "exact depth", where, c.penetration_depth - exact);
    tally.check(off <= exact_tol, "exact normal", where, off);
  }
  // Every contact of many: no deeper than the shape lies in the solid (than it is, where known; else moved
  // along the normal by a little less than its depth, it still reaches into the solid), and pushed up where it
  // sank in from above, well inside the border and above the base.
  CollisionRequest many;
  many.num_max_contacts = 64;
  CollisionResult many_result;
  collide(&field, at, sc.shape.get(), world, many, many_result);
  const Scalar lowest = placed.support(-Vec3s::UnitZ())[2];
  const Scalar ground = solid.surface(centre[0], centre[1]);
  const bool from_above = centre[0] > solid.xs.front() + sc.size && centre[0] < solid.xs.back() - sc.size &&
                          centre[1] > solid.ys.back() + sc.size && centre[1] < solid.ys.front() - sc.size &&
                          centre[2] > ground && lowest > ground - 0.3 * sc.size;
  int moved = 0;
  for (const Contact& m : inField(at, many_result)) {
    if (from_above) tally.check(m.normal[2] > 0, "pushed up", where, m.normal[2]);
    if (!std::isnan(exact)) {
      tally.check(m.penetration_depth <= exact + exact_tol, "no deeper than the solid", where,
                  m.penetration_depth - exact);
      continue;
    }
    if (m.penetration_depth <= 10 * tol || ++moved > 8) continue;
    const PlacedShape shifted{sc.shape.get(),
                              Transform3s(tf.getRotation(), centre + (m.penetration_depth - 10 * tol) * m.normal)};
    tally.check(solid.near(shifted, 0).lo < 0, "no deeper than the solid", where, m.penetration_depth);
  }
}

TEST(HeightFieldSolid, SeededPlacementsAgreeWithTheSolid) {
  // 21 × 17 heights over 1 m × 0.8 m (5 cm cells), the solid down to kBase, the field turned and moved; the
  // rough field's heights drawn at random within ±1.5 cm. A convex field's reference solid is its hull from a
  // grid that only holds its corners and creases.
  const int nx = 21, ny = 17;
  const Scalar half_y = 0.4;
  std::mt19937 rng(97);
  std::uniform_real_distribution<Scalar> unit(0, 1);
  std::vector<Scalar> xs(nx), ys(ny);
  for (int k = 0; k < nx; ++k) xs[k] = -0.5 + k / Scalar(nx - 1);
  for (int k = 0; k < ny; ++k) ys[k] = half_y - 2 * half_y * k / Scalar(ny - 1);
  const Transform3s at(Eigen::AngleAxis<Scalar>(0.4, Vec3s(1, -2, 3).normalized()).toRotationMatrix(),
                       Vec3s(0.3, -0.2, 0.1));
  auto heightsOf = [&](Scalar (*z)(Scalar, Scalar), const std::vector<Scalar>& x, const std::vector<Scalar>& y) {
    MatrixXs h(y.size(), x.size());
    for (std::size_t i = 0; i < y.size(); ++i)
      for (std::size_t j = 0; j < x.size(); ++j) h(i, j) = z(x[j], y[i]);
    return h;
  };
  MatrixXs rough(ny, nx);
  for (Eigen::Index k = 0; k < rough.size(); ++k) rough(k) = 0.03 * (unit(rng) - 0.5);
  struct Kind {
    const char* name;
    MatrixXs heights;
    std::shared_ptr<Solid> convex;
    Scalar off = 0;  // how far the heights lie from the convex reference's
    int placements = 40;
  };
  // Heights as MuJoCo stores a field: float32 samples of the heights' span above their lowest, scaled back.
  auto storedAsFloat32 = [](Kind kind) {
    const Scalar lowest = kind.heights.minCoeff(), span = kind.heights.maxCoeff() - lowest;
    const MatrixXs exact = kind.heights;
    for (Eigen::Index k = 0; k < exact.size(); ++k)
      kind.heights(k) = lowest + span * Scalar(float((exact(k) - lowest) / span));
    kind.off = (kind.heights - exact).cwiseAbs().maxCoeff();
    kind.placements = 20;
    kind.name = kind.name == std::string("sloped")   ? "sloped, float32"
                : kind.name == std::string("ridged") ? "ridged, float32"
                                                     : "domed, float32";
    return kind;
  };
  auto hull = [&](Scalar (*z)(Scalar, Scalar), const std::vector<Scalar>& x) {
    const std::vector<Scalar> y{half_y, -half_y};
    return std::make_shared<Solid>(x, y, heightsOf(z, x, y), true);
  };
  std::vector<Kind> kinds = {
      {"flat", heightsOf(flat, xs, ys), hull(flat, {-0.5, 0.5})},
      {"sloped", heightsOf(sloped, xs, ys), hull(sloped, {-0.5, 0.5})},
      {"ridged", heightsOf(ridged, xs, ys), hull(ridged, {-0.5, 0.1, 0.5})},
      {"rough", rough, nullptr},
  };
  kinds.push_back(storedAsFloat32(kinds[1]));
  kinds.push_back(storedAsFloat32(kinds[2]));
  kinds.push_back(storedAsFloat32({"domed", heightsOf(domed, xs, ys), std::make_shared<Solid>(xs, ys, heightsOf(domed, xs, ys), true)}));
  Kind noisy{"flat, 1e-9 off", heightsOf(flat, xs, ys), kinds[0].convex, 1e-9, 20};
  for (Eigen::Index k = 0; k < noisy.heights.size(); ++k) noisy.heights(k) += 1e-9 * (2 * unit(rng) - 1);
  kinds.push_back(noisy);
  Tally tally;
  for (const Kind& kind : kinds) {
    const Solid solid(xs, ys, kind.heights, false);
    const HeightField<OBBRSS> obbrss(1., 2 * half_y, kind.heights, kBase);
    const HeightField<AABB> aabb(1., 2 * half_y, kind.heights, kBase);
    for (const ShapeCase& sc : shapes())
      for (int placement = 0; placement < kind.placements; ++placement) {
        // Over the field and up to 10 cm past its border, at any attitude, its lowest point from 0.35 of its size
        // above the surface (or the border's height) to its size below.
        const Scalar x = -0.6 + 1.2 * unit(rng), y = (half_y + 0.1) * (2 * unit(rng) - 1);
        Eigen::Vector4d quaternion;
        for (int k = 0; k < 4; ++k) quaternion[k] = unit(rng) - 0.5;
        const Matrix3s R = Eigen::Quaternion<Scalar>(quaternion.normalized()).toRotationMatrix();
        const Scalar lowest = PlacedShape{sc.shape.get(), Transform3s(R, Vec3s::Zero())}.support(-Vec3s::UnitZ())[2];
        const Scalar ground = solid.surface(std::clamp(x, -0.5, 0.5), std::clamp(y, -half_y, half_y));
        const Scalar sink = sc.size * (1.35 * unit(rng) - 1);
        const CollisionGeometry& field = placement % 2 ? static_cast<const CollisionGeometry&>(aabb) : obbrss;
        checkPlacement(field, at, solid, kind.convex.get(), kind.off, sc,
                       Transform3s(R, Vec3s(x, y, ground - lowest + sink)),
                       std::string(kind.name) + " " + sc.name + " #" + std::to_string(placement), tally);
      }
  }
  EXPECT_TRUE(tally.failed.empty()) << tally.report();
}

/// Every contact of a query in both argument orders and with 1 and 64 contacts asked, and the distance, of a
/// shape against a field: the deepest contact's depth and normal (from the field towards the shape).
struct Deepest {
  Scalar depth;
  Vec3s normal;
};
std::vector<Deepest> deepestContacts(const CollisionGeometry& field, const ShapeBase& shape, const Transform3s& tf) {
  std::vector<Deepest> out;
  for (const bool field_first : {true, false})
    for (const std::size_t asked : {std::size_t(1), std::size_t(64)}) {
      CollisionRequest request;
      request.num_max_contacts = asked;
      CollisionResult result;
      if (field_first)
        collide(&field, Transform3s(), &shape, tf, request, result);
      else
        collide(&shape, tf, &field, Transform3s(), request, result);
      Deepest d{-kInf, Vec3s::Zero()};
      for (const Contact& c : result.getContacts())
        if (c.penetration_depth > d.depth) d = {c.penetration_depth, field_first ? c.normal : Vec3s(-c.normal)};
      out.push_back(d);
    }
  DistanceRequest request;
  DistanceResult result;
  out.push_back({-distance(&field, Transform3s(), &shape, tf, request, result), result.normal});
  return out;
}

TEST(HeightFieldSolid, TheBorderTheBaseAndTheWallsAnswerExactly) {
  // Shapes overhanging the border, sunk under a field whose heights lie below the base it was given, and sunk
  // next to the border wall: the one contact, the deepest of many and the distance, for both volume kinds and
  // both argument orders.
  const Scalar s = std::sqrt(0.5);
  const Matrix3s I = Matrix3s::Identity();
  const Matrix3s turned = Eigen::AngleAxis<Scalar>(M_PI / 4, Vec3s::UnitY()).toRotationMatrix();
  struct Case {
    const char* name;
    Scalar side;  // the field's x and y extent
    MatrixXs heights;
    Scalar base;  // the base asked for
    std::shared_ptr<ShapeBase> shape;
    Transform3s tf;
    Scalar depth;
    Vec3s normal;
  };
  const Scalar over_edge = std::hypot(0.05, 0.08);
  const Case cases[] = {
      // A flat field z = 0 over [-0.5, 0.5]²: a sphere past the border reaches its top edge.
      {"sphere over the edge", 1, MatrixXs::Zero(5, 5), -1, std::make_shared<Sphere>(0.1),
       Transform3s(Vec3s(0.55, 0, 0.08)), 0.1 - over_edge, Vec3s(0.05, 0, 0.08) / over_edge},
      // A box turned 45° about y whose lower face passes 8e-6 under the top edge, its edge past the border.
      {"box over the edge", 1, MatrixXs::Zero(5, 5), -1, std::make_shared<Box>(0.1, 0.1, 0.1),
       Transform3s(turned, Vec3s(0.55, 0, 0.1 * s - 0.05 - 8e-6 / s)), 8e-6, Vec3s(s, 0, s)},
      // Heights of -0.1 under the base 0: a sphere 5 and 10 mm under the surface goes up.
      {"sphere 5 mm under", 1, MatrixXs::Constant(3, 3, -0.1), 0, std::make_shared<Sphere>(0.02),
       Transform3s(Vec3s(0.01, 0.02, -0.105)), 0.025, Vec3s::UnitZ()},
      {"sphere 10 mm under", 1, MatrixXs::Constant(3, 3, -0.1), 0, std::make_shared<Sphere>(0.02),
       Transform3s(Vec3s(0.01, 0.02, -0.11)), 0.03, Vec3s::UnitZ()},
      // A slab from -0.5 to 0.2 over [-1, 1]²: an upright capsule leaves it through the wall x = 1.
      {"capsule by the wall", 2, MatrixXs::Constant(6, 6, 0.2), -0.5, std::make_shared<Capsule>(0.05, 0.2),
       Transform3s(I, Vec3s(0.61, 0.1, -0.15)), 0.44, Vec3s::UnitX()},
  };
  for (const Case& c : cases) {
    const HeightField<OBBRSS> obbrss(c.side, c.side, c.heights, c.base);
    const HeightField<AABB> aabb(c.side, c.side, c.heights, c.base);
    for (const CollisionGeometry* field : {static_cast<const CollisionGeometry*>(&obbrss), static_cast<const CollisionGeometry*>(&aabb)}) {
      const std::string where = std::string(c.name) + (field == &aabb ? " (AABB)" : " (OBBRSS)");
      for (const Deepest& d : deepestContacts(*field, *c.shape, c.tf)) {
        EXPECT_NEAR(d.depth, c.depth, 1e-9) << where;
        EXPECT_LE((d.normal - c.normal).norm(), 1e-6) << where;
      }
    }
  }
}

/// Checks the contacts that `asked` contacts within `margin` give of the shape placed by tf on the field (at the
/// identity), against the one contact and the reference solid: the one contact heads them where the shape
/// penetrates, the deeper come first, no two are the same, and each is a contact of the solid: the point on
/// the shape its deepest along the normal, the point on the field the depth from it along the normal, on the
/// solid's boundary, where the normal is the solid's. Two contacts keep their own rules: the one contact
/// where its exact depth is not known (`exact` false: not a sphere, the solid not convex), and a contact that
/// reaches past the solid's boundary deeper than the one contact, which is taken up to its depth (its point
/// on the field then lies that much short of the boundary along the normal).
void checkContactSet(const CollisionGeometry& field, const Solid& solid, const ShapeCase& sc, const Transform3s& tf,
                     std::size_t asked, Scalar margin, bool exact, const std::string& where, Tally& tally) {
  const PlacedShape placed{sc.shape.get(), tf};
  const Scalar tol = 1e-7 * sc.size;
  CollisionRequest request;
  request.security_margin = margin;
  CollisionResult one_result, result;
  collide(&field, Transform3s(), sc.shape.get(), tf, request, one_result);
  request.num_max_contacts = asked;
  collide(&field, Transform3s(), sc.shape.get(), tf, request, result);
  tally.check(result.isCollision() == one_result.isCollision(), "verdict", where);
  if (!one_result.isCollision() || !result.isCollision()) return;
  const Contact& one = one_result.getContact(0);
  const std::vector<Contact> contacts = result.getContacts();
  tally.check(contacts.size() <= asked, "no more than asked", where);
  if (one.penetration_depth > 0) {
    const Contact& first = contacts[0];
    const Scalar off = std::max({std::abs(first.penetration_depth - one.penetration_depth),
                                 (first.normal - one.normal).norm(), (first.pos - one.pos).norm()});
    tally.check(off <= 1e-9, "the one contact first", where, off);
  }
  for (std::size_t k = 0; k < contacts.size(); ++k) {
    const Contact& c = contacts[k];
    const std::string at = where + ", contact " + std::to_string(k);
    const Vec3s& n = c.normal;
    const Vec3s& on_field = c.nearest_points[0];
    const Vec3s& on_shape = c.nearest_points[1];
    if (k > 0) tally.check(c.penetration_depth <= contacts[k - 1].penetration_depth, "deepest first", at);
    tally.check(-c.penetration_depth <= margin + tol, "within the margin", at, c.penetration_depth + margin);
    for (std::size_t m = 0; m < k; ++m) {
      const Contact& o = contacts[m];
      const bool same = (o.normal - n).norm() <= 1e-6 &&
                        ((o.nearest_points[0] - on_field).norm() <= tol || (o.nearest_points[1] - on_shape).norm() <= tol);
      tally.check(!same, "no two the same", at + " and " + std::to_string(m));
    }
    tally.check((on_shape - on_field + c.penetration_depth * n).norm() <= 1e-9, "the depth apart along the normal", at);
    const Scalar deepest = n.dot(on_shape) - n.dot(placed.support(-n));
    tally.check(std::abs(deepest) <= tol, "the shape's deepest point", at, deepest);
    const Scalar off_boundary = solid.pointDistance(on_field);
    if (k == 0 && !exact) continue;
    if (std::abs(off_boundary) > tol && c.penetration_depth >= one.penetration_depth - 1e-9) continue;
    tally.check(std::abs(off_boundary) <= tol, "on the boundary", at, off_boundary);
    // A normal of the solid there: the points along it lie as far from the solid as from the point.
    const Scalar t = 1e-4 * sc.size, gap = solid.pointDistance(on_field + t * n);
    tally.check(gap >= t - tol, "a normal of the solid", at, t - gap);
  }
  // The other argument order runs each pair the other way round: its one contact is the same to the tolerance.
  CollisionResult swapped;
  collide(sc.shape.get(), tf, &field, Transform3s(), request, swapped);
  const Scalar off = swapped.isCollision() ? std::abs(swapped.getContact(0).penetration_depth - contacts[0].penetration_depth)
                                           : kInf;
  tally.check(off <= tol, "both orders", where, off);
}

TEST(HeightFieldSolid, ContactSetsHoldTheDeepestAndContactsOfTheSolid) {
  // The fields of the seeded placements (5 cm cells), each shape placed over them (and a little past the
  // border) from 0.4 of its size above the surface to half its size below, several contacts asked with and
  // without a security margin.
  const int nx = 21, ny = 17;
  const Scalar half_y = 0.4;
  std::mt19937 rng(31);
  std::uniform_real_distribution<Scalar> unit(0, 1);
  std::vector<Scalar> xs(nx), ys(ny);
  for (int k = 0; k < nx; ++k) xs[k] = -0.5 + k / Scalar(nx - 1);
  for (int k = 0; k < ny; ++k) ys[k] = half_y - 2 * half_y * k / Scalar(ny - 1);
  auto heightsOf = [&](Scalar (*z)(Scalar, Scalar)) {
    MatrixXs h(ny, nx);
    for (int i = 0; i < ny; ++i)
      for (int j = 0; j < nx; ++j) h(i, j) = z(xs[j], ys[i]);
    return h;
  };
  MatrixXs rough(ny, nx);
  for (Eigen::Index k = 0; k < rough.size(); ++k) rough(k) = 0.03 * (unit(rng) - 0.5);
  struct Kind {
    const char* name;
    MatrixXs heights;
    bool convex;
  };
  const Kind kinds[] = {{"flat", heightsOf(flat), true},
                        {"sloped", heightsOf(sloped), true},
                        {"ridged", heightsOf(ridged), true},
                        {"rough", rough, false}};
  Tally tally;
  for (const auto& [name, heights, convex] : kinds) {
    const Solid solid(xs, ys, heights, false);
    const HeightField<OBBRSS> obbrss(1., 2 * half_y, heights, kBase);
    const HeightField<AABB> aabb(1., 2 * half_y, heights, kBase);
    for (const ShapeCase& sc : shapes())
      for (int placement = 0; placement < 24; ++placement) {
        const Scalar x = -0.55 + 1.1 * unit(rng), y = (half_y + 0.05) * (2 * unit(rng) - 1);
        Eigen::Vector4d quaternion;
        for (int k = 0; k < 4; ++k) quaternion[k] = unit(rng) - 0.5;
        const Matrix3s R = Eigen::Quaternion<Scalar>(quaternion.normalized()).toRotationMatrix();
        const Scalar lowest = PlacedShape{sc.shape.get(), Transform3s(R, Vec3s::Zero())}.support(-Vec3s::UnitZ())[2];
        const Scalar ground = solid.surface(std::clamp(x, -0.5, 0.5), std::clamp(y, -half_y, half_y));
        const Transform3s tf(R, Vec3s(x, y, ground - lowest + sc.size * (0.4 - 0.9 * unit(rng))));
        const CollisionGeometry& field = placement % 2 ? static_cast<const CollisionGeometry&>(aabb) : obbrss;
        for (const std::size_t asked : {std::size_t(4), std::size_t(64)})
          for (const Scalar margin : {0.0, 0.005, 0.02})
            checkContactSet(field, solid, sc, tf, asked, margin, convex || sc.shape->getNodeType() == GEOM_SPHERE,
                            std::string(name) + " " + sc.name + " #" + std::to_string(placement) + ", " +
                                std::to_string(asked) + " asked within " + std::to_string(margin),
                            tally);
      }
  }
  EXPECT_TRUE(tally.failed.empty()) << tally.report();
}

TEST(HeightFieldSolid, HeightsNearAConvexSolidAnswerAsIt) {
  // A slope z = 0.2 + 0.5 x on 9 x 9 heights over [-1, 1]^2 and a 30 x 20 x 20 cm box sunk its full height,
  // and flat ground with the box sunk 15 cm: exact with double heights, and within how far the heights lie
  // off (d) and 1e-6 of the box's size with them rounded to float32, changed by up to 1e-9 or 1e-7 at random.
  // Farther off, by 1e-3, the surface is no convex solid: the one contact is the deepest prism's (10 cm).
  std::mt19937 rng(3);
  std::uniform_real_distribution<Scalar> unit(-1, 1);
  MatrixXs slope(9, 9), flat_ground = MatrixXs::Zero(9, 9);
  for (int j = 0; j < 9; ++j) slope.col(j).setConstant(0.2 + 0.5 * (-1 + j / 4.));
  auto changed = [&](const MatrixXs& h, Scalar by) {
    MatrixXs out = h;
    for (Eigen::Index k = 0; k < out.size(); ++k) out(k) += by * unit(rng);
    return out;
  };
  const Box box(0.3, 0.2, 0.2);
  const Scalar size = 0.3;
  const Scalar slope_depth = 0.275 / std::sqrt(1.25);
  const Vec3s slope_normal = Vec3s(-0.5, 0, 1) / std::sqrt(1.25);
  struct Case {
    const char* name;
    MatrixXs exact, heights;
    Transform3s tf;
    Scalar depth;
    Vec3s normal;
    bool near;  // whether the heights lie near enough the exact ones to answer as them
  };
  const Case cases[] = {
      {"slope", slope, slope, Transform3s(Vec3s(0.25, 0, 0.225)), slope_depth, slope_normal, true},
      {"slope, float32", slope, slope.cast<float>().cast<Scalar>(), Transform3s(Vec3s(0.25, 0, 0.225)), slope_depth,
       slope_normal, true},
      {"slope, 1e-9 off", slope, changed(slope, 1e-9), Transform3s(Vec3s(0.25, 0, 0.225)), slope_depth, slope_normal,
       true},
      {"slope, 1e-7 off", slope, changed(slope, 1e-7), Transform3s(Vec3s(0.25, 0, 0.225)), slope_depth, slope_normal,
       true},
      {"slope, 1e-3 off", slope, changed(slope, 1e-3), Transform3s(Vec3s(0.25, 0, 0.225)), slope_depth, slope_normal,
       false},
      {"flat, 1e-9 off", flat_ground, changed(flat_ground, 1e-9), Transform3s(Vec3s(0.25, 0, -0.05)), 0.15,
       Vec3s::UnitZ(), true},
  };
  for (const Case& c : cases) {
    const Scalar off = (c.heights - c.exact).cwiseAbs().maxCoeff();
    const HeightField<OBBRSS> obbrss(2, 2, c.heights, -1);
    const HeightField<AABB> aabb(2, 2, c.heights, -1);
    for (const CollisionGeometry* field : {static_cast<const CollisionGeometry*>(&obbrss), static_cast<const CollisionGeometry*>(&aabb)})
      for (const Deepest& d : deepestContacts(*field, box, c.tf)) {
        const std::string where = std::string(c.name) + (field == &aabb ? " (AABB)" : " (OBBRSS)");
        if (c.near) {
          EXPECT_NEAR(d.depth, c.depth, off + 1e-6 * size) << where;
          EXPECT_LE((d.normal - c.normal).norm(), off + 1e-6) << where;
        } else {
          EXPECT_GE(d.depth, 0.1 - off) << where;
          EXPECT_LE(d.depth, c.depth + off) << where;
        }
      }
  }
}

TEST(HeightFieldSolid, UpdatedHeightsAnswerAsANewField) {
  // Each step of a sequence of new heights leaves the field as a new field of those heights and the base it
  // was first given: its base (down under heights below it, back up with higher ones), its equality and its
  // answers, for a sphere and a box (whose exact depth on a slope comes from the field's planes of its blocks).
  std::mt19937 rng(5);
  std::uniform_real_distribution<Scalar> unit(-1, 1);
  auto constant = [](Scalar h) { return MatrixXs(MatrixXs::Constant(5, 5, h)); };
  MatrixXs slope(5, 5), rough(5, 5);
  for (int j = 0; j < 5; ++j) slope.col(j).setConstant(0.1 + 0.2 * (-0.5 + j / 4.));
  for (Eigen::Index k = 0; k < rough.size(); ++k) rough(k) = 0.05 * unit(rng);
  const std::vector<MatrixXs> steps = {constant(-0.1), constant(0.2), slope, rough, constant(-0.3),
                                       slope.cast<float>().cast<Scalar>(), constant(0.1)};
  const Sphere sphere(0.05);
  const Box box(0.2, 0.2, 0.1);
  const Transform3s sphere_at(Vec3s(0.1, 0.1, -0.3)), box_at(Vec3s(0.05, -0.05, 0.08));
  for (const Scalar base : {0.0, -0.2}) {
    auto run = [&](auto field) {
      const MatrixXs first = constant(0.1);
      field = decltype(field)(1, 1, first, base);
      for (std::size_t k = 0; k < steps.size(); ++k) {
        field.updateHeights(steps[k]);
        const decltype(field) fresh(1, 1, steps[k], base);
        const std::string where = "base " + std::to_string(base) + ", step " + std::to_string(k);
        EXPECT_EQ(field.getMinHeight(), fresh.getMinHeight()) << where;
        EXPECT_TRUE(field == fresh) << where;
        for (const auto& shape : {std::make_pair<const ShapeBase*, Transform3s>(&sphere, Transform3s(sphere_at)),
                                  std::make_pair<const ShapeBase*, Transform3s>(&box, Transform3s(box_at))}) {
          const std::vector<Deepest> got = deepestContacts(field, *shape.first, shape.second);
          const std::vector<Deepest> want = deepestContacts(fresh, *shape.first, shape.second);
          for (std::size_t q = 0; q < got.size(); ++q) {
            EXPECT_EQ(got[q].depth, want[q].depth) << where << ", query " << q;
            EXPECT_EQ(got[q].normal, want[q].normal) << where << ", query " << q;
          }
        }
      }
    };
    run(HeightField<OBBRSS>());
    run(HeightField<AABB>());
  }
  // The case as it was filed: 0.1, then -0.1 (base -1.1), then 0.2 (base 0 again: the sphere is apart).
  HeightField<OBBRSS> field(1, 1, constant(0.1).topLeftCorner(3, 3), 0);
  field.updateHeights(constant(-0.1).topLeftCorner(3, 3));
  EXPECT_EQ(field.getMinHeight(), -1.1);
  field.updateHeights(constant(0.2).topLeftCorner(3, 3));
  EXPECT_EQ(field.getMinHeight(), 0);
  DistanceRequest request;
  DistanceResult result;
  EXPECT_NEAR(distance(&field, Transform3s(), &sphere, sphere_at, request, result), 0.25, 1e-9);
}

TEST(HeightFieldSolid, EachBorderWallAndTheBaseBoundASphere) {
  // A sloped slab over [-0.5, 0.5]^2 from -0.4 up to 0.1 + 0.05 x - 0.03 y; a sphere of 5 cm by each of its
  // four walls and its base, its centre 2 cm inside (the wall or base is the nearest boundary: 7 cm deep) and 3
  // cm outside (2 cm deep), and past the vertical and lower edges where two of them meet.
  MatrixXs heights(5, 5);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) heights(i, j) = 0.1 + 0.05 * (-0.5 + j / 4.) - 0.03 * (0.5 - i / 4.);
  const Sphere sphere(0.05);
  const Scalar s = std::sqrt(0.5), edge = 0.05 - 0.03 * std::sqrt(2.);
  struct Case {
    const char* name;
    Vec3s centre;
    Scalar depth;
    Vec3s normal;
  };
  const Case cases[] = {
      {"inside, +x wall", {0.48, 0.05, -0.1}, 0.07, Vec3s::UnitX()},
      {"inside, -x wall", {-0.48, -0.05, -0.1}, 0.07, -Vec3s::UnitX()},
      {"inside, +y wall", {0.05, 0.48, -0.1}, 0.07, Vec3s::UnitY()},
      {"inside, -y wall", {-0.05, -0.48, -0.1}, 0.07, -Vec3s::UnitY()},
      {"inside, base", {0.1, 0.1, -0.38}, 0.07, -Vec3s::UnitZ()},
      {"outside, +x wall", {0.53, 0.05, -0.1}, 0.02, Vec3s::UnitX()},
      {"outside, -x wall", {-0.53, -0.05, -0.1}, 0.02, -Vec3s::UnitX()},
      {"outside, +y wall", {0.05, 0.53, -0.1}, 0.02, Vec3s::UnitY()},
      {"outside, -y wall", {-0.05, -0.53, -0.1}, 0.02, -Vec3s::UnitY()},
      {"outside, base", {0.1, 0.1, -0.43}, 0.02, -Vec3s::UnitZ()},
      {"outside, corner +x +y", {0.53, 0.53, -0.1}, edge, Vec3s(s, s, 0)},
      {"outside, corner -x +y", {-0.53, 0.53, -0.1}, edge, Vec3s(-s, s, 0)},
      {"outside, corner -x -y", {-0.53, -0.53, -0.1}, edge, Vec3s(-s, -s, 0)},
      {"outside, corner +x -y", {0.53, -0.53, -0.1}, edge, Vec3s(s, -s, 0)},
      {"outside, +x wall and base", {0.53, 0.1, -0.43}, edge, Vec3s(s, 0, -s)},
      {"outside, -y wall and base", {-0.1, -0.53, -0.43}, edge, Vec3s(0, -s, -s)},
  };
  const HeightField<OBBRSS> obbrss(1, 1, heights, -0.4);
  const HeightField<AABB> aabb(1, 1, heights, -0.4);
  for (const Case& c : cases)
    for (const CollisionGeometry* field : {static_cast<const CollisionGeometry*>(&obbrss), static_cast<const CollisionGeometry*>(&aabb)})
      for (const Deepest& d : deepestContacts(*field, sphere, Transform3s(c.centre))) {
        const std::string where = std::string(c.name) + (field == &aabb ? " (AABB)" : " (OBBRSS)");
        EXPECT_NEAR(d.depth, c.depth, 1e-12) << where;
        EXPECT_LE((d.normal - c.normal).norm(), 1e-9) << where;
      }
}

}  // namespace height_field_solid_tests
