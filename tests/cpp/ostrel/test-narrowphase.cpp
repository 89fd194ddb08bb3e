// Narrow phase of the collision library: shape pairs against closed forms, convex pairs against an exact
// reference, symmetry and continuity.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ostrel/bvh/bvh-model.hpp"
#include "ostrel/collision.hpp"
#include "ostrel/distance.hpp"
#include "ostrel/hfield/height-field.hpp"
#include "ostrel/narrowphase/minkowski-diff.hpp"
#include "ostrel/narrowphase/shape-pairs.hpp"
#include "contact-reference.hpp"
#include "shape-sampling.hpp"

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
  auto inflated_box = box(2, 2, 2);
  inflated_box->swept_sphere_radius = 0.1;
  auto inflated_cylinder = std::make_shared<Cylinder>(1, 2);
  inflated_cylinder->swept_sphere_radius = 0.2;
  const std::vector<ClosedForm> cases = {
      {"sphere-sphere apart", sphere(1), sphere(0.5), Transform3s(), Transform3s(Vec3s(3, 0, 0)), 1.5, Vec3s::UnitX()},
      {"sphere-sphere overlap", sphere(1), sphere(0.5), Transform3s(Vec3s(0, 1, 0)), Transform3s(Vec3s(0, 2, 0)), -0.5,
       Vec3s::UnitY()},
      {"inflated sphere-sphere", inflated_sphere, sphere(1), Transform3s(), Transform3s(Vec3s(0, 0, -2)), 0.25,
       -Vec3s::UnitZ()},
      {"inflated box-box", inflated_box, box(1, 1, 1), Transform3s(), Transform3s(Rz, Vec3s(0, 0, 2)), 0.4,
       Vec3s::UnitZ()},
      {"inflated box-box overlap", inflated_box, box(1, 1, 1), Transform3s(), Transform3s(Vec3s(0, 0, 1.5)), -0.1,
       Vec3s::UnitZ()},
      {"inflated cylinder-halfspace", inflated_cylinder, halfspace, Transform3s(Vec3s(0, 0, 3)), Transform3s(), 1.3,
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
      {"sphere-cylinder rim", sphere(0.5), std::make_shared<Cylinder>(1, 2), Transform3s(Vec3s(2, 0, 2)),
       Transform3s(), std::sqrt(2.) - 0.5, -Vec3s(1, 0, 1).normalized()},
      {"sphere-cone apex", sphere(0.5), std::make_shared<Cone>(1, 2), Transform3s(Vec3s(0, 0, 3)), Transform3s(), 1.5,
       -Vec3s::UnitZ()},
      {"cone-sphere slant", std::make_shared<Cone>(1, 2), sphere(0.25), Transform3s(),
       Transform3s(Vec3s(Vec3s(0.5, 0, 0) + 0.75 * Vec3s(2, 0, 1).normalized())), 0.5, Vec3s(2, 0, 1).normalized()},
      {"cone-cone by EPA", std::make_shared<Cone>(1, 2), std::make_shared<Cone>(1, 2), Transform3s(),
       Transform3s(Vec3s(0, 0, 1.5)), -0.5, Vec3s::UnitZ()},
  };
  for (const ClosedForm& c : cases) {
    const Witness w = pair(*c.s1, c.tf1, *c.s2, c.tf2);
    EXPECT_NEAR(w.distance, c.distance, 1e-6) << c.name;
    EXPECT_LE((w.normal - c.normal).norm(), 1e-6) << c.name << ": normal " << w.normal.transpose();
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
    EXPECT_NEAR(w.distance, expected, 1e-6) << "trial " << trial;
    expectConvention(w, "trial " + std::to_string(trial));
  }
  EXPECT_GT(separated, 5);
  EXPECT_GT(overlapping, 5);
}

// The solver's loops take the supports through `supportWith`, with the shapes' functions known at compile
// time; other pairs go through `support`. Both must give the same points and warm starts to the last bit, or
// a pair would answer differently by the route it takes.
TEST(ShapePairs, InlinedSupportsRoundAsTheGenericOnes) {
  std::mt19937 rng(3);
  std::normal_distribution<Scalar> g;
  const Box box(0.8, 0.6, 1.0);
  std::vector<Vec3s> points;
  for (int i = 0; i < 20; ++i) points.push_back(Vec3s(g(rng), g(rng), g(rng)));
  const auto convex = polytope(points);
  details::MinkowskiDiff md;
  for (int trial = 0; trial < 2000; ++trial) {
    const Transform3s tf2(Eigen::Quaterniond(g(rng), g(rng), g(rng), g(rng)).normalized().toRotationMatrix(),
                          Vec3s(g(rng), g(rng), g(rng)));
    md.set<0>(&box, convex.get(), Transform3s(), tf2);
    const Vec3s dir(g(rng), g(rng), g(rng));
    Vec3s a0, a1, b0, b1;
    support_func_guess_t ha = support_func_guess_t::Zero(), hb = ha;
    md.support(dir, a0, a1, ha);
    md.supportWith<&details::supportBox, &details::supportConvex>(dir, b0, b1, hb);
    ASSERT_TRUE(a0 == b0 && a1 == b1 && ha == hb) << "trial " << trial;
  }
}

