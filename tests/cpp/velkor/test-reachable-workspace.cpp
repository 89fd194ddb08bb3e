// The convex hull of reachable points against solids of known volume, and the broad-phase callback's
// refusal of collision objects that carry no geometry index.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>

#include "ostrel/shape/sphere.hpp"
#include "velkor/algorithm/geometry-callbacks.hpp"
#include "velkor/algorithm/reachable-workspace.hpp"
#include "velkor/multibody/collision-object.hpp"

namespace reachable_workspace_tests {

using namespace velkor;

/// The volume enclosed by the hull's triangles (divergence theorem about the centroid) and whether every
/// point lies on the inner side of every face.
double enclosedVolume(const ReachableSetResults& hull, bool& all_inside) {
  // For a closed surface the signed sum below does not depend on the reference point. The mean of
  // the points lies inside the hull, so each outward face adds a positive term.
  const Eigen::Vector3d centre = hull.vertex.rowwise().mean();
  double volume = 0;
  all_inside = true;
  for (Eigen::Index f = 0; f < hull.faces.cols(); ++f) {
    const Eigen::Vector3d a = hull.vertex.col(hull.faces(0, f)), b = hull.vertex.col(hull.faces(1, f)),
                          c = hull.vertex.col(hull.faces(2, f));
    // The normal points outwards only if a, b, c run counterclockwise seen from outside. It is not
    // scaled to unit length, so the 1e-9 tolerance below is on distance times twice the triangle's
    // area.
    const Eigen::Vector3d normal = (b - a).cross(c - a);
    // This is the signed volume of the tetrahedron from the centre to the face. A face wound the
    // wrong way subtracts its share, so the total checks the winding as well.
    volume += (a - centre).dot((b - centre).cross(c - centre)) / 6.0;
    for (Eigen::Index p = 0; p < hull.vertex.cols(); ++p)
      if (normal.dot(hull.vertex.col(p) - a) > 1e-9) all_inside = false;
  }
  return volume;
}

TEST(ReachableWorkspace, HullOfACubeWithInnerPointsHasTwelveOutwardTriangles) {
  ReachableSetResults hull;
  hull.vertex.resize(3, 12);
  // The three bits of k pick the corner of a 2 x 3 x 0.5 box: k = 5, binary 101, gives (2, 0,
  // 0.5).
  for (int k = 0; k < 8; ++k) hull.vertex.col(k) << (k & 1) * 2.0, (k >> 1 & 1) * 3.0, (k >> 2 & 1) * 0.5;
  hull.vertex.col(8) << 1.0, 1.5, 0.25;
  hull.vertex.col(9) << 0.5, 0.5, 0.1;
  hull.vertex.col(10) << 1.9, 2.9, 0.4;
  hull.vertex.col(11) << 1.0, 0.0, 0.25;  // on a face
  internal::buildConvexHull(hull);
  ASSERT_EQ(hull.faces.rows(), 3);
  // A closed triangulated hull with V vertices has 2V - 4 faces, 12 for the eight corners. Taking
  // the point on the face as a ninth vertex would give 14.
  EXPECT_EQ(hull.faces.cols(), 12);
  bool inside = false;
  EXPECT_NEAR(enclosedVolume(hull, inside), 3.0, 1e-12);
  EXPECT_TRUE(inside);
}

TEST(ReachableWorkspace, BallArmReachesTheSphereAndItsHullNearlyFillsIt) {
  Model model;
  const JointIndex j = model.addJoint(0, JointModelSphericalZYX(), SE3::Identity(), "ball");
  model.velocityLimit.setConstant(10.0);
  model.lowerPositionLimit << -M_PI, -M_PI / 2, -M_PI;
  model.upperPositionLimit << M_PI, M_PI / 2, M_PI;
  const FrameIndex tip = model.addBodyFrame("tip", j, SE3(Eigen::Matrix3d::Identity(), Eigen::Vector3d(0.5, 0, 0)));
  ReachableSetSampling sampling;
  sampling.n_samples = 16;
  sampling.facet_dims = 2;
  ReachableSetResults hull;
  reachableWorkspace(model, Eigen::VectorXd::Zero(3), 1.0, static_cast<int>(tip), hull.vertex, sampling);
  // The product is 1536 points. Its factors fit three choices of two sampled joints, two bounds
  // for the joint held, and 16 samples along each sampled one.
  ASSERT_EQ(hull.vertex.cols(), 3 * 2 * 16 * 16);
  // The tip sits 0.5 from the centre of the ball joint, so whatever the angles, it stays on a
  // sphere of that radius.
  EXPECT_LT((hull.vertex.colwise().norm().array() - 0.5).abs().maxCoeff(), 1e-12);
  internal::buildConvexHull(hull);
  bool inside = false;
  const double sphere = 4.0 / 3.0 * M_PI * 0.125;
  const double volume = enclosedVolume(hull, inside);
  EXPECT_TRUE(inside);
  EXPECT_GT(volume, 0.9 * sphere);
  // A hull with its vertices on a sphere lies within the ball, so its volume, at most 0.5236 here,
  // can approach the ball's only from below.
  EXPECT_LE(volume, sphere);
}

TEST(ReachableWorkspace, DegenerateSetsHaveNoHull) {
  ReachableSetResults three, flat;
  three.vertex = Eigen::MatrixXd::Random(3, 3);
  flat.vertex = Eigen::MatrixXd::Random(3, 20);
  // A constant z puts all twenty points in one plane, so they enclose no volume despite their
  // number.
  flat.vertex.row(2).setConstant(0.25);
  EXPECT_THROW(internal::buildConvexHull(three), std::invalid_argument);
  EXPECT_THROW(internal::buildConvexHull(flat), std::invalid_argument);
}

TEST(CollisionCallBack, PlainCollisionObjectsAreRefusedBeforeAnyIndexIsRead) {
  GeometryModel geom_model;
  GeometryData geom_data(geom_model);
  CollisionCallBackDefault callback(geom_model, geom_data);
  auto sphere = std::make_shared<ostrel::Sphere>(1.0);
  ostrel::CollisionObject plain(sphere);
  // The geometry model is empty, so even index 0 refers to nothing: the refusal of the plain
  // object has to come before any lookup.
  CollisionObject geometric(sphere, SE3::Identity(), 0);
  EXPECT_THROW(callback.collide(&plain, &geometric), std::invalid_argument);
  EXPECT_EQ(CollisionObject::fromBase(&plain), nullptr);
  EXPECT_EQ(CollisionObject::fromBase(&geometric), &geometric);
  const CollisionObject copy(geometric);
  // A copy is recognised under its own address, so the recognition must not depend on the address
  // of the object it was copied from.
  EXPECT_EQ(CollisionObject::fromBase(&copy), &copy);
  EXPECT_EQ(callback.count, 0u);
}

}  // namespace reachable_workspace_tests
