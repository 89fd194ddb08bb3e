#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "ostrel/bv/kdop.hpp"
#include "ostrel/bv/kios.hpp"
#include "ostrel/bv/obb.hpp"
#include "ostrel/bv/obbrss.hpp"

using namespace ostrel;

namespace bounding_volumes_tests {

std::vector<Vec3s> cloud(std::mt19937& rng, const Vec3s& scale, const Vec3s& offset) {
  std::normal_distribution<Scalar> g;
  const Matrix3s R = Quatf(g(rng), g(rng), g(rng), g(rng)).normalized().toRotationMatrix();
  std::vector<Vec3s> points;
  for (int i = 0; i < 200; ++i) points.push_back(R * Vec3s(g(rng), g(rng), g(rng)).cwiseProduct(scale) + offset);
  return points;
}

Scalar bruteDistance(const std::vector<Vec3s>& a, const std::vector<Vec3s>& b) {
  Scalar d = std::numeric_limits<Scalar>::infinity();
  for (const Vec3s& p : a)
    for (const Vec3s& q : b) d = std::min(d, (p - q).norm());
  return d;
}

TEST(BoundingVolumes, LayoutsOfTheNodeImages) {
  EXPECT_EQ(sizeof(OBB), 120u);
  EXPECT_EQ(offsetof(OBB, To), 72u);
  EXPECT_EQ(offsetof(OBB, extent), 96u);
  EXPECT_EQ(sizeof(RSS), 120u);
  EXPECT_EQ(offsetof(RSS, Tr), 72u);
  EXPECT_EQ(offsetof(RSS, length), 96u);
  EXPECT_EQ(offsetof(RSS, radius), 112u);
  EXPECT_EQ(sizeof(OBBRSS), 240u);
  EXPECT_EQ(offsetof(OBBRSS, rss), 120u);
}

// Every fitted volume holds its points; overlap is never false for point sets closer than the volumes'
// distance says, and the distances are lower bounds of the point sets' distance (RSS: exact between the
// volumes, so also a lower bound).
TEST(BoundingVolumes, FittedVolumesHoldTheirPointsAndBoundTheDistance) {
  std::mt19937 rng(5);
  for (int trial = 0; trial < 30; ++trial) {
    const Vec3s scale(1, 0.5 + trial % 3, 0.1 + 0.2 * (trial % 4));
    const std::vector<Vec3s> a = cloud(rng, scale, Vec3s::Zero());
    const std::vector<Vec3s> b = cloud(rng, scale, Vec3s(trial * 0.4, 0.3 * trial, 0));
    OBB oa, ob;
    oa.fit(a), ob.fit(b);
    RSS ra, rb;
    ra.fit(a), rb.fit(b);
    kIOS ka, kb;
    ka.fit(a), kb.fit(b);
    KDOP<24> da, db;
    da.fit(a), db.fit(b);
    for (const Vec3s& p : a) {
      EXPECT_TRUE(oa.contain(p + (p - oa.To) * -1e-9));
      EXPECT_LE(ra.rectangleDistance(p), ra.radius + 1e-9);
      EXPECT_TRUE(ka.contain(p + (ka.center() - p) * 1e-9));
      EXPECT_TRUE(da.contain(p));
    }
    const Scalar d = bruteDistance(a, b);
    EXPECT_LE(oa.distance(ob), d + 1e-9) << trial;
    EXPECT_LE(ra.distance(rb), d + 1e-9) << trial;
    EXPECT_LE(ka.distance(kb), d + 1e-9) << trial;
    EXPECT_LE(da.distance(db), d + 1e-9) << trial;
    // A volume pair reported apart holds point sets that are apart.
    EXPECT_TRUE(oa.overlap(ob) || d > 0) << trial;
    EXPECT_TRUE(ra.overlap(rb) || d > 0) << trial;
    EXPECT_TRUE(ka.overlap(kb) || d > 0) << trial;
    EXPECT_TRUE(da.overlap(db) || d > 0) << trial;
    EXPECT_EQ(oa.overlap(ob), oa.distance(ob) == 0) << trial;
    EXPECT_EQ(ra.overlap(rb), ra.distance(rb) == 0) << trial;
  }
}

TEST(BoundingVolumes, RectangleDistanceMatchesSampling) {
  std::mt19937 rng(11);
  std::normal_distribution<Scalar> g;
  std::uniform_real_distribution<Scalar> u(0, 1);
  for (int trial = 0; trial < 20; ++trial) {
    const Matrix3s R1 = Quatf(g(rng), g(rng), g(rng), g(rng)).normalized().toRotationMatrix();
    const Matrix3s R2 = Quatf(g(rng), g(rng), g(rng), g(rng)).normalized().toRotationMatrix();
    const Vec3s O1(g(rng), g(rng), g(rng)), O2(g(rng), g(rng), g(rng));
    const Scalar a1 = 1 + u(rng), b1 = u(rng), a2 = u(rng), b2 = 1 + u(rng);
    Vec3s P, Q;
    const Scalar d = rectangleDistance(O1, R1.col(0), R1.col(1), a1, b1, O2, R2.col(0), R2.col(1), a2, b2, &P, &Q);
    EXPECT_NEAR((P - Q).norm(), d, 1e-9);
    Scalar sampled = std::numeric_limits<Scalar>::infinity();
    const int n = 60;
    for (int i = 0; i <= n; ++i)
      for (int j = 0; j <= n; ++j) {
        // Distance from a point of the first rectangle to the second one, by projection and clamping.
        const Vec3s p = O1 + R1.col(0) * (a1 * i / n) + R1.col(1) * (b1 * j / n);
        const Vec3s w = R2.transpose() * (p - O2);
        const Vec3s c(std::min(std::max(w[0], 0.0), a2), std::min(std::max(w[1], 0.0), b2), 0);
        sampled = std::min(sampled, (w - c).norm());
      }
    EXPECT_LE(d, sampled + 1e-12) << trial;
    EXPECT_GT(d, sampled - 0.03) << trial;
  }
}

TEST(BoundingVolumes, TransformedOverlapAgreesWithPlacedBoxes) {
  OBB unit;
  unit.extent = Vec3s(1, 1, 1);
  const Matrix3s R = Eigen::AngleAxis<Scalar>(0.25 * std::acos(-1.0), Vec3s::UnitZ()).toRotationMatrix();
  // A box of half side 1 turned by 45 degrees reaches sqrt 2 along x: contact at 1 + sqrt 2.
  EXPECT_TRUE(overlap(R, Vec3s(2.41, 0, 0), unit, unit));
  EXPECT_FALSE(overlap(R, Vec3s(2.42, 0, 0), unit, unit));
  EXPECT_NEAR(distance(Matrix3s::Identity(), Vec3s(5, 0, 0), unit, unit), 3, 1e-12);
  RSS seg;
  seg.length[0] = 1;
  seg.radius = 0.5;
  EXPECT_NEAR(distance(Matrix3s::Identity(), Vec3s(0, 3, 0), seg, seg), 2, 1e-12);
  EXPECT_TRUE(overlap(Matrix3s::Identity(), Vec3s(0, 0.99, 0), seg, seg));
}

// A box flat along its third axis (a mesh patch, a segment's box) against a box turned by a quarter turn of
// the axes, as the products of placements give it (every entry off by up to 2e-15): the box reaches over
// the flat one's end along x, so that the two overlap. Cross products of axes that are parallel but for
// that rounding must not part them.
TEST(BoundingVolumes, SeparationOfFlatBoxesWithParallelAxesIgnoresRounding) {
  std::mt19937 rng(3);
  std::normal_distribution<Scalar> g;
  std::uniform_real_distribution<Scalar> u(-1, 1);
  Matrix3s turn = Matrix3s::Zero();
  turn(0, 1) = turn(1, 2) = turn(2, 0) = 1;
  int parted = 0;
  for (int k = 0; k < 20000; ++k) {
    Matrix3s B = turn;
    for (int i = 0; i < 9; ++i) B.data()[i] += 2e-15 * u(rng);
    const Vec3s a(1e-3 * (1 + u(rng)), 1e-4, 0), b(4e-4, 4e-4, 4.5e-4);
    // b's centre beyond a's end along x by less than b's reach there (b[1]), inside a's extent along y.
    const Vec3s T((a[0] + 0.9 * b[1] * std::abs(u(rng))) * (u(rng) < 0 ? -1 : 1), a[1] * u(rng), 1e-19 * u(rng));
    parted += obbSeparation(B, T, a, b) > 0;
  }
  EXPECT_EQ(parted, 0) << "overlapping boxes found apart";
}

// Boxes apart, touching or overlapping, turned at random: with `deep`, the separation is the full test's
// where the six face axes leave more than `deep`, and those axes' own gap (computed here by projection)
// where they leave at most that; a lower bound of the full test's either way.
TEST(BoundingVolumes, SeparationLeavesTheCrossProductsToFacesAboveDeep) {
  std::mt19937 rng(5);
  std::normal_distribution<Scalar> g;
  std::uniform_real_distribution<Scalar> u(0.05, 1);
  int faces_only = 0, whole = 0, raised = 0;
  for (int k = 0; k < 2000; ++k) {
    const Matrix3s B = Eigen::AngleAxis<Scalar>(3 * g(rng), Vec3s(g(rng), g(rng), g(rng)).normalized()).toRotationMatrix();
    const Vec3s T(g(rng), g(rng), g(rng)), a(u(rng), u(rng), u(rng)), b(u(rng), u(rng), u(rng));
    Scalar faces = -std::numeric_limits<Scalar>::infinity();
    for (int i = 0; i < 3; ++i) {
      faces = std::max(faces, std::abs(T[i]) - a[i] - B.row(i).cwiseAbs().dot(b));
      faces = std::max(faces, std::abs(B.col(i).dot(T)) - B.col(i).cwiseAbs().dot(a) - b[i]);
    }
    const Scalar full = obbSeparation(B, T, a, b);
    raised += full > faces + 1e-9;
    for (const Scalar deep : {-std::numeric_limits<Scalar>::infinity(), -0.5, -0.1, 0.0, 0.3}) {
      if (std::abs(faces - deep) < 1e-9) continue;
      const Scalar sep = obbSeparation(B, T, a, b, std::numeric_limits<Scalar>::infinity(), deep);
      EXPECT_LE(sep, full) << k << " deep " << deep;
      if (faces > deep) {
        EXPECT_EQ(sep, full) << k << " deep " << deep;
        ++whole;
      } else {
        EXPECT_NEAR(sep, faces, 1e-12) << k << " deep " << deep;
        ++faces_only;
      }
    }
  }
  // Both cases in good number, and the cross products raise the full test above the faces in some.
  EXPECT_GT(faces_only, 1000);
  EXPECT_GT(whole, 1000);
  EXPECT_GT(raised, 20);
}

TEST(BoundingVolumes, KdopMergesAndSeparates) {
  KDOP<16> a(Vec3s(0, 0, 0));
  a += Vec3s(1, 1, 1);
  KDOP<16> b(Vec3s(2, 2, 2));
  EXPECT_FALSE(a.overlap(b));
  EXPECT_NEAR(a.distance(b), std::sqrt(2.0), 1e-12);  // along x+y: a lower bound of the true sqrt 3
  const KDOP<16> c = a + b;
  EXPECT_TRUE(c.contain(Vec3s(1.5, 1.5, 1.5)));
  EXPECT_TRUE(c.overlap(a));
  EXPECT_EQ(c.center(), Vec3s(1, 1, 1));
  KDOP<18> diag;
  diag.fit({Vec3s(0, 0, 0), Vec3s(1, 1, 0)});
  EXPECT_FALSE(diag.contain(Vec3s(1, 0, 0)));  // cut off by the x-y slab
}

}  // namespace bounding_volumes_tests
