// The contact references checked against what they must agree with before they judge the library: point
// distances against membership and dense surface samples, support points against surface samples, the
// closed forms against the placements' construction, and the searched bounds against closed forms and
// against sampled directions and point pairs.

#include <gtest/gtest.h>

#include <random>

#include "contact-cases.hpp"
#include "shape-sampling.hpp"

namespace contact_reference_test {

using namespace ostrel_test;

const std::vector<Kind> kBounded = {Kind::Sphere, Kind::Box,       Kind::Capsule, Kind::Cylinder,
                                    Kind::Cone,   Kind::Ellipsoid, Kind::Convex,  Kind::Triangle};

/// Points of the shape's surface: samples for the kinds the sampler knows, the corners and face
/// centroids for the polytope.
std::vector<Vec3s> surfacePoints(const ShapeBase& s, int n, std::mt19937& rng) {
  if (s.getNodeType() != ostrel::GEOM_CONVEX) return surfaceSamples(s, n, rng);
  const auto& c = static_cast<const ostrel::Convex<ostrel::Triangle>&>(s);
  std::vector<Vec3s> out(c.points->begin(), c.points->begin() + c.num_points);
  for (unsigned int f = 0; f < c.num_polygons; ++f) {
    const ostrel::Triangle& t = (*c.polygons)[f];
    out.push_back(((*c.points)[t[0]] + (*c.points)[t[1]] + (*c.points)[t[2]]) / 3);
  }
  return out;
}

/// A dense grid of ellipsoid surface points (the brute-force nearest point).
Scalar nearestOnEllipsoid(const Vec3s& radii, const Vec3s& p, int n) {
  Scalar best = kInfinity;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j < 2 * n; ++j) {
      const Scalar th = M_PI * i / n, ph = M_PI * j / n;
      const Vec3s x(radii[0] * std::sin(th) * std::cos(ph), radii[1] * std::sin(th) * std::sin(ph), radii[2] * std::cos(th));
      best = std::min(best, (x - p).norm());
    }
  return best;
}

PlacedShape place(const std::shared_ptr<ShapeBase>& s, const Transform3s& tf) { return PlacedShape{s.get(), tf}; }

/// The bounds against sampling: no sampled direction separates the pair by more than the upper bound and,
/// apart, no pair of sampled surface points (n of each shape) is nearer than the lower bound.
void expectBoundsHoldAgainstSampling(const std::shared_ptr<ShapeBase>& a, const std::shared_ptr<ShapeBase>& b,
                                     const Placement& p, const DistanceBounds& bounds, int n, std::mt19937& rng,
                                     const std::string& label) {
  std::normal_distribution<Scalar> gauss;
  const PlacedShape A = place(a, p.tfA), B = place(b, p.tfB);
  Scalar best = -kInfinity;
  for (int i = 0; i < 20000; ++i) {
    const Vec3s u = Vec3s(gauss(rng), gauss(rng), gauss(rng)).normalized();
    best = std::max(best, -(A.supportValue(u) + B.supportValue(-u)));
  }
  EXPECT_LE(best, bounds.hi + 1e-14) << label;
  if (bounds.lo <= 0) return;
  Scalar nearest = kInfinity;
  std::vector<Vec3s> on_a = surfacePoints(*a, n, rng), on_b = surfacePoints(*b, n, rng);
  for (Vec3s& x : on_a) x = p.tfA.transform(x);
  for (Vec3s& y : on_b) y = p.tfB.transform(y);
  for (const Vec3s& x : on_a)
    for (const Vec3s& y : on_b) nearest = std::min(nearest, (y - x).norm());
  EXPECT_GE(nearest, bounds.lo - 1e-14) << label;
}