TEST(ShapePairs, BoxBoxSeparatingAxesMatchTheReference) {
  // Named contacts: depth and normal in closed form.
  const Matrix3s tilt_x = rotation(M_PI / 4, Vec3s::UnitX()), tilt_y = rotation(M_PI / 4, Vec3s::UnitY());
  const Matrix3s corner_down = Eigen::Quaterniond::FromTwoVectors(Vec3s(1, 1, 1), -Vec3s::UnitZ()).matrix();
  const Matrix3s turned = rotation(1, Vec3s(1, 2, 3));
  const Scalar half_diagonal = std::sqrt(0.5), half_body_diagonal = std::sqrt(0.75);
  const Box big(2, 2, 2), unit(1, 1, 1);
  const struct {
    const char* name;
    const Box& b1;
    Transform3s tf1, tf2;
    Scalar depth;
  } cases[] = {
      {"face-face", big, Transform3s(), Transform3s(Vec3s(0, 0, 1.4)), 0.1},
      {"face-face rotated", big, Transform3s(), Transform3s(rotation(0.3, Vec3s::UnitZ()), Vec3s(0, 0, 1.4)), 0.1},
      {"edge-edge", unit, Transform3s(tilt_x), Transform3s(tilt_y, Vec3s(0, 0, 2 * half_diagonal - 0.1)), 0.1},
      {"vertex-face", unit, Transform3s(), Transform3s(corner_down, Vec3s(0.1, 0.2, 0.5 + half_body_diagonal - 0.05)),
       0.05},
      {"touching", unit, Transform3s(), Transform3s(Vec3s(0.3, 0, 1)), 0},
      {"both turned", unit, Transform3s(turned, Vec3s(0, 0, -0.5)),
       Transform3s(turned, Vec3s(0, 0, -0.5) + 0.95 * turned.col(2)), 0.05},
  };
  for (const auto& c : cases) {
    Witness w;
    const Scalar s = details::boxBoxSeparation(c.b1, c.tf1, unit, c.tf2, w);
    EXPECT_NEAR(s, -c.depth, 1e-9) << c.name;
    EXPECT_NEAR(w.distance, -c.depth, 1e-9) << c.name;
    const Vec3s up = c.tf1.getRotation().col(2);
    EXPECT_LE((w.normal - (c.name[0] == 'b' ? up : Vec3s::UnitZ())).norm(), 1e-9) << c.name;
    expectConvention(w, c.name, 1e-12);
  }

  // Random placements against the vertices of the Minkowski difference: the depth exactly, and a positive
  // separation that bounds the distance when apart.
  std::mt19937 rng(11);
  std::uniform_real_distribution<Scalar> u(-1, 1);
  const Box a(1, 2, 3), b(1.5, 1, 0.5);
  auto corners = [](const Box& box, const Transform3s& tf) {
    std::vector<Vec3s> out;
    for (int k = 0; k < 8; ++k)
      out.push_back(tf.transform(box.halfSide.cwiseProduct(Vec3s(k & 1 ? 1 : -1, k & 2 ? 1 : -1, k & 4 ? 1 : -1))));
    return out;
  };
  int apart = 0, overlapping = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const Transform3s tf1(rotation(3 * u(rng), Vec3s(u(rng), u(rng), 1)), Vec3s(u(rng), u(rng), u(rng)));
    const Transform3s tf2(rotation(3 * u(rng), Vec3s(1, u(rng), u(rng))), tf1.getTranslation() + 1.5 * Vec3s(u(rng), u(rng), u(rng)));
    const Scalar expected = referenceSignedDistance(corners(a, tf1), corners(b, tf2));
    Witness w;
    const Scalar s = details::boxBoxSeparation(a, tf1, b, tf2, w);
    if (expected > 1e-9) {
      ++apart;
      EXPECT_GT(s, 0) << "trial " << trial;
      EXPECT_LE(s, expected + 1e-9) << "trial " << trial;
    } else if (expected < -1e-9) {
      ++overlapping;
      EXPECT_NEAR(s, expected, 1e-9) << "trial " << trial;
      EXPECT_NEAR(w.distance, expected, 1e-9) << "trial " << trial;
      expectConvention(w, "trial " + std::to_string(trial), 1e-9);
      // The points lie on the boxes: p1 within box 1, p2 within box 2 (up to rounding).
      const Vec3s q1 = tf1.getRotation().transpose() * (w.p1 - tf1.getTranslation());
      const Vec3s q2 = tf2.getRotation().transpose() * (w.p2 - tf2.getTranslation());
      EXPECT_LE((q1.cwiseAbs() - a.halfSide).maxCoeff(), 1e-9) << "trial " << trial;
      EXPECT_LE((q2.cwiseAbs() - b.halfSide).maxCoeff(), 1e-9) << "trial " << trial;
    }
  }
  EXPECT_GT(apart, 30);
  EXPECT_GT(overlapping, 30);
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
        // Each order within its accuracy, 1e-6 of the size in the distance; the normal and points of curved
        // pairs, which that leaves free to its square root in principle, within 1e-5.
        EXPECT_NEAR(a.distance, b.distance, 1e-6) << name;
        EXPECT_LE((a.normal + b.normal).norm(), 1e-5) << name;
        EXPECT_LE((a.p1 - b.p2).norm(), 1e-5) << name;
        EXPECT_LE((a.p2 - b.p1).norm(), 1e-5) << name;
        expectConvention(a, name);
        expectConvention(b, name);
      }
    }
}

TEST(ShapePairs, DegenerateShapesAndPlacementsGiveFiniteResults) {
  // Flat, zero-size and coincident shapes: every routine must end with finite values in the convention.
  const std::vector<std::shared_ptr<ShapeBase>> shapes = {
      std::make_shared<Box>(0, 0, 0),        std::make_shared<Box>(1, 1, 0),   std::make_shared<Sphere>(0),
      std::make_shared<Capsule>(0, 1),       std::make_shared<Cylinder>(0.5, 0), std::make_shared<Cone>(0, 1),
      std::make_shared<Ellipsoid>(1, 0, 0.5), std::make_shared<TriangleP>(Vec3s::Zero(), Vec3s::UnitX(), Vec3s::UnitX()),
      polytope({Vec3s::Zero()}),             std::make_shared<Box>(1, 1, 1)};
  std::srand(17);
  for (size_t i = 0; i < shapes.size(); ++i)
    for (size_t j = 0; j < shapes.size(); ++j)
      for (int k = 0; k < 4; ++k) {
        const Transform3s tf1 = k == 0 ? Transform3s() : Transform3s::Random();
        const Transform3s tf2 = k == 0 ? Transform3s() : Transform3s::Random();
        const std::string name = std::to_string(i) + "/" + std::to_string(j) + "/" + std::to_string(k);
        const Witness w = pair(*shapes[i], tf1, *shapes[j], tf2);
        ASSERT_TRUE(std::isfinite(w.distance) && w.p1.allFinite() && w.p2.allFinite() && w.normal.allFinite())
            << name;
        expectConvention(w, name, 1e-6);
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
    // The normal comes to the surface's as the square root of the distance's error (1e-10 of it): within
    // 5e-5; the points lie on the shapes along it, which holds the normal itself to the points' accuracy.
    EXPECT_LE((w.normal - gradient).norm(), 5e-5) << "direction " << dir.transpose();
    EXPECT_NEAR(w.p1.cwiseQuotient(e.radii).norm(), 1, 1e-9) << "direction " << dir.transpose();
    EXPECT_NEAR((w.p2 - tf2.getTranslation()).norm(), s.radius, 1e-9) << "direction " << dir.transpose();
    expectConvention(w, "direction");
  }
}

