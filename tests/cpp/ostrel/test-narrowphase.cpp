// Narrow phase of the collision library: shape pairs against closed forms, convex pairs against an exact
// reference, symmetry and continuity.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ostrel/narrowphase/shape-pairs.hpp"

using namespace ostrel;
using details::Witness;

namespace {

Matrix3s rotation(Scalar angle, const Vec3s& axis) { return Eigen::AngleAxisd(angle, axis.normalized()).matrix(); }

Witness pair(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2, const Transform3s& tf2,
             bool penetration = true) {
  GJKSolver solver;
  Witness w;
  details::shapePair(s1, tf1, s2, tf2, solver, penetration, w);
  return w;
}

/// Every result obeys the convention: unit normal, p2 − p1 = d·n.
void expectConvention(const Witness& w, const std::string& name, Scalar tol = 1e-9) {
  EXPECT_NEAR(w.normal.norm(), 1, 1e-9) << name;
  EXPECT_LE((w.p2 - w.p1 - w.distance * w.normal).norm(), tol) << name;
}

std::shared_ptr<Convex<Triangle>> polytope(const std::vector<Vec3s>& points) {
  auto pts = std::make_shared<std::vector<Vec3s>>(points);
  auto tris = std::make_shared<std::vector<Triangle>>();
  return std::make_shared<Convex<Triangle>>(pts, static_cast<unsigned>(points.size()), tris, 0u);
}

struct ClosedForm {
  std::string name;
  std::shared_ptr<ShapeBase> s1, s2;
  Transform3s tf1, tf2;
  Scalar distance;
  Vec3s normal;
};

}  // namespace

