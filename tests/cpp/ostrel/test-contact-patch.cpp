// Contact patches: analytic patches of resting shapes, reduction, and the records' checks.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ostrel/bvh/bvh-model.hpp"
#include "ostrel/collision.hpp"
#include "ostrel/contact-patch/contact-patch-solver.hpp"
#include "ostrel/contact-patch/polygon.hpp"

using namespace ostrel;

namespace contact_patch_tests {

Matrix3s rotation(Scalar angle, const Vec3s& axis) { return Eigen::AngleAxisd(angle, axis.normalized()).matrix(); }

/// Collides the pair, then computes its patches.
ContactPatchResult patchesOf(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2, const Transform3s& tf2,
                             const ContactPatchRequest& request = ContactPatchRequest()) {
  CollisionRequest collision_request;
  CollisionResult collision_result;
  EXPECT_EQ(collide(&s1, tf1, &s2, tf2, collision_request, collision_result), 1u);
  ContactPatchResult result(request);
  computeContactPatch(&s1, tf1, &s2, tf2, collision_result, request, result);
  return result;
}

std::vector<Vec2s> planar(const ContactPatch& patch) { return patch.points(); }

/// The patch is convex and counter-clockwise about its normal (every turn to the left).
bool convexCounterClockwise(const std::vector<Vec2s>& p) {
  for (std::size_t i = 0; i < p.size() && p.size() >= 3; ++i) {
    const Vec2s a = p[(i + 1) % p.size()] - p[i], b = p[(i + 2) % p.size()] - p[(i + 1) % p.size()];
    if (a[0] * b[1] - a[1] * b[0] <= 0) return false;
  }
  return true;
}

TEST(ContactPatch, RestingShapesGiveTheirAnalyticPatches) {
  const auto big = std::make_shared<Box>(2, 2, 2), unit = std::make_shared<Box>(1, 1, 1);
  const auto cylinder = std::make_shared<Cylinder>(0.5, 1);
  const auto sphere = std::make_shared<Sphere>(0.5);
  const auto plane = std::make_shared<Plane>(Vec3s(0, 0, 1), 0);
  const auto halfspace = std::make_shared<Halfspace>(Vec3s(0, 0, 1), 0);
  const Scalar octagon = 2 * (std::sqrt(2.) - 1);
  auto polygon = [](int n, Scalar r) { return n / 2. * r * r * std::sin(2 * M_PI / n); };
  const struct {
    const char* name;
    std::shared_ptr<ShapeBase> s1, s2;
    Transform3s tf2;
    std::size_t samples, size;
    Scalar area, depth, top;  // top: the height of shape 1's surface
  } cases[] = {
      {"box on a larger box", big, unit, Transform3s(Vec3s(0.3, 0, 1.45)), 12, 4, 1, 0.05, 1},
      {"boxes overlapping in part", big, big, Transform3s(Vec3s(1.2, 0.5, 1.9)), 12, 4, 0.8 * 1.5, 0.1, 1},
      {"box turned 45 degrees", unit, unit, Transform3s(rotation(M_PI / 4, Vec3s::UnitZ()), Vec3s(0, 0, 0.98)), 12, 8,
       octagon, 0.02, 0.5},
      {"box on a half-space", halfspace, unit, Transform3s(Vec3s(2, 3, 0.45)), 12, 4, 1, 0.05, 0},
      {"cylinder flat on a box", big, cylinder, Transform3s(Vec3s(0.2, 0.1, 1.49)), 12, 12, polygon(12, 0.5), 0.01, 1},
      {"cylinder lying on a box", big, cylinder, Transform3s(rotation(M_PI / 2, Vec3s::UnitY()), Vec3s(0.2, 0.1, 1.49)),
       12, 2, 0, 0.01, 1},
      {"cone on its base", big, std::make_shared<Cone>(0.5, 1), Transform3s(Vec3s(0.2, 0.1, 1.49)), 12, 12,
       polygon(12, 0.5), 0.01, 1},
      {"cylinder with 5 samples", big, cylinder, Transform3s(Vec3s(0.2, 0.1, 1.49)), 5, 5, polygon(5, 0.5), 0.01, 1},
      {"sphere on a plane", plane, sphere, Transform3s(Vec3s(1, 2, 0.45)), 12, 1, 0, 0.05, 0},
  };
  for (const auto& c : cases) {
    const ContactPatchResult result =
        patchesOf(*c.s1, Transform3s(), *c.s2, c.tf2, ContactPatchRequest(1, c.samples));
    ASSERT_EQ(result.numContactPatches(), 1u) << c.name;
    const ContactPatch& patch = result.getContactPatch(0);
    EXPECT_EQ(patch.size(), c.size) << c.name;
    EXPECT_NEAR(details::polygonArea(planar(patch)), c.area, 1e-6) << c.name;
    EXPECT_NEAR(patch.penetration_depth, c.depth, 1e-6) << c.name;
    EXPECT_LE((patch.getNormal() - Vec3s::UnitZ()).norm(), 1e-6) << c.name;
    EXPECT_TRUE(c.size < 3 || convexCounterClockwise(planar(patch))) << c.name;
    if (c.size == 2) {
      EXPECT_NEAR((patch.getPoint(0) - patch.getPoint(1)).norm(), 1, 1e-6) << c.name;
    }
    // Every point lies on both surfaces: the top of shape 1, the bottom of shape 2.
    for (std::size_t i = 0; i < patch.size(); ++i) {
      EXPECT_NEAR(patch.getPointShape1(i)[2], c.top, 1e-6) << c.name << " point " << i;
      EXPECT_NEAR(patch.getPointShape2(i)[2], c.top - c.depth, 1e-6) << c.name << " point " << i;
    }
  }
}

TEST(ContactPatch, TurningOrTiltingTheUpperBoxShrinksThePatch) {
  const Box unit(1, 1, 1);
  // Turned about the normal: the overlap of two squares, from the whole face down to the octagon.
  Scalar previous = 2;
  for (Scalar angle : {0., 0.1, 0.3, M_PI / 4}) {
    const ContactPatchResult r =
        patchesOf(unit, Transform3s(), unit, Transform3s(rotation(angle, Vec3s::UnitZ()), Vec3s(0, 0, 0.98)));
    const Scalar area = details::polygonArea(planar(r.getContactPatch(0)));
    EXPECT_LT(area, previous) << angle;
    previous = area;
  }
  EXPECT_NEAR(previous, 2 * (std::sqrt(2.) - 1), 1e-9);
  // Tilted about x within the tolerance the face still rests, seen shorter and shifted along y (so the lower
  // face cuts it); tilted beyond the tolerance only an edge (of the box's length) touches.
  const Scalar small = 4e-4;
  const struct {
    Scalar angle;
    std::size_t size;
    Scalar area, length;
  } tilts[] = {{small, 4, 0.5 + 0.5 * std::cos(small) - 0.5 * std::sin(small), 0}, {0.1, 2, 0, 1}};
  for (const auto& t : tilts) {
    const Matrix3s R = rotation(t.angle, Vec3s::UnitX());
    const Vec3s lowest = R * Vec3s(0, -0.5, -0.5);
    const ContactPatchResult r = patchesOf(unit, Transform3s(), unit, Transform3s(R, Vec3s(0, 0, 0.49 - lowest[2])));
    const ContactPatch& patch = r.getContactPatch(0);
    ASSERT_EQ(patch.size(), t.size) << t.angle;
    EXPECT_NEAR(details::polygonArea(planar(patch)), t.area, 1e-6) << t.angle;
    if (t.size == 2) {
      EXPECT_NEAR((patch.getPoint(0) - patch.getPoint(1)).norm(), t.length, 1e-6) << t.angle;
    }
  }
}

TEST(ContactPatch, ReductionKeepsTheFewestPointsAskedConvexAndInside) {
  const Box unit(1, 1, 1);
  const Transform3s turned(rotation(M_PI / 4, Vec3s::UnitZ()), Vec3s(0, 0, 0.98));
  const std::vector<Vec2s> full = planar(patchesOf(unit, Transform3s(), unit, turned).getContactPatch(0));
  ASSERT_EQ(full.size(), 8u);
  for (std::size_t n : {3, 4, 6, 7}) {
    const std::vector<Vec2s> reduced =
        planar(patchesOf(unit, Transform3s(), unit, turned, ContactPatchRequest(1, n)).getContactPatch(0));
    EXPECT_EQ(reduced.size(), n);
    EXPECT_TRUE(convexCounterClockwise(reduced)) << n;
    EXPECT_LT(details::polygonArea(reduced), details::polygonArea(full)) << n;
    // Inside: the intersection with the full patch is the reduced patch itself.
    std::vector<Vec2s> common, scratch;
    details::intersectConvex(reduced, full, common, scratch);
    EXPECT_NEAR(details::polygonArea(common), details::polygonArea(reduced), 1e-12) << n;
  }
}

TEST(ContactPatch, RecordsCheckTheirInput) {
  ContactPatch patch;
  patch.tf = Transform3s(rotation(0.3, Vec3s(1, 1, 0)), Vec3s(1, 2, 3));
  patch.penetration_depth = 0.2;
  patch.addPoint(patch.tf.transform(Vec3s(0.5, 0, 7)));  // projected onto the plane
  EXPECT_LE((patch.getPoint(0) - patch.tf.transform(Vec3s(0.5, 0, 0))).norm(), 1e-12);
  EXPECT_LE((patch.getPointShape1(0) - patch.getPointShape2(0) - 0.2 * patch.getNormal()).norm(), 1e-12);
  patch.direction = ContactPatch::INVERTED;
  EXPECT_LE((patch.getNormal() + patch.tf.getRotation().col(2)).norm(), 1e-12);
  EXPECT_THROW(patch.getPoint(1), std::out_of_range);
  ContactPatch reordered = patch;
  reordered.addPoint(patch.tf.getTranslation());
  patch.addPoint(patch.tf.getTranslation());
  std::swap(reordered.points()[0], reordered.points()[1]);
  EXPECT_TRUE(patch.isSame(reordered, 1e-9));
  EXPECT_FALSE(patch == reordered);
  reordered.penetration_depth += 0.01;
  EXPECT_FALSE(patch.isSame(reordered, 1e-3));

  ContactPatchRequest request(2, 1, 0.01);
  EXPECT_EQ(request.num_samples_curved_shapes, 3u);
  EXPECT_THROW(request.setNumSamplesCurvedShapes(2), std::invalid_argument);
  EXPECT_THROW(request.setNumSamplesCurvedShapes(std::size_t(1) << 40), std::invalid_argument);
  EXPECT_THROW(request.setPatchTolerance(-1), std::invalid_argument);
  EXPECT_THROW(request.setPatchTolerance(std::nan("")), std::invalid_argument);
  EXPECT_THROW(ContactPatchRequest(1, 12, std::nan("")), std::invalid_argument);
  EXPECT_EQ(request.getPatchTolerance(), 0.01);

  ContactPatchResult result(request);
  EXPECT_TRUE(result.check(request));
  result.getUnusedContactPatch();
  result.getUnusedContactPatch();
  EXPECT_EQ(result.numContactPatches(), 2u);
  EXPECT_THROW(result.getUnusedContactPatch(), std::length_error);
  EXPECT_THROW(result.getContactPatch(2), std::out_of_range);
  result.clear();
  EXPECT_EQ(result.numContactPatches(), 0u);
  EXPECT_THROW(result.getContactPatch(0), std::out_of_range);
  EXPECT_FALSE(result.check(ContactPatchRequest(3)));
}

TEST(ContactPatch, ComputationRefusesWhatItCannotAnswer) {
  const auto a = std::make_shared<Box>(1, 1, 1), b = std::make_shared<Box>(1, 1, 1);
  const Transform3s up(Vec3s(0, 0, 0.9));
  CollisionRequest collision_request;
  CollisionResult collision_result;
  ASSERT_EQ(collide(a.get(), Transform3s(), b.get(), up, collision_request, collision_result), 1u);
  const ContactPatchRequest request;
  ContactPatchResult result;
  EXPECT_THROW(computeContactPatch(nullptr, Transform3s(), b.get(), up, collision_result, request, result),
               std::invalid_argument);
  EXPECT_THROW(computeContactPatch(static_cast<const CollisionObject*>(nullptr), nullptr, collision_result, request,
                                   result),
               std::invalid_argument);
  // Contacts of another pair, contacts without normals, bad requests, geometries that are not shapes.
  const Box c(1, 1, 1);
  EXPECT_THROW(computeContactPatch(&c, Transform3s(), b.get(), up, collision_result, request, result),
               std::invalid_argument);
  CollisionRequest bare;
  bare.enable_contact = false;
  CollisionResult bare_result;
  collide(a.get(), Transform3s(), b.get(), up, bare, bare_result);
  EXPECT_THROW(computeContactPatch(a.get(), Transform3s(), b.get(), up, bare_result, request, result),
               std::invalid_argument);
  ContactPatchRequest bad;
  bad.num_samples_curved_shapes = 1;
  EXPECT_THROW(computeContactPatch(a.get(), Transform3s(), b.get(), up, collision_result, bad, result),
               std::invalid_argument);
  EXPECT_EQ(result.numContactPatches(), 0u);
  BVHModel<OBBRSS> mesh;
  EXPECT_THROW(ComputeContactPatch(&mesh, b.get()), std::invalid_argument);
  EXPECT_THROW(ComputeContactPatch(a.get(), nullptr), std::invalid_argument);

  // The functor gives what the function gives, call after call; max_num_patch 0 asks for none.
  const ComputeContactPatch functor(a.get(), b.get());
  ContactPatchResult by_function(request), by_functor(request);
  computeContactPatch(a.get(), Transform3s(), b.get(), up, collision_result, request, by_function);
  for (int k = 0; k < 2; ++k) {
    functor(Transform3s(), up, collision_result, request, by_functor);
    EXPECT_TRUE(by_functor == by_function);
  }
  functor(Transform3s(), up, collision_result, ContactPatchRequest(0), by_functor);
  EXPECT_EQ(by_functor.numContactPatches(), 0u);
}

TEST(ContactPatch, NonFiniteShapesGiveTheContactPointOnly) {
  // A box with a NaN side on a box: its support set is dropped and the patch is the contact point alone.
  const Box unit(1, 1, 1);
  Box broken(1, 1, 1);
  broken.halfSide[0] = std::nan("");
  CollisionResult collision_result;
  Contact contact(&unit, &broken, Contact::NONE, Contact::NONE, Vec3s(0, 0, 0.5), Vec3s::UnitZ(), 0.01);
  collision_result.addContact(contact);
  ContactPatchResult result;
  computeContactPatch(&unit, Transform3s(), &broken, Transform3s(Vec3s(0, 0, 0.99)), collision_result,
                      ContactPatchRequest(), result);
  ASSERT_EQ(result.numContactPatches(), 1u);
  EXPECT_EQ(result.getContactPatch(0).size(), 1u);
  for (std::size_t i = 0; i < result.getContactPatch(0).size(); ++i)
    EXPECT_TRUE(result.getContactPatch(0).getPoint(i).allFinite());
}

}  // namespace contact_patch_tests