namespace {

/// Depth of a point inside a shape (its distance to the surface) and the surface's outward normal there,
/// in the shape's frame; `margin` is how much farther the second nearest part of the surface lies, small
/// where the deepest direction is nearly a tie or barely determined.
struct InteriorPoint {
  Scalar depth;
  Vec3s normal;
  Scalar margin;
};

InteriorPoint insideCylinder(const Cylinder& c, const Vec3s& p) {
  const Scalar rho = p.head<2>().norm(), side = c.radius - rho, cap = c.halfLength - std::abs(p[2]);
  // Near the axis every radial direction is nearly as deep: keep the point off it.
  const Scalar margin = std::min(std::abs(side - cap), rho);
  if (side < cap) return {side, Vec3s(p[0] / rho, p[1] / rho, 0), margin};
  return {cap, Vec3s(0, 0, p[2] < 0 ? -1 : 1), margin};
}

InteriorPoint insideCone(const Cone& c, const Vec3s& p) {
  const Scalar rho = p.head<2>().norm(), h = c.halfLength;
  const Scalar slant_norm = std::hypot(2 * h, c.radius);
  // The slant edge of the cross-section runs from the rim (radius, −h) to the apex (0, h).
  const Scalar slant = ((c.radius - rho) * 2 * h - (p[2] + h) * c.radius) / slant_norm;
  const Scalar base = p[2] + h;
  const Scalar margin = std::min(std::abs(slant - base), rho);
  if (slant < base) return {slant, Vec3s(2 * h * p[0] / rho, 2 * h * p[1] / rho, c.radius) / slant_norm, margin};
  return {base, -Vec3s::UnitZ(), margin};
}

/// The nearest surface point x of an ellipsoid to an interior point p satisfies x_i = p_i / (1 + t / r_i²) for
/// the t in (−r_min², 0] that puts x on the surface (the sum of (x_i / r_i)² falls as t grows): found by
/// bisection. It is the only nearest point while the depth stays below the smallest radius of curvature,
/// r_min² / r_max: the margin is that gap.
InteriorPoint insideEllipsoid(const Ellipsoid& e, const Vec3s& p) {
  const Vec3s r2 = e.radii.cwiseAbs2();
  auto onSurface = [&](Scalar t) { return Vec3s(p.array() / (1 + t / r2.array())); };
  Scalar lo = -r2.minCoeff() * (1 - 1e-15), hi = 0;
  for (int k = 0; k < 200; ++k) {
    const Scalar mid = (lo + hi) / 2;
    (onSurface(mid).cwiseQuotient(e.radii).squaredNorm() > 1 ? lo : hi) = mid;
  }
  const Vec3s x = onSurface((lo + hi) / 2);
  const Scalar depth = (x - p).norm();
  return {depth, x.cwiseQuotient(r2).normalized(), r2.minCoeff() / e.radii.maxCoeff() - depth};
}

InteriorPoint insideBox(const Box& b, const Vec3s& p) {
  Scalar gaps[3];
  for (int i = 0; i < 3; ++i) gaps[i] = b.halfSide[i] - std::abs(p[i]);
  const int k = int(std::min_element(gaps, gaps + 3) - gaps);
  Scalar second = std::numeric_limits<Scalar>::infinity();
  for (int i = 0; i < 3; ++i)
    if (i != k) second = std::min(second, gaps[i]);
  Vec3s n = Vec3s::Zero();
  n[k] = p[k] < 0 ? -1 : 1;
  return {gaps[k], n, second - gaps[k]};
}

}  // namespace

TEST(ShapePairs, PenetrationOfASphereMatchesTheClosedForms) {
  // The sphere's core is its centre: EPA works on the other shape itself, whose depth at a point is known.
  const Cylinder cylinder(0.7, 1.6);
  const Cone cone(0.9, 1.4);
  const Box box(0.8, 1.2, 1.6);
  const Ellipsoid ellipsoid(0.9, 0.6, 0.75);
  const struct {
    const char* name;
    const ShapeBase& shape;
    std::function<InteriorPoint(const Vec3s&)> interior;
    Vec3s half_extent;
  } cases[] = {
      {"cylinder", cylinder, [&](const Vec3s& p) { return insideCylinder(cylinder, p); }, Vec3s(0.7, 0.7, 0.8)},
      {"cone", cone, [&](const Vec3s& p) { return insideCone(cone, p); }, Vec3s(0.9, 0.9, 0.7)},
      {"box", box, [&](const Vec3s& p) { return insideBox(box, p); }, box.halfSide},
      {"ellipsoid", ellipsoid, [&](const Vec3s& p) { return insideEllipsoid(ellipsoid, p); }, ellipsoid.radii},
  };
  std::mt19937 rng(51);
  std::uniform_real_distribution<Scalar> u(-1, 1);
  for (const auto& c : cases) {
    int tested = 0;
    for (int trial = 0; trial < 400; ++trial) {
      const Vec3s local = c.half_extent.cwiseProduct(Vec3s(u(rng), u(rng), u(rng)));
      const Sphere sphere(0.05 + 0.5 * (u(rng) + 1));
      if (!ostrel_test::inside(c.shape, local)) continue;
      const InteriorPoint expected = c.interior(local);
      if (expected.margin < 0.05) continue;
      ++tested;
      const Matrix3s R = rotation(3 * u(rng), Vec3s(u(rng), u(rng), u(rng)));
      const Vec3s t(u(rng), u(rng), u(rng));
      // The same placement turned by a rotation below rounding: the answer must not depend on those bits.
      for (const Matrix3s& Rk : {R, Matrix3s(rotation(1e-15, Vec3s(1, 2, 3)) * R)}) {
        const Transform3s tf2(Rk, t), tf1(Vec3s(Rk * local + t));
        GJKSolver solver;
        Witness by_epa;
        details::gjkPair(sphere, tf1, c.shape, tf2, solver, true, by_epa);
        // The pair's own routine too (a closed form for the solids of revolution).
        for (const Witness& w : {by_epa, pair(sphere, tf1, c.shape, tf2)}) {
          const std::string name = std::string(c.name) + " trial " + std::to_string(trial);
          EXPECT_NEAR(w.distance, -(expected.depth + sphere.radius), 1e-6) << name;
          EXPECT_LE((w.normal + Rk * expected.normal).norm(), 1e-6) << name << ": normal " << w.normal.transpose();
          expectConvention(w, name, 1e-8);
        }
      }
    }
    EXPECT_GT(tested, 50) << c.name;
  }
}

namespace {

/// The depth is the shortest translation of the second shape that separates the two: along the normal,
/// 1e-6 less keeps them overlapping, exactly the depth leaves them touching and 1e-6 more leaves them
/// 1e-6 apart. The overlapping and touching verdicts come from GJK alone. Each pair of curved shapes
/// (against each other and against polytopes) at `trials` random placements.
void checkMovingByTheDepthSeparates(int trials, unsigned seed) {
  const std::vector<std::pair<std::shared_ptr<ShapeBase>, std::shared_ptr<ShapeBase>>> pairs = {
      {std::make_shared<Capsule>(0.3, 1), std::make_shared<Cylinder>(0.6, 1.5)},
      {std::make_shared<Cylinder>(0.5, 1), std::make_shared<Cylinder>(0.4, 1.2)},
      {std::make_shared<Cylinder>(0.5, 1), std::make_shared<Cone>(0.6, 1.5)},
      {std::make_shared<Cone>(0.5, 1), std::make_shared<Ellipsoid>(0.4, 0.6, 0.3)},
      {std::make_shared<Ellipsoid>(1, 0.5, 0.3), std::make_shared<Ellipsoid>(0.8, 0.6, 0.4)},
      {std::make_shared<Capsule>(0.2, 0.8), std::make_shared<Cone>(0.7, 1)},
      {std::make_shared<Box>(1, 0.6, 0.8), std::make_shared<Cylinder>(0.4, 1)},
      {polytope({Vec3s(0, 0, 0), Vec3s(1, 0, 0), Vec3s(0, 1, 0), Vec3s(0, 0, 1)}), std::make_shared<Ellipsoid>(0.5, 0.4, 0.3)},
      {std::make_shared<Cone>(0.4, 0.9), std::make_shared<Box>(0.5, 0.7, 0.3)},
      {std::make_shared<Ellipsoid>(0.6, 0.3, 0.5), std::make_shared<Cylinder>(0.3, 0.8)},
  };
  std::srand(seed);
  for (size_t k = 0; k < pairs.size(); ++k) {
    const ShapeBase& a = *pairs[k].first;
    const ShapeBase& b = *pairs[k].second;
    int overlapping = 0;
    for (int trial = 0; trial < trials; ++trial) {
      const Transform3s tf1 = Transform3s::Random();
      Transform3s tf2 = Transform3s::Random();
      tf2.setTranslation(tf1.getTranslation() + 0.5 * tf2.getTranslation());
      const Witness w = pair(a, tf1, b, tf2);
      if (w.distance >= -1e-6) continue;
      ++overlapping;
      const std::string name = "pair " + std::to_string(k) + " trial " + std::to_string(trial);
      expectConvention(w, name, 1e-8);
      const Scalar depth = -w.distance;
      const auto moved = [&](Scalar by) {
        return Transform3s(tf2.getRotation(), tf2.getTranslation() + by * w.normal);
      };
      const Witness w_less = pair(a, tf1, b, moved(depth - 1e-6), false);
      const Witness w_touch = pair(a, tf1, b, moved(depth), false);
      const Witness w_more = pair(a, tf1, b, moved(depth + 1e-6), false);
      EXPECT_LE(w_less.distance, 0) << name;
      EXPECT_NEAR(w_touch.distance, 0, 1e-7) << name;
      EXPECT_NEAR(w_more.distance, 1e-6, 1e-7) << name;
    }
    EXPECT_GT(overlapping, trials / 8) << "pair " << k;
  }
}

}  // namespace