TEST(ContactReference, PointDistancesMatchMembershipAndSurface) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<Scalar> u(-1, 1);
  for (Kind kind : kBounded)
    for (Aspect aspect : aspectsOf(kind)) {
      const auto s = makeShape(kind, aspect, 1);
      const std::string label = std::string(name(kind)) + "/" + name(aspect);
      for (const Vec3s& x : surfacePoints(*s, 300, rng)) EXPECT_NEAR(localSignedDistance(*s, x), 0, 1e-12) << label;
      if (kind == Kind::Convex || kind == Kind::Triangle) continue;  // the membership test knows neither
      const Vec3s half = 1.3 * s->aabb_local.max_;
      for (int i = 0; i < 2000; ++i) {
        const Vec3s p = half.cwiseProduct(Vec3s(u(rng), u(rng), u(rng)));
        const Scalar d = localSignedDistance(*s, p);
        if (std::abs(d) > 1e-12) {
          EXPECT_EQ(d < 0, inside(*s, p)) << label << " at " << p.transpose();
        }
      }
    }
  // The polytope: its vertices pulled in are inside, pushed out are outside.
  const auto ico = makeShape(Kind::Convex, Aspect::Normal, 1);
  const auto& points = *static_cast<const ostrel::Convex<ostrel::Triangle>&>(*ico).points;
  for (const Vec3s& v : points) {
    EXPECT_LT(localSignedDistance(*ico, 0.5 * v), 0);
    EXPECT_GT(localSignedDistance(*ico, 2 * v), 0);
    EXPECT_LE(localSignedDistance(*ico, 2 * v), v.norm() + 1e-12);  // no farther than the vertex itself
  }
}

TEST(ContactReference, EllipsoidDistanceMatchesDenseSurface) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<Scalar> u(-1, 1);
  const Vec3s radii(0.5, 0.4, 0.3);
  // The centre and points on the plane of the shortest axis take the branch without a pole.
  std::vector<Vec3s> points = {Vec3s::Zero(), Vec3s(0.1, 0.05, 0), Vec3s(0.45, 0, 0), Vec3s(0, 0.38, 0),
                               Vec3s(0, 0, 0.29), Vec3s(0.7, 0.1, 0)};
  for (int i = 0; i < 40; ++i) points.push_back(0.8 * Vec3s(u(rng), u(rng), u(rng)));
  const int n = 400;
  const Scalar resolution = 0.5 * std::pow(M_PI / n, 2);  // the grid's nearest point is at most this farther
  for (const Vec3s& p : points) {
    const Scalar d = shape_reference::ellipsoidSignedDistance(radii, p);
    const Scalar brute = nearestOnEllipsoid(radii, p, n);
    EXPECT_EQ(d < 0, p.cwiseQuotient(radii).squaredNorm() < 1) << p.transpose();
    EXPECT_LE(std::abs(d), brute + 1e-12) << p.transpose();
    EXPECT_GE(std::abs(d), brute - resolution) << p.transpose();
  }
  EXPECT_NEAR(shape_reference::ellipsoidSignedDistance(radii, Vec3s::Zero()), -0.3, 1e-15);
}

TEST(ContactReference, SupportPointsAreExtremeSurfacePoints) {
  std::mt19937 rng(3);
  std::normal_distribution<Scalar> gauss;
  for (Kind kind : kBounded)
    for (Aspect aspect : aspectsOf(kind)) {
      const auto s = makeShape(kind, aspect, 1);
      const std::vector<Vec3s> surface = surfacePoints(*s, 2000, rng);
      for (int i = 0; i < 50; ++i) {
        const Vec3s dir(gauss(rng), gauss(rng), gauss(rng));
        const Vec3s x = localSupport(*s, dir);
        EXPECT_NEAR(localSignedDistance(*s, x), 0, 1e-12) << name(kind) << "/" << name(aspect);
        Scalar most = -kInfinity;
        for (const Vec3s& y : surface) most = std::max(most, dir.dot(y));
        EXPECT_LE(most, dir.dot(x) + 1e-12) << name(kind) << "/" << name(aspect);
      }
    }
}