TEST(ShapePairs, ClosedForms) {
  const Matrix3s Rz = rotation(0.3, Vec3s::UnitZ());
  const Matrix3s Ry = rotation(M_PI / 2, Vec3s::UnitY());  // capsule lying along x
  auto sphere = [](Scalar r) { return std::make_shared<Sphere>(r); };
  auto box = [](Scalar x, Scalar y, Scalar z) { return std::make_shared<Box>(x, y, z); };
  auto capsule = [](Scalar r, Scalar l) { return std::make_shared<Capsule>(r, l); };
  auto halfspace = std::make_shared<Halfspace>(Vec3s(0, 0, 1), 0.5);
  auto plane = std::make_shared<Plane>(Vec3s(0, 0, 1), 0);
  auto inflated_sphere = sphere(0.5);
  inflated_sphere->swept_sphere_radius = 0.25;
  const std::vector<ClosedForm> cases = {
      {"sphere-sphere apart", sphere(1), sphere(0.5), Transform3s(), Transform3s(Vec3s(3, 0, 0)), 1.5, Vec3s::UnitX()},
      {"sphere-sphere overlap", sphere(1), sphere(0.5), Transform3s(Vec3s(0, 1, 0)), Transform3s(Vec3s(0, 2, 0)), -0.5,
       Vec3s::UnitY()},
      {"inflated sphere-sphere", inflated_sphere, sphere(1), Transform3s(), Transform3s(Vec3s(0, 0, -2)), 0.25,
       -Vec3s::UnitZ()},
      {"sphere-capsule side", sphere(0.5), capsule(0.5, 4), Transform3s(Vec3s(2, 0, 1.5)), Transform3s(), 1,
       -Vec3s::UnitX()},
      {"sphere-capsule cap", sphere(0.5), capsule(0.5, 4), Transform3s(Vec3s(0, 0, 4)), Transform3s(), 1,
       -Vec3s::UnitZ()},
      {"capsule-capsule crossed", capsule(0.25, 2), capsule(0.25, 2), Transform3s(), Transform3s(Ry, Vec3s(0, 0, 0)),
       -0.5, Vec3s::UnitY()},
      {"capsule-capsule parallel", capsule(0.5, 2), capsule(0.25, 2), Transform3s(), Transform3s(Vec3s(0, 2, 0.5)),
       1.25, Vec3s::UnitY()},
      {"box-box face apart", box(2, 2, 2), box(1, 1, 1), Transform3s(), Transform3s(Rz, Vec3s(0, 0, 2)), 0.5,
       Vec3s::UnitZ()},
      {"box-box face overlap", box(2, 2, 2), box(1, 1, 1), Transform3s(), Transform3s(Rz, Vec3s(0, 0, 1.25)), -0.25,
       Vec3s::UnitZ()},
      {"box-box side overlap", box(2, 4, 2), box(2, 2, 2), Transform3s(), Transform3s(Vec3s(-1.9, 0.5, 0.2)), -0.1,
       -Vec3s::UnitX()},
      {"sphere-box outside", sphere(1), box(2, 2, 2), Transform3s(Vec3s(3, 0, 0)), Transform3s(), 1, -Vec3s::UnitX()},
      {"sphere-box corner", sphere(0.5), box(2, 2, 2), Transform3s(Vec3s(2, 2, 1)), Transform3s(), std::sqrt(2.) - 0.5,
       -Vec3s(1, 1, 0).normalized()},
      {"sphere-box centre inside", sphere(0.5), box(2, 2, 2), Transform3s(Vec3s(0, 0.75, 0)), Transform3s(), -0.75,
       -Vec3s::UnitY()},
      {"halfspace-sphere", halfspace, sphere(1), Transform3s(), Transform3s(Vec3s(0, 0, 2)), 0.5, Vec3s::UnitZ()},
      {"box-halfspace", box(1, 1, 1), halfspace, Transform3s(Rz, Vec3s(0, 0, 0.7)), Transform3s(), -0.3,
       -Vec3s::UnitZ()},
      {"capsule-halfspace", capsule(0.5, 2), halfspace, Transform3s(Vec3s(5, 5, 3)), Transform3s(), 1,
       -Vec3s::UnitZ()},
      {"cylinder-halfspace", std::make_shared<Cylinder>(1, 2), halfspace, Transform3s(Ry, Vec3s(0, 0, 1)), Transform3s(),
       -0.5, -Vec3s::UnitZ()},
      {"cone-halfspace", std::make_shared<Cone>(1, 2), halfspace, Transform3s(Vec3s(0, 0, 3)), Transform3s(), 1.5,
       -Vec3s::UnitZ()},
      {"ellipsoid-halfspace", std::make_shared<Ellipsoid>(1, 2, 3), halfspace, Transform3s(Ry, Vec3s(0, 0, 2)),
       Transform3s(), 0.5, -Vec3s::UnitZ()},
      {"convex-halfspace", polytope({Vec3s(0, 0, 0), Vec3s(1, 0, 0), Vec3s(0, 1, 0), Vec3s(0, 0, 1)}), halfspace,
       Transform3s(Vec3s(0, 0, 0.25)), Transform3s(), -0.25, -Vec3s::UnitZ()},
      {"triangle-halfspace", std::make_shared<TriangleP>(Vec3s(0, 0, 1), Vec3s(1, 0, 2), Vec3s(0, 1, 3)), halfspace,
       Transform3s(), Transform3s(), 0.5, -Vec3s::UnitZ()},
      {"halfspace-halfspace apart", halfspace, halfspace, Transform3s(), Transform3s(Ry * Ry, Vec3s(0, 0, 2)), 1,
       Vec3s::UnitZ()},
      {"plane-box below", plane, box(1, 1, 1), Transform3s(), Transform3s(Vec3s(0, 0, -2)), 1.5, -Vec3s::UnitZ()},
      {"box crossing plane", box(1, 1, 1), plane, Transform3s(Vec3s(0, 0, 0.25)), Transform3s(), -0.25,
       -Vec3s::UnitZ()},
      {"sphere-cylinder by GJK", sphere(0.5), std::make_shared<Cylinder>(1, 2), Transform3s(Vec3s(0, 3, 0)),
       Transform3s(), 1.5, -Vec3s::UnitY()},
      {"cone-cone by EPA", std::make_shared<Cone>(1, 2), std::make_shared<Cone>(1, 2), Transform3s(),
       Transform3s(Vec3s(0, 0, 1.5)), -0.5, Vec3s::UnitZ()},
  };
  for (const ClosedForm& c : cases) {
    const Witness w = pair(*c.s1, c.tf1, *c.s2, c.tf2);
    EXPECT_NEAR(w.distance, c.distance, 1e-6) << c.name;
    EXPECT_LE((w.normal - c.normal).norm(), 1e-4) << c.name << ": normal " << w.normal.transpose();
    expectConvention(w, c.name, 1e-6);
  }
}