// About 20,000 overlapping placements (a second): ellipsoids whose EPA ran out of steps, polytopes that
// rounding folded inwards and a cylinder touching a cone reported 1.1e-7 apart were among them.
TEST(ShapePairs, MovingByTheDepthAlongTheNormalJustSeparatesCurvedShapes) {
  checkMovingByTheDepthSeparates(150, 52);
  checkMovingByTheDepthSeparates(1000, 7);
  checkMovingByTheDepthSeparates(1000, 8);
}

namespace {

using ShapePairList = std::vector<std::pair<std::shared_ptr<ShapeBase>, std::shared_ptr<ShapeBase>>>;

/// A pair about 0.2 apart, moved along GJK's normal until 1e-9 apart or 1e-9 overlapping (the distance
/// changes by the move to within the move times the normal's error squared, below 1e-12). GJK's descent
/// stalls on thin simplices well above that scale: the verdict and distance come from the separating plane
/// it then looks for.
void checkA1e9GapFromA1e9Overlap(const ShapePairList& pairs, int trials) {
  std::srand(9);
  for (size_t k = 0; k < pairs.size(); ++k) {
    const ShapeBase& a = *pairs[k].first;
    const ShapeBase& b = *pairs[k].second;
    for (int trial = 0; trial < trials; ++trial) {
      const Transform3s tf1 = Transform3s::Random();
      const Vec3s dir = Vec3s::Random().normalized();
      Transform3s tf2(Transform3s::Random().getRotation(), tf1.getTranslation() + 3 * dir);
      Witness w = pair(a, tf1, b, tf2, false);
      // Brought to about 0.2 apart first, where GJK's normal is accurate.
      tf2.setTranslation(tf2.getTranslation() - (w.distance - 0.2) * w.normal);
      w = pair(a, tf1, b, tf2, false);
      const std::string name = "pair " + std::to_string(k) + " trial " + std::to_string(trial);
      ASSERT_GT(w.distance, 0.1) << name;
      const auto moved = [&](Scalar gap) {
        return Transform3s(tf2.getRotation(), tf2.getTranslation() - (w.distance - gap) * w.normal);
      };
      const Witness apart = pair(a, tf1, b, moved(1e-9), false);
      const Witness inside = pair(a, tf1, b, moved(-1e-9), false);
      EXPECT_NEAR(apart.distance, 1e-9, 1e-10) << name;
      EXPECT_LE(inside.distance, 0) << name;
    }
  }
}

}  // namespace

// A cone's rim against an ellipsoid was reported 19 times in 100 as overlapping or too close; a cylinder's
// cap or rim against an ellipsoid, a cone or a box failed 25 times in 300 (gaps reported too small or as
// overlaps, overlaps as gaps of 1.3e-9 to 3.6e-9).
TEST(ShapePairs, GJKTellsA1e9GapFromA1e9Overlap) {
  checkA1e9GapFromA1e9Overlap({{std::make_shared<Capsule>(0.3, 1), std::make_shared<Cylinder>(0.6, 1.5)},
                               {std::make_shared<Ellipsoid>(1, 0.5, 0.3), std::make_shared<Ellipsoid>(0.8, 0.6, 0.4)},
                               {std::make_shared<Capsule>(0.2, 0.8), std::make_shared<Cone>(0.7, 1)},
                               {std::make_shared<Cone>(0.5, 1), std::make_shared<Ellipsoid>(0.4, 0.6, 0.3)},
                               {std::make_shared<Ellipsoid>(0.6, 0.3, 0.5), std::make_shared<Cylinder>(0.3, 0.8)},
                               {std::make_shared<Cylinder>(0.5, 1), std::make_shared<Cone>(0.6, 1.5)},
                               {std::make_shared<Box>(1, 0.6, 0.8), std::make_shared<Cylinder>(0.4, 1)}},
                              100);
}

// Boolean collision of ellipsoids near contact, contacts off: the verdict is the sign of the distance less
// the margin at every gap from 1e-8 to 1e-2 of the size, at sizes 1e-3 to 1e3, with and without a swept
// radius. GJK's descent alone halves its simplex around the contact at every step: 26 steps on average
// for these placements at 1e-8 and 1e-6 of the size; with Newton's steps on the support value, 17.
TEST(ShapePairs, EllipsoidVerdictsNearContactAgreeWithTheDistance) {
  struct Case {
    Scalar size, swept, margin;
  };
  const Case cases[] = {{1e-3, 0, 0}, {1, 0, 0}, {1e3, 0, 0}, {1, 0.05, 0}, {1, 0, 1e-4}};
  const Scalar gaps[] = {1e-8, 1e-6, 1e-4, 1e-2};
  std::srand(21);
  std::size_t near_queries = 0, near_iterations = 0;
  for (const Case& c : cases) {
    Ellipsoid a(0.5 * c.size, 0.3 * c.size, 0.4 * c.size), b(0.3 * c.size, 0.6 * c.size, 0.4 * c.size);
    a.setSweptSphereRadius(c.swept * c.size);
    b.setSweptSphereRadius(c.swept * c.size);
    const ComputeDistance distance(&a, &b);
    const ComputeCollision collide(&a, &b);
    DistanceRequest drequest;
    DistanceResult dresult;
    CollisionRequest crequest;
    crequest.enable_contact = false;
    crequest.security_margin = c.margin * c.size;
    for (int trial = 0; trial < 8; ++trial)
      for (const Scalar gap : gaps)
        for (const Scalar sign : {Scalar(1), Scalar(-1)}) {
          const Scalar target = (c.margin + sign * gap) * c.size;
          Transform3s tf2(Transform3s::Random().getRotation(), Vec3s::Random().normalized() * c.size);
          Scalar d = 0;
          for (int it = 0; it < 12; ++it) {
            d = distance(Transform3s(), tf2, drequest, dresult);
            if (std::abs(d - target) <= 1e-3 * gap * c.size) break;
            tf2.setTranslation(tf2.getTranslation() + (target - d) * dresult.normal);
          }
          const std::string name = "size " + std::to_string(c.size) + " swept " + std::to_string(c.swept) +
                                   " margin " + std::to_string(c.margin) + " gap " + std::to_string(sign * gap) +
                                   " trial " + std::to_string(trial);
          ASSERT_NEAR(d, target, 1e-2 * gap * c.size) << name;
          CollisionResult cresult;
          EXPECT_EQ(collide(Transform3s(), tf2, crequest, cresult) > 0, sign < 0) << name;
          if (gap > 1e-6) continue;
          GJKSolver solver;
          solver.distance_upper_bound = crequest.security_margin;
          Witness w;
          details::shapePair(a, Transform3s(), b, tf2, solver, false, w);
          EXPECT_EQ(w.distance <= crequest.security_margin, sign < 0) << name;
          ++near_queries;
          near_iterations += solver.gjk.getNumIterations();
        }
  }
  EXPECT_LE(Scalar(near_iterations) / Scalar(near_queries), 20);
}