// PlacedShape by construction at g >= 0 the signed distance is g; below, the pair overlaps by |g| along n, so
// the signed distance lies in [g, 0] unless a flat pair turned out apart (the search decides those).
TEST(ContactReference, BoundsAgreeWithConstruction) {
  for (Kind ka : kAllKinds)
    for (Kind kb : kAllKinds)
      for (Layout layout : {Layout::Random, Layout::Faces}) {
        const auto a = makeShape(ka, aspectsOf(ka).back(), 1), b = makeShape(kb, Aspect::Normal, 1);
        std::mt19937 rng(static_cast<int>(ka) * 31 + static_cast<int>(kb));
        const Pose pose = drawPose(*a, *b, layout, 1, rng);
        for (Scalar g : {1e-3, 1e-9, 0.0, -1e-9, -1e-3}) {
          const Placement p = placeAt(*a, *b, pose, layout, g);
          const PlacedShape A = place(a, p.tfA), B = place(b, p.tfB);
          const std::string label = std::string(name(ka)) + "-" + name(kb) + " " + name(layout) + " g=" + std::to_string(g);
          const Scalar closed = closedFormDistance(A, B);
          if (!std::isnan(closed) && g >= 0) {
            EXPECT_NEAR(closed, g, 1e-14) << label;
          } else if (!std::isnan(closed)) {
            EXPECT_GE(closed, g - 1e-14) << label;
          }
          if (unbounded(ka) || unbounded(kb)) continue;
          // The search alone, without what the construction knows (apart, it closes in on the nearest
          // points as slowly as any support-point search: the width asked of it here is modest).
          const DistanceBounds found = searchBounds(A, B, 1e-10);
          EXPECT_LE(found.width(), 1e-4) << label;
          if (g >= 0) {
            EXPECT_TRUE(found.contains(g, 1e-14)) << label << " [" << found.lo << ", " << found.hi << "]";
          }
          if (!std::isnan(closed)) {
            EXPECT_TRUE(found.contains(closed, 1e-14)) << label;
          }
        }
      }
}

// Overlapping and coincident pairs (and the few that the layout leaves touching): the surface search
// alone (no closed form, no polytope axes) against the closed forms, and against the exact polytope
// overlap for polytopes.
TEST(ContactReference, SearchAgreesWithClosedForms) {
  const std::pair<Kind, Kind> pairs[] = {{Kind::Sphere, Kind::Box},     {Kind::Cylinder, Kind::Sphere},
                                         {Kind::Sphere, Kind::Cone},    {Kind::Ellipsoid, Kind::Sphere},
                                         {Kind::Sphere, Kind::Convex},  {Kind::Triangle, Kind::Sphere},
                                         {Kind::Capsule, Kind::Capsule}, {Kind::Box, Kind::Box},
                                         {Kind::Convex, Kind::Triangle}, {Kind::Box, Kind::Convex}};
  for (const auto& pr : pairs)
    for (Layout layout : {Layout::Random, Layout::Axes, Layout::Centres})
      for (Scalar g : {-1e-5, -1e-3, -0.1}) {
        const auto a = makeShape(pr.first, Aspect::Normal, 1), b = makeShape(pr.second, aspectsOf(pr.second).back(), 1);
        std::mt19937 rng(static_cast<int>(pr.first) * 17 + static_cast<int>(layout));
        const Placement p = placeAt(*a, *b, drawPose(*a, *b, layout, 1, rng), layout, g);
        const PlacedShape A = place(a, p.tfA), B = place(b, p.tfB);
        const contact_reference::Difference D{A, B};
        const Scalar closed = closedFormDistance(A, B);
        const Scalar polytope = std::isnan(closed) ? -contact_reference::leastPolytopeOverlap(D) : closed;
        const std::string label = std::string(name(pr.first)) + "-" + name(pr.second) + " " + name(layout) + " g=" + std::to_string(g);
        contact_reference::DifferenceSurface surface(D, p.tfB.getTranslation() - p.tfA.getTranslation());
        const DistanceBounds found = surface.refine(DistanceBounds(), 1e-10, 4000);
        // Apart or touching polytopes: their axes give a lower bound only.
        if (!std::isnan(closed) || polytope < 0) {
          EXPECT_TRUE(found.contains(polytope, 1e-14)) << label << " exact " << polytope << " in [" << found.lo << ", " << found.hi << "]";
        } else {
          EXPECT_GE(found.hi, polytope - 1e-14) << label;
        }
        // Coincident centres may have a circle of deepest directions, which the search narrows slowly.
        EXPECT_LE(found.width(), centred(layout) ? 1e-5 : 1e-9) << label;
      }
}