namespace {

/// Distance from the origin to the triangle (a, b, c), written from the definition: inside the
/// triangle's plane projection, or on one of its edges.
Scalar originToSegment(const Vec3s& a, const Vec3s& b) {
  const Vec3s ab = b - a;
  const Scalar l2 = ab.squaredNorm();
  const Scalar t = l2 > 0 ? std::min(1., std::max(0., -a.dot(ab) / l2)) : 0.;
  return (a + t * ab).norm();
}
Scalar originToTriangle(const Vec3s& a, const Vec3s& b, const Vec3s& c) {
  const Vec3s n = (b - a).cross(c - a);
  if (n.squaredNorm() > 1e-18) {
    const Vec3s p = n * (a.dot(n) / n.squaredNorm());  // projection of the origin on the plane
    const bool inside = (b - a).cross(p - a).dot(n) >= 0 && (c - b).cross(p - b).dot(n) >= 0 &&
                        (a - c).cross(p - c).dot(n) >= 0;
    if (inside) return p.norm();
  }
  return std::min({originToSegment(a, b), originToSegment(b, c), originToSegment(c, a)});
}

/// Exact signed distance of two point sets' hulls from the vertices of their Minkowski difference:
/// separated, the smallest distance from the origin to a triangle of difference vertices; overlapping, minus
/// the smallest offset of a hull facet (a triangle with every vertex on one side of its plane).
Scalar referenceSignedDistance(const std::vector<Vec3s>& P, const std::vector<Vec3s>& Q) {
  std::vector<Vec3s> D;
  for (const Vec3s& p : P)
    for (const Vec3s& q : Q) D.push_back(p - q);
  const size_t n = D.size();
  Scalar best = std::numeric_limits<Scalar>::infinity(), depth = best;
  bool inside = true;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      for (size_t k = j + 1; k < n; ++k) {
        best = std::min(best, originToTriangle(D[i], D[j], D[k]));
        Vec3s nrm = (D[j] - D[i]).cross(D[k] - D[i]);
        if (nrm.norm() < 1e-12) continue;
        nrm.normalize();
        const Scalar off = nrm.dot(D[i]);
        bool above = false, below = false;
        for (const Vec3s& d : D) {
          const Scalar s = nrm.dot(d) - off;
          above |= s > 1e-12;
          below |= s < -1e-12;
        }
        if (above && below) continue;
        const Scalar out = below ? off : -off;  // offset of the facet along its outward normal
        if (out < 0) inside = false;
        depth = std::min(depth, out);
      }
  return inside ? -depth : best;
}

}  // namespace

TEST(ShapePairs, ConvexPairsMatchTheMinkowskiDifferenceVertices) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<Scalar> u(-1, 1);
  int separated = 0, overlapping = 0;
  for (int trial = 0; trial < 40; ++trial) {
    std::vector<Vec3s> P, Q;
    for (int i = 0; i < 6; ++i) P.emplace_back(u(rng), u(rng), u(rng));
    for (int i = 0; i < 5; ++i) Q.emplace_back(u(rng), u(rng), u(rng));
    const Vec3s offset = Vec3s(u(rng), u(rng), u(rng));
    for (Vec3s& q : Q) q += offset;
    const Scalar expected = referenceSignedDistance(P, Q);
    (expected > 0 ? separated : overlapping)++;
    // The polytopes are handed over placed: Q's points about its own origin, moved by tf2.
    std::vector<Vec3s> Q_local;
    const Matrix3s R = rotation(u(rng) * 3, Vec3s(u(rng), u(rng), 1));
    for (const Vec3s& q : Q) Q_local.push_back(R.transpose() * (q - offset));
    const Transform3s tf2(R, offset);
    const Witness w = pair(*polytope(P), Transform3s(), *polytope(Q_local), tf2);
    EXPECT_NEAR(w.distance, expected, 1e-5) << "trial " << trial;
    expectConvention(w, "trial " + std::to_string(trial), 1e-5);
  }
  EXPECT_GT(separated, 5);
  EXPECT_GT(overlapping, 5);
}