TEST(ShapePairs, GJKDistanceMatchesClosedForms) {
  // Pairs without a closed-form routine go through GJK; these placements have a known distance.
  struct Case {
    std::string name;
    std::shared_ptr<ShapeBase> a, b;
    Transform3s tf2;
    Scalar distance;
  };
  const Vec3s side = Vec3s(1, 2, 0).normalized();
  const Matrix3s tilt = rotation(0.7, Vec3s(0.3, -0.5, 1));
  const auto cyl = [](Scalar r, Scalar l) { return std::make_shared<Cylinder>(r, l); };
  const auto sph = [](Scalar r) { return std::make_shared<Ellipsoid>(r, r, r); };
  const std::vector<Case> cases = {
      {"ellipsoid spheres", sph(0.5), sph(0.3), Transform3s(tilt, Vec3s(0.4, -0.9, 0.6).normalized() * 1.3), 0.5},
      {"ellipsoid sphere beside a cylinder", cyl(0.5, 2), sph(0.3), Transform3s(tilt, 1.1 * side + Vec3s(0, 0, 0.4)), 0.3},
      {"parallel cylinders 0.2 apart", cyl(0.5, 2), cyl(0.3, 1), Transform3s(Matrix3s::Identity(), 1.0 * side), 0.2},
      {"parallel cylinders 1e-6 apart", cyl(0.5, 2), cyl(0.3, 1), Transform3s(Matrix3s::Identity(), (0.8 + 1e-6) * side), 1e-6},
      {"parallel cylinders 3 apart", cyl(0.5, 2), cyl(0.3, 1), Transform3s(Matrix3s::Identity(), 3.8 * side), 3},
  };
  std::srand(17);
  for (const Case& c : cases) {
    for (int trial = 0; trial < 30; ++trial) {
      // The same relative placement seen from a random frame.
      const Transform3s tf1 = Transform3s::Random();
      const Witness w = pair(*c.a, tf1, *c.b, tf1 * c.tf2, false);
      EXPECT_NEAR(w.distance, c.distance, 1e-8 * std::max(Scalar(1), c.distance)) << c.name << " trial " << trial;
      if (c.distance > 1e-3) expectConvention(w, c.name, 1e-8);
    }
  }
}

TEST(Queries, PenetrationNormalsOfCurvedShapesWithDefaultSettings) {
  // Two overlapping ellipsoids: the default EPA settings give the normal of a much finer run within 1e-4.
  const Ellipsoid a(1, 0.5, 0.3), b(0.8, 0.6, 0.4);
  std::srand(3);
  int overlapping = 0;
  for (int k = 0; k < 20; ++k) {
    Transform3s tf2 = Transform3s::Random();
    tf2.setTranslation(tf2.getTranslation().normalized() * 0.8);
    DistanceRequest fine, defaults;
    fine.epa_tolerance = 1e-13;
    fine.epa_max_iterations = 2000;
    DistanceResult r_fine, r;
    distance(&a, Transform3s(), &b, tf2, fine, r_fine);
    distance(&a, Transform3s(), &b, tf2, defaults, r);
    if (r_fine.min_distance > 0) continue;
    ++overlapping;
    EXPECT_NEAR(r.min_distance, r_fine.min_distance, 1e-8) << k;
    EXPECT_LE((r.normal - r_fine.normal).norm(), 1e-4) << k;
  }
  EXPECT_GT(overlapping, 5);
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

namespace {

/// The surface of a box as a BVH model of 12 triangles (outward orientation).
template <typename BV>
std::shared_ptr<BVHModel<BV>> boxMesh(const Vec3s& half) {
  auto model = std::make_shared<BVHModel<BV>>();
  auto corner = [&](int i) {
    return Vec3s((i & 1) ? half[0] : -half[0], (i & 2) ? half[1] : -half[1], (i & 4) ? half[2] : -half[2]);
  };
  const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  model->beginModel();
  for (const auto& f : faces) {
    model->addTriangle(corner(f[0]), corner(f[1]), corner(f[2]));
    model->addTriangle(corner(f[0]), corner(f[2]), corner(f[3]));
  }
  model->endModel();
  return model;
}

/// A geometry kind the narrow phase has no routine for.
struct Unknown : CollisionGeometry {
  Unknown* clone() const override { return new Unknown(*this); }
  void computeLocalAABB() override {}

 private:
  bool isEqual(const CollisionGeometry&) const override { return true; }
};

}  // namespace

TEST(Queries, CollideFillsContactsInTheConvention) {
  const auto b1 = std::make_shared<Box>(2, 2, 2), b2 = std::make_shared<Box>(1, 1, 1);
  CollisionObject o1(b1), o2(b2, Transform3s(rotation(0.2, Vec3s::UnitZ()), Vec3s(0, 0, 1.4)));
  CollisionRequest request;
  CollisionResult result;
  EXPECT_EQ(collide(&o1, &o2, request, result), 1u);
  const Contact& c = result.getContact(0);
  EXPECT_EQ(c.o1.get(), b1.get());
  EXPECT_EQ(c.o2.get(), b2.get());
  EXPECT_NEAR(c.penetration_depth, 0.1, 1e-9);
  EXPECT_LE((c.normal - Vec3s::UnitZ()).norm(), 1e-12);
  EXPECT_LE((c.nearest_points[1] - c.nearest_points[0] + c.penetration_depth * c.normal).norm(), 1e-9);
  EXPECT_NEAR(result.distance_lower_bound, -0.1, 1e-9);

  // Apart: no contact, a distance lower bound; within the security margin: a contact.
  o2.setTranslation(Vec3s(0, 0, 1.8));
  result.clear();
  EXPECT_EQ(collide(&o1, &o2, request, result), 0u);
  EXPECT_GT(result.distance_lower_bound, 0);
  EXPECT_LE(result.distance_lower_bound, 0.3 + 1e-9);
  request.security_margin = 0.35;
  result.clear();
  EXPECT_EQ(collide(&o1, &o2, request, result), 1u);
  EXPECT_NEAR(result.getContact(0).penetration_depth, -0.3, 1e-9);
  EXPECT_THROW(result.getContact(1), std::out_of_range);

  // Without contact information only the pair is recorded.
  request.enable_contact = false;
  result.clear();
  EXPECT_EQ(collide(&o1, &o2, request, result), 1u);
  EXPECT_EQ(result.getContact(0).normal, Vec3s::Zero());
}

TEST(Queries, BadInputIsRefusedWithClearErrors) {
  const Sphere s(1);
  const Unknown u;
  CollisionRequest request;
  CollisionResult result;
  DistanceRequest drequest;
  DistanceResult dresult;
  const Transform3s I;
  EXPECT_THROW(collide(nullptr, I, &s, I, request, result), std::invalid_argument);
  EXPECT_THROW(collide(static_cast<const CollisionObject*>(nullptr), nullptr, request, result), std::invalid_argument);
  EXPECT_THROW(distance(&s, I, nullptr, I, drequest, dresult), std::invalid_argument);
  EXPECT_THROW(ComputeCollision(&s, nullptr), std::invalid_argument);
  EXPECT_THROW(ComputeDistance(nullptr, &s), std::invalid_argument);
  try {
    ComputeCollision f(&s, &u);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("(GEOM_SPHERE, BV_UNKNOWN)"), std::string::npos) << e.what();
  }
  // Enumerations out of range (a crafted archive) never reach the solver.
  drequest.gjk_variant = static_cast<GJKVariant>(7);
  EXPECT_THROW(distance(&s, I, &s, I, drequest, dresult), std::invalid_argument);
  request.num_max_contacts = 0;
  EXPECT_THROW(collide(&s, I, &s, I, request, result), std::invalid_argument);
}

