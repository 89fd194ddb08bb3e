/*
 * Checks the basic shapes against facts that can be worked out independently: closed-form mass
 * properties, random samples inside and on the surface, and boxes known by hand. The mass test
 * goes through a table of shapes with their expected values and confirms them twice, exactly and
 * by sampling the local box. That box is stored in the shape, so it must be computed before it is
 * read and again after a size or swept-sphere change. The remaining tests cover construction,
 * cloning, equality and object sizes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "ostrel/shape/geometric-shapes.hpp"
#include "shape-sampling.hpp"

using namespace ostrel;

namespace shapes_tests {

const Scalar pi = std::acos(Scalar(-1));

struct MassCase {
  const char* name;
  std::shared_ptr<CollisionGeometry> shape;
  Scalar volume;
  Vec3s com;
  Vec3s inertia_com;  // principal moments about the centre of mass (axes are principal)
};

std::vector<MassCase> massCases() {
  const Scalar r = 0.7, l = 2.2, h = l / 2;
  // A cone holds a third of the cylinder with the same radius and length.
  const Scalar v_cyl = pi * r * r * l, v_cone = v_cyl / 3, v_sph = 4 * pi * r * r * r / 3;
  const Scalar v_box = 1 * 2 * 3;
  const Scalar v_ell = 4 * pi * 0.5 * 1.0 * 1.5 / 3;
  // Capsule: cylinder plus two half-spheres whose centres of mass sit 3r/8 beyond the segment's ends.
  const Scalar cap_x = v_cyl * (3 * r * r + l * l) / 12 + v_sph * (0.4 * r * r + h * h + 0.75 * h * r);
  // Box takes full side lengths, Ellipsoid its semi-axes. The cone's base lies at -l/2 and its
  // centre of mass a quarter of the length above it, at -l/4 = -0.55.
  return {
      {"box", std::make_shared<Box>(1, 2, 3), v_box, Vec3s::Zero(),
       Vec3s(4 + 9, 1 + 9, 1 + 4) * v_box / 12},
      {"sphere", std::make_shared<Sphere>(r), v_sph, Vec3s::Zero(), Vec3s::Constant(0.4 * v_sph * r * r)},
      {"ellipsoid", std::make_shared<Ellipsoid>(0.5, 1.0, 1.5), v_ell, Vec3s::Zero(),
       Vec3s(1 + 2.25, 0.25 + 2.25, 0.25 + 1) * v_ell / 5},
      {"capsule", std::make_shared<Capsule>(r, l), v_cyl + v_sph, Vec3s::Zero(),
       Vec3s(cap_x, cap_x, v_cyl * r * r / 2 + 0.4 * v_sph * r * r)},
      {"cylinder", std::make_shared<Cylinder>(r, l), v_cyl, Vec3s::Zero(),
       Vec3s(v_cyl * (3 * r * r + l * l) / 12, v_cyl * (3 * r * r + l * l) / 12, v_cyl * r * r / 2)},
      {"cone", std::make_shared<Cone>(r, l), v_cone, Vec3s(0, 0, -l / 4),
       Vec3s::Constant(v_cone * (3 * r * r / 20 + 3 * l * l / 80)).cwiseProduct(Vec3s(1, 1, 0)) +
           Vec3s(0, 0, 0.3 * v_cone * r * r)},
  };
}

// Each shape's volume, centre of mass and inertia (about the origin and about the centre of mass) against
// closed forms, and the same quantities estimated by sampling its bounding box.
TEST(Shapes, MassPropertiesAgainstClosedFormsAndMonteCarlo) {
  // The fixed seed repeats the same samples on each run, so the tolerances below cannot fail by
  // chance from one run to the next.
  std::mt19937 rng(7);
  std::uniform_real_distribution<Scalar> u(0, 1);
  for (const MassCase& c : massCases()) {
    CollisionGeometry& g = *c.shape;
    EXPECT_NEAR(g.computeVolume(), c.volume, 1e-12) << c.name;
    // isApprox is relative and practically useless against a zero vector, which most of these
    // centres are, so an absolute distance is accepted as well.
    EXPECT_TRUE(g.computeCOM().isApprox(c.com, 1e-12) || (g.computeCOM() - c.com).norm() < 1e-12) << c.name;
    const Matrix3s I_com = c.inertia_com.asDiagonal();
    EXPECT_TRUE(g.computeMomentofInertiaRelatedToCOM().isApprox(I_com, 1e-12)) << c.name;
    // Parallel axis theorem, from the centre of mass to the origin. For the cone, offset only
    // along z by 0.55, it adds volume × 0.3025 to the x and y moments and nothing to z.
    const Matrix3s I_origin =
        I_com + c.volume * (c.com.squaredNorm() * Matrix3s::Identity() - c.com * c.com.transpose());
    EXPECT_TRUE(g.computeMomentofInertia().isApprox(I_origin, 1e-12)) << c.name;

    g.computeLocalAABB();
    const AABB box = g.aabb_local;
    const int n = 400000;
    int hits = 0;
    Vec3s first = Vec3s::Zero();
    Matrix3s second = Matrix3s::Zero();
    for (int i = 0; i < n; ++i) {
      const Vec3s p(box.min_[0] + u(rng) * box.width(), box.min_[1] + u(rng) * box.height(),
                    box.min_[2] + u(rng) * box.depth());
      if (!ostrel_test::inside(g, p)) continue;
      ++hits;
      first += p;
      second += p * p.transpose();
    }
    // The volume each sample stands for; hits times this estimates the shape's volume, and the sum
    // of p pᵀ times this its second moments.
    const Scalar cell = box.volume() / n;
    const Scalar V = hits * cell;
    const Matrix3s C = second * cell;
    // Turns second moments into inertia: the trace minus the xx entry leaves the integral of y² +
    // z², the moment about x.
    const Matrix3s I_mc = C.trace() * Matrix3s::Identity() - C;
    EXPECT_NEAR(V, c.volume, 0.01 * c.volume) << c.name;
    EXPECT_LT((first / hits - c.com).norm(), 0.01 * box.max_.norm()) << c.name;
    EXPECT_LT((I_mc - I_origin).norm(), 0.02 * I_origin.norm()) << c.name;
  }
}

TEST(Shapes, LocalBoxHoldsTheSurfaceAndIsTight) {
  std::mt19937 rng(3);
  // Only bounded shapes appear here, because the slack below is a share of the box's diagonal.
  std::vector<std::shared_ptr<CollisionGeometry>> shapes = {
      std::make_shared<Box>(1, 2, 3),        std::make_shared<Sphere>(0.5),
      std::make_shared<Ellipsoid>(0.3, 0.6, 0.9), std::make_shared<Capsule>(0.4, 1.2),
      std::make_shared<Cylinder>(0.4, 1.2),  std::make_shared<Cone>(0.4, 1.2),
      std::make_shared<TriangleP>(Vec3s(0, 0, 0), Vec3s(1, 2, 0), Vec3s(-1, 0.5, 3))};
  for (auto& g : shapes) {
    g->computeLocalAABB();
    const AABB& box = g->aabb_local;
    const std::vector<Vec3s> samples = ostrel_test::surfaceSamples(*g, 20000, rng);
    AABB seen;
    for (const Vec3s& p : samples) {
      EXPECT_TRUE(box.contain(p)) << g->getNodeType() << " " << p.transpose();
      seen += p;
    }
    // The samples can only come close to the extremes, so each side of the sampled box may fall
    // short by 2% of the diagonal.
    const Scalar slack = 0.02 * (box.max_ - box.min_).norm();
    EXPECT_LT((seen.min_ - box.min_).maxCoeff(), slack) << g->getNodeType();
    EXPECT_LT((box.max_ - seen.max_).maxCoeff(), slack) << g->getNodeType();
    EXPECT_TRUE(g->aabb_center.isApprox(box.center()));
    EXPECT_DOUBLE_EQ(g->aabb_radius, (box.max_ - box.min_).norm() / 2);
  }
}

TEST(Shapes, ConstructorsTakeFullLengthsAndTheSweptSphereGrowsTheBox) {
  Box box(2, 4, 6);
  EXPECT_EQ(box.halfSide, Vec3s(1, 2, 3));
  Capsule capsule(2, 3);
  EXPECT_EQ(capsule.halfLength, 1.5);
  Cone cone(2, 3);
  EXPECT_EQ(cone.halfLength, 1.5);
  Cylinder cylinder(2, 3);
  EXPECT_EQ(cylinder.halfLength, 1.5);
  // Default shapes have zero size rather than indeterminate values.
  EXPECT_EQ(Sphere().radius, 0);
  EXPECT_EQ(Capsule().radius, 0);
  EXPECT_EQ(Capsule().halfLength, 0);
  box.setSweptSphereRadius(0.5);
  box.computeLocalAABB();
  // Half the side plus the swept radius: 1 + 0.5, 2 + 0.5 and 3 + 0.5.
  EXPECT_EQ(box.aabb_local.max_, Vec3s(1.5, 2.5, 3.5));
}

TEST(Shapes, PlaneAndHalfspaceAreNormalisedAndUnbounded) {
  // Normal and offset are divided by the same length 2, giving n = (0, 0, 1) and d = 2, so the
  // boundary stays where it was.
  Halfspace hs(0, 0, 2, 4);  // z <= 2
  EXPECT_EQ(hs.n, Vec3s(0, 0, 1));
  EXPECT_EQ(hs.d, 2);
  EXPECT_LT(hs.signedDistance(Vec3s(5, 5, 1)), 0);
  hs.computeLocalAABB();
  EXPECT_EQ(hs.aabb_local.max_[2], 2);
  // Unbounded sides hold the largest finite Scalar, not infinity; code that looks for infinity
  // would miss them.
  EXPECT_EQ(hs.aabb_local.min_[2], -std::numeric_limits<Scalar>::max());
  EXPECT_EQ(hs.aabb_local.max_[0], std::numeric_limits<Scalar>::max());
  Halfspace below(Vec3s(0, 0, -1), 1);  // -z <= 1, z >= -1
  below.computeLocalAABB();
  EXPECT_EQ(below.aabb_local.min_[2], -1);
  Plane plane(Vec3s(0, 3, 0), 6);
  plane.computeLocalAABB();
  // 3y = 6 becomes y = 2, so the box is flat along y with equal bounds.
  EXPECT_EQ(plane.aabb_local.min_[1], 2);
  EXPECT_EQ(plane.aabb_local.max_[1], 2);
  // A normal along two axes bounds neither of them, as the plane runs on without limit in both x
  // and y.
  Plane tilted(Vec3s(1, 1, 0), 0);
  tilted.computeLocalAABB();
  EXPECT_EQ(tilted.aabb_local.min_[1], -std::numeric_limits<Scalar>::max());
  EXPECT_EQ(plane.computeVolume(), 0);
}

TEST(Shapes, CloneAndEqualityFollowTheDynamicType) {
  Box a(1, 2, 3);
  // The clone is a raw pointer that the caller owns, hence the unique_ptr.
  std::unique_ptr<CollisionGeometry> b(a.clone());
  EXPECT_EQ(b->getNodeType(), GEOM_BOX);
  EXPECT_TRUE(*b == a);
  EXPECT_FALSE(*b != a);
  static_cast<Box&>(*b).halfSide[0] = 9;
  EXPECT_EQ(a.halfSide[0], 0.5);
  EXPECT_TRUE(*b != a);
  Sphere s(1);
  // A capsule of length zero fills the same space as the sphere, yet they differ because their
  // classes do.
  Capsule c(1, 0);
  EXPECT_TRUE(s != c);
  EXPECT_FALSE(Sphere(1) == Cylinder(1, 2));
  Sphere t(1);
  t.setSweptSphereRadius(0.1);
  EXPECT_TRUE(s != t);
}

TEST(Shapes, MemoryFootprintOfTheLayouts) {
  // Common geometry and shape state (128 bytes) plus 8 bytes per parameter scalar.
  EXPECT_EQ(sizeof(Sphere), 136u);
  EXPECT_EQ(sizeof(Ellipsoid), 152u);
  EXPECT_EQ(sizeof(Box), 152u);
  EXPECT_EQ(sizeof(Capsule), 144u);
  EXPECT_EQ(sizeof(Cone), 144u);
  EXPECT_EQ(sizeof(Cylinder), 144u);
  EXPECT_EQ(sizeof(Plane), 160u);
  EXPECT_EQ(sizeof(Halfspace), 160u);
  // Three vertices of three scalars: 128 + 9 × 8 = 200. A member added to the common base would
  // shift all of these sizes.
  EXPECT_EQ(sizeof(TriangleP), 200u);
}

}  // namespace shapes_tests