TEST(ShapePairs, SwappingTheShapesFlipsTheNormalAndSwapsThePoints) {
  const std::vector<std::shared_ptr<ShapeBase>> shapes = {
      std::make_shared<Box>(1, 2, 3),        std::make_shared<Sphere>(0.7), std::make_shared<Capsule>(0.3, 1.5),
      std::make_shared<Cylinder>(0.5, 1.2),  std::make_shared<Cone>(0.6, 1),
      std::make_shared<Ellipsoid>(0.5, 0.7, 0.9),
      polytope({Vec3s(0, 0, 0), Vec3s(1, 0, 0), Vec3s(0, 1, 0), Vec3s(0, 0, 1)}),
      std::make_shared<Halfspace>(Vec3s(0, 1, 1), 0.2), std::make_shared<Plane>(Vec3s(1, 0, 1), -0.1)};
  std::srand(3);
  for (size_t i = 0; i < shapes.size(); ++i)
    for (size_t j = 0; j < shapes.size(); ++j) {
      for (int k = 0; k < 3; ++k) {
        Transform3s tf1 = Transform3s::Random(), tf2 = Transform3s::Random();
        tf2.setTranslation(tf2.getTranslation() * 2);
        const Witness a = pair(*shapes[i], tf1, *shapes[j], tf2);
        const Witness b = pair(*shapes[j], tf2, *shapes[i], tf1);
        const std::string name = std::to_string(i) + "/" + std::to_string(j);
        if (std::abs(a.distance) > 1e300) continue;  // two unbounded shapes crossing
        EXPECT_NEAR(a.distance, b.distance, 1e-6) << name;
        EXPECT_LE((a.normal + b.normal).norm(), 1e-3) << name;
        EXPECT_LE((a.p1 - b.p2).norm(), 1e-3) << name;
        EXPECT_LE((a.p2 - b.p1).norm(), 1e-3) << name;
      }
    }
}

TEST(ShapePairs, DistanceIsContinuousAcrossContact) {
  const std::vector<std::pair<std::shared_ptr<ShapeBase>, std::shared_ptr<ShapeBase>>> pairs = {
      {std::make_shared<Box>(1, 1, 1), std::make_shared<Box>(1, 2, 0.5)},
      {std::make_shared<Sphere>(0.5), std::make_shared<Box>(1, 1, 1)},
      {std::make_shared<Cylinder>(0.5, 1), std::make_shared<Cone>(0.5, 1)},
      {std::make_shared<Ellipsoid>(0.3, 0.5, 0.4), std::make_shared<Capsule>(0.2, 1)},
  };
  const Matrix3s R = rotation(0.4, Vec3s(1, 2, 3));
  for (size_t k = 0; k < pairs.size(); ++k) {
    Scalar previous = 0;
    bool crossed_in = false, crossed_out = false;
    const Scalar step = 0.01;
    for (int i = 0; i <= 300; ++i) {
      const Vec3s T = Vec3s(-1.5 + i * step, 0.1, 0.05);
      const Witness w = pair(*pairs[k].first, Transform3s(), *pairs[k].second, Transform3s(R, T));
      // The signed distance is 1-Lipschitz in the translation.
      if (i > 0) {
        EXPECT_LE(std::abs(w.distance - previous), step * (1 + 1e-4)) << "pair " << k << " step " << i;
      }
      if (i > 0 && previous > 0 && w.distance <= 0) crossed_in = true;
      if (i > 0 && previous <= 0 && w.distance > 0) crossed_out = true;
      previous = w.distance;
    }
    EXPECT_TRUE(crossed_in && crossed_out) << "pair " << k;
  }
}

TEST(ShapePairs, CurvedShapesGiveAccurateNormals) {
  // The nearest point of an ellipsoid to a sphere: the normal must be the ellipsoid's surface normal there.
  const Ellipsoid e(1, 2, 0.5);
  const Sphere s(0.3);
  std::srand(11);
  for (int k = 0; k < 20; ++k) {
    const Vec3s dir = Vec3s::Random().normalized();
    const Transform3s tf2(Matrix3s::Identity(), dir * 3.5);
    const Witness w = pair(e, Transform3s(), s, tf2);
    const Vec3s gradient = w.p1.cwiseQuotient(e.radii.cwiseAbs2()).normalized();
    EXPECT_LE((w.normal - gradient).norm(), 1e-4) << "direction " << dir.transpose();
  }
}

TEST(ShapePairs, UnsupportedPairRaisesNamingBothKinds) {
  GJKSolver solver;
  Witness w;
  const Box b(1, 1, 1);
  ConvexBase* empty = polytope({})->clone();
  std::unique_ptr<ConvexBase> owner(empty);
  try {
    details::shapePair(b, Transform3s(), *empty, Transform3s(), solver, true, w);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("vertices"), std::string::npos) << e.what();
  }
  EXPECT_EQ(details::shapePairFunction(GEOM_OCTREE, GEOM_BOX), nullptr);
}