TEST(Queries, EveryGJKSettingGivesTheSameDistance) {
  const Ellipsoid e(0.5, 0.8, 0.3);
  const Cylinder c(0.4, 1);
  const Transform3s tf2(rotation(0.7, Vec3s(1, 1, 0)), Vec3s(1.2, 0.4, 0.3));
  DistanceRequest reference_request;
  DistanceResult reference;
  const Scalar expected = distance(&e, Transform3s(), &c, tf2, reference_request, reference);
  ASSERT_GT(expected, 0);
  for (GJKVariant v : {GJKVariant::DefaultGJK, GJKVariant::PolyakAcceleration, GJKVariant::NesterovAcceleration})
    for (GJKConvergenceCriterion k :
         {GJKConvergenceCriterion::Default, GJKConvergenceCriterion::DualityGap, GJKConvergenceCriterion::Hybrid})
      for (GJKConvergenceCriterionType t : {GJKConvergenceCriterionType::Relative, GJKConvergenceCriterionType::Absolute})
        for (GJKInitialGuess g : {GJKInitialGuess::DefaultGuess, GJKInitialGuess::CachedGuess,
                                  GJKInitialGuess::BoundingVolumeGuess}) {
          DistanceRequest request;
          request.gjk_variant = v;
          request.gjk_convergence_criterion = k;
          request.gjk_convergence_criterion_type = t;
          request.gjk_initial_guess = g;
          request.gjk_tolerance = 1e-10;
          request.cached_gjk_guess = Vec3s(0, 1, 0);
          DistanceResult result;
          const Scalar d = distance(&e, Transform3s(), &c, tf2, request, result);
          EXPECT_NEAR(d, expected, 1e-7) << int(v) << " " << int(k) << " " << int(t) << " " << int(g);
        }
}

TEST(Queries, MeshesMatchTheirShapes) {
  // A box mesh against a sphere, a box and another box mesh gives the distances of the solid box wherever
  // the other geometry stays outside it; the primitives in contact are named.
  const auto mesh = boxMesh<OBBRSS>(Vec3s(0.5, 1, 1.5));
  const auto mesh_aabb = boxMesh<AABB>(Vec3s(0.5, 1, 1.5));
  const auto solid = std::make_shared<Box>(1, 2, 3);
  const auto sphere = std::make_shared<Sphere>(0.25);
  const auto other_solid = std::make_shared<Box>(0.5, 0.5, 0.5);
  const auto other_mesh = boxMesh<RSS>(Vec3s(0.25, 0.25, 0.25));
  std::srand(5);
  for (int k = 0; k < 20; ++k) {
    const Vec3s dir = Vec3s::Random().normalized();
    const Transform3s tf1(rotation(0.1 * k, Vec3s(0, 1, 1)), Vec3s(0.1, 0, 0));
    const Transform3s tf2(rotation(0.3 * k, Vec3s(1, 0, 1)), Vec3s(0.1, 0, 0) + dir * 2.6);
    DistanceRequest request;
    DistanceResult r_solid, r_mesh, r_aabb, r_swapped;
    const Scalar d_solid = distance(solid.get(), tf1, sphere.get(), tf2, request, r_solid);
    EXPECT_NEAR(distance(mesh.get(), tf1, sphere.get(), tf2, request, r_mesh), d_solid, 1e-7) << k;
    EXPECT_NEAR(distance(mesh_aabb.get(), tf1, sphere.get(), tf2, request, r_aabb), d_solid, 1e-7) << k;
    EXPECT_GE(r_mesh.b1, 0);
    EXPECT_LT(r_mesh.b1, 12);
    EXPECT_EQ(r_mesh.b2, -1);
    // The shape first: the same distance, the normal and the points exchanged.
    EXPECT_NEAR(distance(sphere.get(), tf2, mesh.get(), tf1, request, r_swapped), d_solid, 1e-7) << k;
    EXPECT_LE((r_swapped.normal + r_mesh.normal).norm(), 1e-6) << k;
    EXPECT_EQ(r_swapped.b2, r_mesh.b1);
    EXPECT_LE((r_swapped.nearest_points[0] - r_mesh.nearest_points[1]).norm(), 1e-6) << k;

    DistanceResult r_boxes, r_meshes;
    const Scalar d_boxes = distance(solid.get(), tf1, other_solid.get(), tf2, request, r_boxes);
    EXPECT_NEAR(distance(mesh.get(), tf1, other_mesh.get(), tf2, request, r_meshes), d_boxes, 1e-7) << k;
    expectConvention(Witness{r_meshes.min_distance, r_meshes.nearest_points[0], r_meshes.nearest_points[1],
                             r_meshes.normal},
                     "meshes " + std::to_string(k), 1e-7);
  }
  // A sphere cutting one face collides with the two triangles of that face only, the deepest contact
  // being that of the face.
  CollisionRequest request;
  request.num_max_contacts = 10;
  CollisionResult result;
  ASSERT_EQ(collide(mesh.get(), Transform3s(), sphere.get(), Transform3s(Vec3s(0.6, 0.1, 0.2)), request, result), 2u);
  const Contact& a = result.getContact(0);
  const Contact& b = result.getContact(1);
  const Contact& deepest = a.penetration_depth > b.penetration_depth ? a : b;
  EXPECT_NEAR(deepest.penetration_depth, 0.15, 1e-9);
  EXPECT_LE((deepest.normal - Vec3s::UnitX()).norm(), 1e-9);
  EXPECT_NE(a.b1, b.b1);
  EXPECT_GT(std::min(a.normal[0], b.normal[0]), 0);
  // Far apart: nothing, and the bound says how far at least.
  result.clear();
  EXPECT_EQ(collide(mesh.get(), Transform3s(), other_mesh.get(), Transform3s(Vec3s(5, 0, 0)), request, result), 0u);
  EXPECT_GT(result.distance_lower_bound, 1);
}

