#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "ostrel/distance.hpp"
#include "ostrel/narrowphase/vertex-lanes.hpp"
#include "ostrel/shape/convex.hpp"
#include "shape-sampling.hpp"

using namespace ostrel;

namespace convex_tests {

typedef Convex<Triangle> ConvexT;

std::shared_ptr<ConvexT> makeConvex(const std::vector<Vec3s>& points, const std::vector<Triangle>& faces) {
  return std::make_shared<ConvexT>(std::make_shared<std::vector<Vec3s>>(points), unsigned(points.size()),
                                   std::make_shared<std::vector<Triangle>>(faces), unsigned(faces.size()));
}

std::shared_ptr<ConvexT> tetrahedron(bool reversed = false) {
  std::vector<Triangle> faces = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
  if (reversed)
    for (Triangle& t : faces) std::swap(t[1], t[2]);
  return makeConvex({Vec3s(0, 0, 0), Vec3s(1, 0, 0), Vec3s(0, 1, 0), Vec3s(0, 0, 1)}, faces);
}

/// Points on a sphere laid out on rings, with the triangles between consecutive rings (outward faces); a
/// nonzero `bump` modulates the radius by 1 + bump·sin 5θ·cos 4φ, which leaves the faces off the hull.
std::shared_ptr<ConvexT> uvSphere(int rings, int segments, Scalar radius, const Vec3s& offset = Vec3s::Zero(),
                                  Scalar bump = 0) {
  const Scalar pi = std::acos(Scalar(-1));
  std::vector<Vec3s> points = {offset + Vec3s(0, 0, radius)};
  for (int i = 1; i <= rings; ++i) {
    const Scalar theta = pi * i / (rings + 1);
    for (int j = 0; j < segments; ++j) {
      const Scalar phi = 2 * pi * j / segments;
      const Scalar r = radius * (1 + bump * std::sin(5 * theta) * std::cos(4 * phi));
      points.push_back(offset + r * Vec3s(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                                          std::cos(theta)));
    }
  }
  points.push_back(offset + Vec3s(0, 0, -radius));
  const auto at = [&](int ring, int j) { return Triangle::index_type(1 + (ring - 1) * segments + (j % segments)); };
  const Triangle::index_type south = points.size() - 1;
  std::vector<Triangle> faces;
  for (int j = 0; j < segments; ++j) {
    faces.emplace_back(0, at(1, j), at(1, j + 1));
    for (int i = 1; i < rings; ++i) {
      faces.emplace_back(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      faces.emplace_back(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
    faces.emplace_back(at(rings, j), south, at(rings, j + 1));
  }
  return makeConvex(points, faces);
}

TEST(Convex, TetrahedronMassPropertiesAndNeighbours) {
  const auto tet = tetrahedron();
  EXPECT_NEAR(tet->computeVolume(), 1.0 / 6, 1e-15);
  EXPECT_TRUE(tet->computeCOM().isApprox(Vec3s::Constant(0.25)));
  Matrix3s I = Matrix3s::Constant(-1.0 / 120);
  I.diagonal().setConstant(1.0 / 30);
  EXPECT_TRUE(tet->computeMomentofInertia().isApprox(I));
  const auto reversed = tetrahedron(true);
  EXPECT_NEAR(reversed->computeVolume(), -1.0 / 6, 1e-15);
  EXPECT_TRUE(reversed->computeMomentofInertia().isApprox(-I));
  EXPECT_EQ(tet->neighbor_indices->size(), 12u);
  for (unsigned int i = 0; i < 4; ++i) {
    const ConvexBase::Neighbors& n = (*tet->neighbors)[i];
    ASSERT_EQ(n.count, 3);
    std::vector<std::uint32_t> expected;
    for (std::uint32_t j = 0; j < 4; ++j)
      if (j != i) expected.push_back(j);
    EXPECT_EQ(std::vector<std::uint32_t>(n.indices, n.indices + n.count), expected);
  }
  EXPECT_EQ(tet->center, Vec3s::Constant(0.25));
  tet->computeLocalAABB();
  EXPECT_EQ(tet->aabb_local, AABB(Vec3s::Zero(), Vec3s::Ones()));
}

// A polytope approximating a sphere: mass properties against the closed forms of the polytope computed by
// sampling, neighbour lists symmetric, and the support function with and without warm start equal to the
// brute-force scan.
TEST(Convex, SphereLikePolytope) {
  const auto poly = uvSphere(12, 16, 1.5, Vec3s(0.3, -0.2, 0.5));
  const ConvexT& P = *poly;
  // Symmetric neighbours.
  for (unsigned int i = 0; i < P.num_points; ++i) {
    const ConvexBase::Neighbors& n = (*P.neighbors)[i];
    for (int k = 0; k < n.count; ++k) {
      const ConvexBase::Neighbors& m = (*P.neighbors)[n[k]];
      EXPECT_TRUE(std::find(m.indices, m.indices + m.count, i) != m.indices + m.count) << i << " " << n[k];
    }
  }
  // Monte Carlo against the face planes.
  std::mt19937 rng(2);
  std::uniform_real_distribution<Scalar> u(-1, 1);
  const int samples = 400000;
  const Vec3s c(0.3, -0.2, 0.5);
  int hits = 0;
  Vec3s first = Vec3s::Zero();
  Matrix3s second = Matrix3s::Zero();
  for (int s = 0; s < samples; ++s) {
    const Vec3s p = c + 1.5 * Vec3s(u(rng), u(rng), u(rng));
    bool in = true;
    for (unsigned int f = 0; f < P.num_polygons && in; ++f) {
      const Triangle& t = (*P.polygons)[f];
      const Vec3s &a = (*P.points)[t[0]], &b = (*P.points)[t[1]], &d = (*P.points)[t[2]];
      in = (b - a).cross(d - a).dot(p - a) <= 0;
    }
    if (!in) continue;
    ++hits, first += p, second += p * p.transpose();
  }
  const Scalar cell = 27.0 / samples;
  EXPECT_NEAR(P.computeVolume(), hits * cell, 0.01 * P.computeVolume());
  EXPECT_LT((P.computeCOM() - first / hits).norm(), 0.01);
  const Matrix3s C = second * cell;
  const Matrix3s I = C.trace() * Matrix3s::Identity() - C;
  EXPECT_LT((P.computeMomentofInertia() - I).norm(), 0.02 * I.norm());
  EXPECT_LT(P.computeMomentofInertiaRelatedToCOM().norm(), P.computeMomentofInertia().norm());

  ASSERT_TRUE(P.graph_bounds_hull);  // the climb below is the one under test
  std::normal_distribution<Scalar> g;
  int previous = -1;
  for (int trial = 0; trial < 500; ++trial) {
    const Vec3s dir(g(rng), g(rng), g(rng));
    int brute, warm, cold;
    P.supportBruteForce(dir, brute);
    P.support(dir, previous, warm);
    P.support(dir, -1, cold);
    EXPECT_DOUBLE_EQ(dir.dot((*P.points)[warm]), dir.dot((*P.points)[brute])) << trial;
    EXPECT_DOUBLE_EQ(dir.dot((*P.points)[cold]), dir.dot((*P.points)[brute])) << trial;
    previous = warm;
  }
}

// The scan without a graph returns the first vertex of largest dir·v, as a plain loop does: for every
// vertex count (odd and even, one vertex), with exact ties among vertices (repeated points, a face across
// the direction), signed zeros and non-finite directions. The four-wide lanes the solver scans through give
// the same vertex, or leave the answer to the plain scan where a product is not finite.
TEST(Convex, ScanFindsTheFirstLargestVertex) {
  std::mt19937 rng(5);
  std::normal_distribution<Scalar> g;
  std::uniform_int_distribution<int> pick(0, 3);
  const Vec3s grid[] = {Vec3s(1, 0, 0), Vec3s(1, 1, 0), Vec3s(-0.0, 0, 0), Vec3s(0, 0, 0)};
  for (int trial = 0; trial < 400; ++trial) {
    const int n = 1 + trial % 13;
    std::vector<Vec3s> points;
    for (int i = 0; i < n; ++i) points.push_back(trial % 2 ? grid[pick(rng)] : Vec3s(g(rng), g(rng), g(rng)));
    const ConvexT P(std::make_shared<std::vector<Vec3s>>(points), unsigned(n), std::make_shared<std::vector<Triangle>>(), 0u);
    details::VertexLanes lanes;
    lanes.fill(P);
    const Scalar inf = std::numeric_limits<Scalar>::infinity();
    for (const Vec3s& dir : {Vec3s(g(rng), g(rng), g(rng)), Vec3s(1, 0, 0), Vec3s(0, 1, 0), Vec3s(-1, 0, 0),
                             Vec3s(std::nan(""), 0, 0), Vec3s(inf, 0, 0), Vec3s(0, -inf, 1)}) {
      int expected = 0;
      for (int i = 1; i < n; ++i)
        if (dir.dot(points[i]) > dir.dot(points[expected])) expected = i;
      int index = -1;
      const Vec3s p = P.supportBruteForce(dir, index);
      EXPECT_EQ(index, expected) << "trial " << trial << ", " << n << " vertices, dir " << dir.transpose();
      EXPECT_TRUE(p == points[expected]) << "trial " << trial;
      if (!lanes.ready()) continue;  // a processor without the four-wide instructions
      const int by_lanes = lanes.argmax(dir);
      EXPECT_EQ(by_lanes, dir.allFinite() ? expected : -1)
          << "lanes, trial " << trial << ", " << n << " vertices, dir " << dir.transpose();
    }
  }
}

// The climb over the faces' graph stops at the first vertex no neighbour of which lies farther: exact on
// the closed boundary of the hull, a local maximum elsewhere (a bump of a mesh taken as its own convex
// representation, the rim of an open surface). Off the hull the support scans instead.
TEST(Convex, SupportClimbsOnlyWhereTheFacesBoundTheHull) {
  const auto open = uvSphere(6, 9, 1);
  open->polygons->pop_back();
  --open->num_polygons;
  open->fillNeighbors();
  const struct {
    const char* name;
    std::shared_ptr<ConvexT> polytope;
    bool climbs;
  } cases[] = {
      {"tetrahedron", tetrahedron(), true},
      {"reversed tetrahedron", tetrahedron(true), true},
      {"sphere-like polytope", uvSphere(6, 9, 1, Vec3s(2, 0, 0)), true},
      {"bumpy sphere", uvSphere(9, 16, 0.08, Vec3s::Zero(), 0.15), false},
      {"open surface", open, false},
  };
  std::mt19937 rng(5);
  std::normal_distribution<Scalar> g;
  for (const auto& c : cases) {
    const ConvexT& P = *c.polytope;
    EXPECT_EQ(P.graph_bounds_hull, c.climbs) << c.name;
    EXPECT_EQ(std::unique_ptr<ConvexT>(P.clone())->graph_bounds_hull, c.climbs) << c.name;
    // The solver's four-wide lanes hold only the polytopes that are scanned.
    details::VertexLanes lanes;
    lanes.fill(P);
    if (c.climbs) {
      EXPECT_FALSE(lanes.ready()) << c.name;
    }
    for (int trial = 0; trial < 40; ++trial) {
      const Vec3s dir(g(rng), g(rng), g(rng));
      int brute;
      P.supportBruteForce(dir, brute);
      if (lanes.ready()) {
        EXPECT_EQ(lanes.argmax(dir), brute) << c.name << " by the lanes";
      }
      for (unsigned int hint = 0; hint < P.num_points; ++hint) {
        int index;
        P.support(dir, int(hint), index);
        ASSERT_EQ(dir.dot((*P.points)[index]), dir.dot((*P.points)[brute])) << c.name << " hint " << hint;
      }
    }
  }
  // The bumpy sphere against a triangle: the distance of its vertices' hull, as without faces.
  const auto bumpy = uvSphere(9, 16, 0.08, Vec3s::Zero(), 0.15);
  const auto faceless = makeConvex(*bumpy->points, {});
  const TriangleP triangle(Vec3s(0.3, -0.2, 0.1), Vec3s(0.1, 0.4, -0.3), Vec3s(0.5, 0.3, 0.4));
  for (int trial = 0; trial < 50; ++trial) {
    const Transform3s tf1 = Transform3s::Random();
    const Transform3s tf2(Transform3s::Random().getRotation(), tf1.getTranslation() + 0.4 * Vec3s(g(rng), g(rng), g(rng)));
    DistanceResult with_faces, without;
    distance(bumpy.get(), tf1, &triangle, tf2, DistanceRequest(), with_faces);
    distance(faceless.get(), tf1, &triangle, tf2, DistanceRequest(), without);
    EXPECT_NEAR(with_faces.min_distance, without.min_distance, 1e-9) << trial;
  }
}

TEST(Convex, CopiesOwnTheirListsAndNeighbours) {
  auto tet = tetrahedron();
  std::unique_ptr<ConvexT> copy(tet->clone());
  ConvexT assigned;
  assigned = *tet;
  (*tet->polygons)[0] = Triangle(3, 3, 3);
  (*tet->points)[0] = Vec3s(9, 9, 9);
  EXPECT_EQ((*copy->polygons)[0], Triangle(0, 2, 1));
  EXPECT_EQ((*copy->points)[0], Vec3s::Zero());
  tet.reset();  // the copy's neighbour records point into its own store
  const ConvexBase::Neighbors& n = (*copy->neighbors)[2];
  EXPECT_GE(n.indices, copy->neighbor_indices->data());
  EXPECT_LT(n.indices, copy->neighbor_indices->data() + copy->neighbor_indices->size());
  EXPECT_EQ(n[0], 0u);
  EXPECT_NEAR(copy->computeVolume(), 1.0 / 6, 1e-15);
  EXPECT_EQ(assigned.num_polygons, 4u);
  EXPECT_EQ((*assigned.polygons)[0], Triangle(0, 2, 1));
  EXPECT_EQ((*assigned.neighbors)[2][0], 0u);
  EXPECT_EQ((*assigned.neighbors)[2].indices, assigned.neighbor_indices->data() + 6);
  EXPECT_NEAR(assigned.computeVolume(), 1.0 / 6, 1e-15);
}

TEST(Convex, BadDataIsRefused) {
  const std::vector<Vec3s> pts = {Vec3s(0, 0, 0), Vec3s(1, 0, 0), Vec3s(0, 1, 0)};
  EXPECT_THROW(makeConvex(pts, {Triangle(0, 1, 3)}), std::invalid_argument);
  EXPECT_THROW(ConvexT(std::make_shared<std::vector<Vec3s>>(pts), 4, nullptr, 0), std::invalid_argument);
  EXPECT_THROW(ConvexT(std::make_shared<std::vector<Vec3s>>(pts), 3, std::make_shared<std::vector<Triangle>>(), 1),
               std::invalid_argument);
  ConvexT empty;
  EXPECT_THROW(empty.computeVolume(), std::logic_error);
  EXPECT_THROW(empty.computeCOM(), std::logic_error);
  EXPECT_THROW(empty.computeMomentofInertia(), std::logic_error);
  const auto flat = makeConvex(pts, {});
  EXPECT_EQ(flat->computeVolume(), 0);
  EXPECT_TRUE(flat->computeCOM().array().isNaN().all());
  EXPECT_THROW(ConvexBase::convexHull(pts.data(), 3, true), std::logic_error);
}

TEST(Convex, NeighbourLimitLeavesThePolytopeWhole) {
  // A fan around vertex 0: n rim vertices give vertex 0 n neighbours.
  const auto fan = [](int n) {
    std::vector<Vec3s> pts = {Vec3s::Zero()};
    std::vector<Triangle> faces;
    for (int k = 0; k < n; ++k) {
      pts.push_back(Vec3s(std::cos(k), std::sin(k), 1));
      faces.emplace_back(0, 1 + k, 1 + (k + 1) % n);
    }
    return std::make_pair(pts, faces);
  };
  auto ok = fan(254);
  const auto accepted = makeConvex(ok.first, ok.second);
  EXPECT_EQ((*accepted->neighbors)[0].count, 254);
  auto bad = fan(255);
  EXPECT_THROW(makeConvex(bad.first, bad.second), std::logic_error);
  // Replacing the faces of a built polytope with too many neighbours keeps the old graph.
  auto grown = makeConvex(ok.first, ok.second);
  const auto before = grown->neighbor_indices;
  grown->points = std::make_shared<std::vector<Vec3s>>(bad.first);
  grown->num_points = unsigned(bad.first.size());
  grown->polygons = std::make_shared<std::vector<Triangle>>(bad.second);
  grown->num_polygons = unsigned(bad.second.size());
  EXPECT_THROW(grown->fillNeighbors(), std::logic_error);
  EXPECT_EQ(grown->neighbor_indices, before);
  // A face that repeats a vertex makes it its own neighbour; an unused vertex has none.
  const auto odd = makeConvex({Vec3s::Zero(), Vec3s::UnitX(), Vec3s::UnitY()}, {Triangle(0, 0, 1)});
  EXPECT_EQ((*odd->neighbors)[0].count, 2);
  EXPECT_EQ((*odd->neighbors)[0][0], 0u);
  EXPECT_EQ((*odd->neighbors)[2].count, 0);
}

}  // namespace convex_tests