// Pairs with no closed form: no sampled direction separates or overlaps them beyond the bounds (each gives
// a lower bound of the signed distance), and no pair of sampled surface points is closer than the lower
// bound when they are apart.
TEST(ContactReference, SearchBoundsHoldAgainstSampling) {
  const std::pair<Kind, Kind> pairs[] = {{Kind::Cylinder, Kind::Cone},
                                         {Kind::Ellipsoid, Kind::Convex},
                                         {Kind::Capsule, Kind::Cylinder},
                                         {Kind::Cone, Kind::Triangle},
                                         {Kind::Box, Kind::Ellipsoid}};
  for (const auto& pr : pairs)
    for (Layout layout : {Layout::Random, Layout::Faces, Layout::Centres})
      for (Scalar g : {1e-3, -1e-7, -1e-3}) {
        const auto a = makeShape(pr.first, Aspect::Normal, 1), b = makeShape(pr.second, Aspect::Flat, 1);
        std::mt19937 rng(static_cast<int>(pr.second) * 13 + static_cast<int>(layout));
        const Placement p = placeAt(*a, *b, drawPose(*a, *b, layout, 1, rng), layout, g);
        const PlacedShape A = place(a, p.tfA), B = place(b, p.tfB);
        const DistanceBounds bounds = signedDistanceBounds(A, B, 1e-10, p.hint);
        const std::string label = std::string(name(pr.first)) + "-" + name(pr.second) + " " + name(layout) + " g=" + std::to_string(g);
        EXPECT_LE(bounds.width(), 1e-9) << label;
        expectBoundsHoldAgainstSampling(a, b, p, bounds, 2000, rng, label);
      }
}

// Degenerate triangles (a segment, a point, collinear corners) against every bounded kind and against
// one another, apart and pressed together: the bounds are narrow, no sampled direction separates the pair
// by more than the upper bound, and apart, no pair of sampled points is nearer than the lower bound.
TEST(ContactReference, DegenerateTrianglesAgainstSampling) {
  const Aspect degenerate[] = {Aspect::Segment, Aspect::Point, Aspect::Collinear};
  for (Aspect da : degenerate)
    for (Kind kb : kBounded)
      for (Aspect ab : kb == Kind::Triangle ? std::vector<Aspect>{Aspect::Normal, Aspect::Segment, Aspect::Point, Aspect::Collinear}
                                            : std::vector<Aspect>{Aspect::Normal})
        for (Layout layout : {Layout::Random, Layout::Faces})
          for (Scalar g : {1e-3, -1e-3}) {
            const auto a = makeShape(Kind::Triangle, da, 1), b = makeShape(kb, ab, 1);
            std::mt19937 rng(static_cast<int>(da) * 101 + static_cast<int>(kb) * 13 + static_cast<int>(ab) * 3 +
                             static_cast<int>(layout));
            const Placement p = placeAt(*a, *b, drawPose(*a, *b, layout, 1, rng), layout, g);
            const PlacedShape A = place(a, p.tfA), B = place(b, p.tfB);
            const DistanceBounds bounds = signedDistanceBounds(A, B, 1e-10, p.hint);
            const std::string label = std::string(name(da)) + "-" + name(kb) + "/" + name(ab) + " " + name(layout) +
                                      " g=" + std::to_string(g);
            // Pressed into a curved solid, the search narrows the depth slowly (as for the table's notes).
            EXPECT_LE(bounds.width(), g > 0 || contact_reference::isPolytope(*b) ? 1e-9 : 1e-5) << label;
            expectBoundsHoldAgainstSampling(a, b, p, bounds, 400, rng, label);
          }
}

}  // namespace contact_reference_test