TEST(Queries, HeightFieldsAgainstShapes) {
  // A terrain of height 0.5 x over [-1, 1]², its solid reaching down to -1.
  MatrixXs heights(5, 5);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) heights(i, j) = 0.5 * (-1 + 0.5 * j);
  const auto terrain = std::make_shared<HeightField<OBBRSS>>(2., 2., heights, -1.);
  const auto terrain_aabb = std::make_shared<HeightField<AABB>>(2., 2., heights, -1.);
  const auto sphere = std::make_shared<Sphere>(0.2);
  const Scalar slope = std::sqrt(1.25);  // the surface is z = x / 2: normal (-1, 0, 2) / sqrt(5)
  const Vec3s up = Vec3s(-0.5, 0, 1) / slope;
  for (const Scalar gap : {0.5, 0.1, -0.05}) {
    const Vec3s centre = Vec3s(0.3, -0.2, 0.15) + up * (gap + 0.2);
    DistanceRequest request;
    DistanceResult r, r_aabb;
    EXPECT_NEAR(distance(terrain.get(), Transform3s(), sphere.get(), Transform3s(centre), request, r), gap, 1e-7);
    EXPECT_NEAR(distance(terrain_aabb.get(), Transform3s(), sphere.get(), Transform3s(centre), request, r_aabb), gap,
                1e-7);
    EXPECT_LE((r.normal - up).norm(), 1e-6) << gap;
    CollisionRequest crequest;
    CollisionResult cresult;
    EXPECT_EQ(collide(sphere.get(), Transform3s(centre), terrain.get(), Transform3s(), crequest, cresult) > 0, gap <= 0);
    if (gap <= 0) {
      EXPECT_NEAR(cresult.getContact(0).penetration_depth, -gap, 1e-7);
      EXPECT_LE((cresult.getContact(0).normal + up).norm(), 1e-6);
      EXPECT_GE(cresult.getContact(0).b2, 0);
    }
  }
  // A height field whose nodes were tampered with (as a crafted archive could) is refused, never over-read.
  for (const std::size_t bad_child : {std::size_t(0), std::size_t(100000)}) {
    HeightField<AABB> broken(*terrain_aabb);
    broken.bvs[0].first_child = bad_child;
    DistanceRequest request;
    DistanceResult r;
    EXPECT_THROW(distance(&broken, Transform3s(), sphere.get(), Transform3s(Vec3s(0, 0, 0.3)), request, r),
                 std::invalid_argument);
  }
  HeightField<AABB> broken(*terrain_aabb);
  for (auto& node : broken.bvs)
    if (node.isLeaf()) node.x_id = 40;
  CollisionRequest crequest;
  crequest.num_max_contacts = 100;
  CollisionResult cresult;
  EXPECT_THROW(collide(&broken, Transform3s(), sphere.get(), Transform3s(Vec3s(0, 0, 0.3)), crequest, cresult),
               std::invalid_argument);
  // The half-space under the terrain's solid.
  const auto halfspace = std::make_shared<Halfspace>(Vec3s(0, 0, 1), -1.5);
  DistanceRequest request;
  DistanceResult r;
  EXPECT_NEAR(distance(terrain.get(), Transform3s(), halfspace.get(), Transform3s(), request, r), 0.5, 1e-9);
}

TEST(Queries, FunctorsAreCopyableAndRepeatable) {
  const auto a = std::make_shared<Capsule>(0.2, 1);
  const auto b = std::make_shared<Cone>(0.3, 0.8);
  const ComputeDistance f(a.get(), b.get());
  const ComputeDistance g(f);
  EXPECT_TRUE(f == g);
  DistanceRequest request;
  for (int k = 0; k < 5; ++k) {
    const Transform3s tf2(Vec3s(1 + 0.2 * k, 0.1, 0));
    DistanceResult r1, r2, r3;
    const Scalar d = f(Transform3s(), tf2, request, r1);
    EXPECT_DOUBLE_EQ(g(Transform3s(), tf2, request, r2), d);
    EXPECT_NEAR(distance(a.get(), Transform3s(), b.get(), tf2, request, r3), d, 1e-9);
  }
  const ComputeCollision c(a.get(), b.get());
  ComputeCollision c2(c);
  EXPECT_TRUE(c == c2);
  CollisionRequest crequest;
  CollisionResult result;
  EXPECT_EQ(c2(Transform3s(), Transform3s(Vec3s(0.3, 0, 0)), crequest, result), 1u);
  // A satisfied result is not searched again.
  EXPECT_EQ(c2(Transform3s(), Transform3s(Vec3s(0.3, 0, 0)), crequest, result), 1u);
}

// Placements at and near contact that GJK and EPA got wrong: cylinders 1e-9 apart or overlapping by 1e-9
// reported 0.1 deep, parallel axes 3-18 times too deep, a sphere at the centre of a long polytope.
TEST(ShapePairs, GJKPairsAtContactGiveTheExactSignedDistance) {
  struct Case {
    std::string name;
    std::shared_ptr<ShapeBase> a, b;
    Transform3s tf2;
    Scalar distance;
    Scalar size = 1;  ///< the answers are held to 1e-9 times this
  };
  const auto cyl = [](Scalar r, Scalar l) { return std::make_shared<Cylinder>(r, l); };
  const Vec3s side = Vec3s(1, 2, 0).normalized();
  std::vector<Vec3s> corners;
  for (int k = 0; k < 8; ++k) corners.emplace_back(k & 1 ? 0.4 : -0.4, k & 2 ? 2 : -2, k & 4 ? 10 : -10);
  std::vector<Case> cases;
  for (Scalar g : {1e-9, 0.0, -1e-9, -1e-5}) {
    const std::string at = " at " + std::to_string(g);
    cases.push_back({"cylinder caps" + at, cyl(0.5, 2), cyl(0.3, 1), Transform3s(Matrix3s::Identity(), Vec3s(0.1, 0, 1.5 + g)), g});
    cases.push_back({"cylinder sides, parallel axes" + at, cyl(0.5, 2), cyl(0.3, 1), Transform3s(Matrix3s::Identity(), (0.8 + g) * side), g});
    cases.push_back({"box face on a cone's base" + at, std::make_shared<Box>(2, 2, 1), std::make_shared<Cone>(0.4, 1),
                     Transform3s(Matrix3s::Identity(), Vec3s(0.2, -0.3, 1 + g)), g});
    cases.push_back({"ellipsoid on a polytope's face" + at, polytope(corners), std::make_shared<Ellipsoid>(0.3, 0.5, 0.2),
                     Transform3s(Matrix3s::Identity(), Vec3s(0.7 + g, 0.5, 3)), g});
  }
  // A vertex (a box's corner, a triangle's) on a cone's axis just inside its tip, the apex on the box's edge
  // or below the triangle: the cone's side is as near along a ring of normals, the depth the corner's
  // distance to the side. EPA ran out of steps on slivers along the ring and answered twice as deep.
  for (int scale_exponent : {-3, 0, 3})
    for (int delta_exponent : {-8, -5}) {
      const Scalar scale = std::pow(10.0, scale_exponent), delta = std::pow(10.0, delta_exponent);
      const Scalar r = 0.4 * scale, h = 0.9 * scale, depth = delta * scale * r / std::hypot(r, h);
      const Vec3s corner = scale * Vec3s(0.5, 0.35, 0.25);
      const Transform3s tip_down(rotation(M_PI, Vec3s::UnitX()), corner + Vec3s(0, 0, h / 2 - delta * scale));
      const std::string at = " at scale 1e" + std::to_string(scale_exponent) + ", 1e" + std::to_string(delta_exponent) + " x size deep";
      cases.push_back({"box corner inside a cone's tip" + at, std::make_shared<Box>(scale * Vec3s(1, 0.7, 0.5)),
                       std::make_shared<Cone>(r, h), tip_down, -depth, scale});
      cases.push_back({"triangle corner inside a cone's tip" + at,
                       std::make_shared<TriangleP>(corner, corner + scale * Vec3s(0.6, 0.1, -0.5), corner + scale * Vec3s(0.4, -0.3, -0.7)),
                       std::make_shared<Cone>(r, h), tip_down, -depth, scale});
    }
  // A sliver triangle centred on a cone's axis at mid-height, in each attitude that turns its axes onto the
  // cone's: the side is nearly as near along the whole ring of its normals, and the deepest direction lies
  // up to 0.06 rad along the ring from where EPA's faces stop. EPA ran out of steps and the searches from
  // there crept along the ring, up to 3e-6 x size too deep. The distance is the certified reference's.
  for (int scale_exponent : {-3, 0, 3})
    for (int turn = 0; turn < 48; ++turn) {
      static const int axes[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {1, 0, 2}, {0, 2, 1}, {2, 1, 0}};
      Matrix3s P = Matrix3s::Zero();
      for (int i = 0; i < 3; ++i) P(i, axes[turn / 8][i]) = turn >> i & 1 ? 1 : -1;
      if (P.determinant() < 0) continue;
      const Scalar scale = std::pow(10.0, scale_exponent);
      const Vec3s a(0.5, 0, 0), b(-0.4, -5e-5, 0), c(0.1, 4.5e-4, 0), centroid = (a + b + c) / 3;
      auto cone = std::make_shared<Cone>(0.4 * scale, 0.9 * scale);
      auto sliver = std::make_shared<TriangleP>(scale * P * (a - centroid), scale * P * (b - centroid),
                                                scale * P * (c - centroid));
      const ostrel_test::DistanceBounds truth = ostrel_test::signedDistanceBounds(
          ostrel_test::PlacedShape{cone.get(), Transform3s()}, ostrel_test::PlacedShape{sliver.get(), Transform3s()},
          1e-10 * scale);
      cases.push_back({"sliver triangle centred in a cone, turn " + std::to_string(turn) + " at scale 1e" +
                           std::to_string(scale_exponent),
                       cone, sliver, Transform3s(), (truth.lo + truth.hi) / 2, scale});
    }
  cases.push_back({"parallel cylinders 0.0138 deep", cyl(0.5, 2), cyl(0.3, 1), Transform3s(Matrix3s::Identity(), (0.8 - 0.0138) * side), -0.0138});
  const Transform3s diagonal(Eigen::Quaterniond::FromTwoVectors(Vec3s::UnitZ(), Vec3s(1, 1.2, 0.9)).matrix(), Vec3s::Zero());
  cases.push_back({"sphere at a long polytope's centre", std::make_shared<Sphere>(0.5), polytope(corners), diagonal, -0.9});
  std::srand(23);
  for (const Case& c : cases) {
    for (int trial = 0; trial < 10; ++trial) {
      const Transform3s tf1 = Transform3s::Random();
      const Witness w = pair(*c.a, tf1, *c.b, tf1 * c.tf2);
      const std::string name = c.name + " trial " + std::to_string(trial);
      EXPECT_NEAR(w.distance, c.distance, 1e-9 * c.size) << name;
      expectConvention(w, name, 1e-9 * c.size);
      CollisionRequest request;
      CollisionResult result;
      collide(c.a.get(), tf1, c.b.get(), tf1 * c.tf2, request, result);
      EXPECT_EQ(result.isCollision(), c.distance <= 0) << name;
      if (result.isCollision()) {
        EXPECT_NEAR(result.getContact(0).penetration_depth, -c.distance, 1e-9 * c.size) << name;
      }
    }
  }
}

// A long box standing on the plane of a sliver triangle, one of its bottom corners 1e-7 or 1e-9 x size
// beside the triangle's vertex: GJK stalls with a ray whose direction is mostly rounding, and the
// separating plane it searched for around that ray came up to 2e-8 x size short of the gap. Under the
// tight request the distance is the certified reference's to the requested accuracy.
TEST(ShapePairs, TightRequestGivesTheGapBetweenCoplanarCorners) {
  std::srand(29);
  for (Scalar scale : {1e-3, 1.0, 1e3})
    for (Scalar gap : {1e-7, 1e-9})
      for (Scalar turn : {0.47, 0.9, 1.3}) {
        const Vec3s b = scale * Vec3s(-0.4, -5e-5, 0);
        auto sliver = std::make_shared<TriangleP>(scale * Vec3s(0.5, 0, 0), b, scale * Vec3s(0.1, 4.5e-4, 0));
        const Vec3s half = scale * Vec3s(0.5, 0.35, 5);
        auto box = std::make_shared<Box>(2 * half);
        const Matrix3s R = rotation(turn, Vec3s::UnitZ());
        const Vec3s beside = gap * scale * Vec3s(-0.905, -0.425, 0).normalized();
        const Transform3s rel(R, b + beside - R * Vec3s(half[0], -half[1], -half[2]));
        const ostrel_test::DistanceBounds truth = ostrel_test::signedDistanceBounds(
            ostrel_test::PlacedShape{sliver.get(), Transform3s()}, ostrel_test::PlacedShape{box.get(), rel},
            1e-10 * scale);
        DistanceRequest request;
        request.gjk_tolerance = request.epa_tolerance = 1e-9;
        for (int trial = 0; trial < 10; ++trial) {
          const Transform3s tf = Transform3s::Random();
          const std::string name = "scale " + std::to_string(scale) + ", gap " + std::to_string(gap) + ", turn " +
                                   std::to_string(turn) + ", trial " + std::to_string(trial);
          DistanceResult result;
          EXPECT_NEAR(distance(sliver.get(), tf, box.get(), tf * rel, request, result), (truth.lo + truth.hi) / 2,
                      1e-9 * scale) << name;
          result.clear();
          EXPECT_NEAR(distance(box.get(), tf * rel, sliver.get(), tf, request, result), (truth.lo + truth.hi) / 2,
                      1e-9 * scale) << name;
        }
      }
}
