// Geometry objects, models and data: the pair table through additions and removals, the placements of the
// sample geometry models, and the geometry forms of model composition.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ostrel/shape/box.hpp"
#include "ostrel/shape/capsule.hpp"
#include "ostrel/shape/sphere.hpp"
#include "velkor/algorithm/frames.hpp"
#include "velkor/algorithm/geometry.hpp"
#include "velkor/algorithm/joint-configuration.hpp"
#include "velkor/multibody/collision-object.hpp"
#include "velkor/multibody/geometry-composition.hpp"
#include "velkor/multibody/sample-geometry-models.hpp"
#include "velkor/multibody/sample-models.hpp"

namespace geometry_tests {

using namespace velkor;

// No parent frame is given, so the object's parentFrame is the largest index. Code that looks up
// the frame of such an object must check the index first.
GeometryObject sphereOn(const std::string& name, JointIndex joint, double radius = 0.1) {
  return GeometryObject(name, joint, SE3::Identity(), std::make_shared<ostrel::Sphere>(radius));
}

// Every invariant of the table: square of size ngeoms, each pair k at (first, second) and (second, first),
// every other entry -1.
void expectTableInStep(const GeometryModel& gm) {
  // The sizes come first because comparing Eigen matrices of different sizes is itself an error. A
  // failed ASSERT leaves only this helper, and the calling test goes on.
  ASSERT_EQ(gm.geometryObjects.size(), gm.ngeoms);
  ASSERT_EQ(GeomIndex(gm.collisionPairMapping.rows()), gm.ngeoms);
  ASSERT_EQ(GeomIndex(gm.collisionPairMapping.cols()), gm.ngeoms);
  GeometryModel::MatrixXi expected = GeometryModel::MatrixXi::Constant(gm.ngeoms, gm.ngeoms, -1);
  for (std::size_t k = 0; k < gm.collisionPairs.size(); ++k) {
    // Checked before the writes below, which would otherwise fall outside the expected table.
    ASSERT_LT(gm.collisionPairs[k].first, gm.ngeoms);
    ASSERT_LT(gm.collisionPairs[k].second, gm.ngeoms);
    expected(gm.collisionPairs[k].first, gm.collisionPairs[k].second) = int(k);
    expected(gm.collisionPairs[k].second, gm.collisionPairs[k].first) = int(k);
  }
  EXPECT_EQ(gm.collisionPairMapping, expected);
  EXPECT_NO_THROW(gm.checkConsistency());
}

// Objects a, b, c, d on joints 1, 1, 2, 3 with every pair among them.
GeometryModel fourObjects() {
  GeometryModel gm;
  // Objects a and b share joint 1, which lets the tests tell pairs added by hand from those of
  // addAllCollisionPairs, which leaves out objects on the same joint.
  const JointIndex joints[] = {1, 1, 2, 3};
  const char* names[] = {"a", "b", "c", "d"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(gm.addGeometryObject(sphereOn(names[i], joints[i])), GeomIndex(i));
  // Gives the pairs (1,0), (2,0), (3,0), (2,1), (3,1), (3,2) with indices 0 to 5. The tests below
  // rely on these numbers.
  for (GeomIndex i = 0; i < 4; ++i)
    for (GeomIndex j = i + 1; j < 4; ++j) gm.addCollisionPair(CollisionPair(j, i));  // stored as given
  return gm;
}

// Removing an object drops its pairs, lowers by one each object index above it and closes the gaps
// in the pair list without reordering it.
TEST(GeometryModel, PairTableFollowsObjectRemovals) {
  struct Case {
    const char* removed;
    std::vector<std::string> names_left;
    std::vector<CollisionPair> pairs_left;
  };
  // Removing b (index 1) drops (1,0), (2,1) and (3,1); the remaining (2,0), (3,0), (3,2) become
  // (1,0), (2,0), (2,1). The other two cases end with the same pairs although they drop different
  // ones.
  const Case cases[] = {
      {"a", {"b", "c", "d"}, {{1, 0}, {2, 0}, {2, 1}}},
      {"b", {"a", "c", "d"}, {{1, 0}, {2, 0}, {2, 1}}},
      {"d", {"a", "b", "c"}, {{1, 0}, {2, 0}, {2, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed);
    GeometryModel gm = fourObjects();
    gm.removeGeometryObject(c.removed);
    // An ASSERT, because the loop below indexes the objects by the expected count.
    ASSERT_EQ(gm.ngeoms, GeomIndex(3));
    for (std::size_t i = 0; i < c.names_left.size(); ++i) EXPECT_EQ(gm.geometryObjects[i].name, c.names_left[i]);
    ASSERT_EQ(gm.collisionPairs.size(), c.pairs_left.size());
    for (std::size_t k = 0; k < c.pairs_left.size(); ++k) {
      EXPECT_EQ(gm.collisionPairs[k].first, c.pairs_left[k].first);  // order kept
      EXPECT_EQ(gm.collisionPairs[k].second, c.pairs_left[k].second);
    }
    expectTableInStep(gm);
  }
}

TEST(GeometryModel, ObjectsAddedTogetherEqualObjectsAddedOneByOne) {
  // Onto a model that already holds pairs: the new rows and columns of the table are -1, the old ones kept.
  const GeometryObjectVector objects = {sphereOn("e", 2), sphereOn("f", 3, 0.2), sphereOn("g", 1)};
  GeometryModel together = fourObjects(), one_by_one = fourObjects();
  together.addGeometryObjects(objects);
  for (const GeometryObject& object : objects) one_by_one.addGeometryObject(object);
  EXPECT_TRUE(together == one_by_one);
  expectTableInStep(together);
  // An empty vector is accepted and changes nothing.
  together.addGeometryObjects(GeometryObjectVector());
  EXPECT_TRUE(together == one_by_one);
  // A model whose table was edited out of step refuses, as one object at a time does.
  together.collisionPairMapping.resize(2, 2);
  EXPECT_THROW(together.addGeometryObjects(objects), std::invalid_argument);
  // The refusal comes before the first object is added, so the count is still that of the last
  // good state.
  EXPECT_EQ(together.ngeoms, one_by_one.ngeoms);
}

TEST(GeometryModel, PairTableFollowsPairRemovals) {
  GeometryModel gm = fourObjects();
  // Stored as (1,0) but found as (0,1). Afterwards (2,0) moves from index 1 to index 0, and the
  // table must follow.
  gm.removeCollisionPair(CollisionPair(0, 1));  // the first pair: all the others move down
  expectTableInStep(gm);
  EXPECT_EQ(gm.findCollisionPair(CollisionPair(0, 2)), PairIndex(0));
  gm.removeCollisionPair(CollisionPair(3, 2));  // given in the other order
  expectTableInStep(gm);
  EXPECT_FALSE(gm.existCollisionPair(CollisionPair(2, 3)));
  // For an absent pair findCollisionPair returns the number of pairs, so the result must be
  // compared with the size before it is used as an index.
  EXPECT_EQ(gm.findCollisionPair(CollisionPair(2, 3)), gm.collisionPairs.size());
  gm.removeCollisionPair(CollisionPair(2, 3));  // absent: nothing happens
  EXPECT_EQ(gm.collisionPairs.size(), 4u);
  gm.addCollisionPair(CollisionPair(0, 1));
  gm.addCollisionPair(CollisionPair(1, 0));  // present in the other order: nothing added
  EXPECT_EQ(gm.collisionPairs.size(), 5u);
  expectTableInStep(gm);

  // Replaces the list and does not extend it: four objects give six pairs, less a-b. The list held
  // five pairs before as well, so the check that (0,1) is gone is what shows the replacement.
  gm.addAllCollisionPairs();  // a and b share joint 1
  ASSERT_EQ(gm.collisionPairs.size(), 5u);
  EXPECT_FALSE(gm.existCollisionPair(CollisionPair(0, 1)));
  expectTableInStep(gm);

  GeometryModel::MatrixXb lower = GeometryModel::MatrixXb::Zero(4, 4);
  lower(3, 0) = lower(2, 1) = true;
  // The flag selects the triangle that is read. The old pairs are dropped even when the chosen
  // triangle names none.
  gm.setCollisionPairs(lower, true);  // the upper triangle is empty
  EXPECT_TRUE(gm.collisionPairs.empty());
  // Entries (3,0) and (2,1) of the lower triangle become the pairs (0,3) and (1,2): the smaller
  // index goes first whichever triangle is read.
  gm.setCollisionPairs(lower, false);
  ASSERT_EQ(gm.collisionPairs.size(), 2u);
  EXPECT_EQ(gm.collisionPairs[0].first, 0u);  // lexicographic, i first
  EXPECT_EQ(gm.collisionPairs[0].second, 3u);
  expectTableInStep(gm);
}

TEST(GeometryModel, RefusalsLeaveTheModelUnchanged) {
  GeometryModel gm = fourObjects();
  // One comparison with this copy after all the refusals shows that none of them left a partial
  // change.
  const GeometryModel before = gm;
  // Index 4 is one past the last of the four objects.
  EXPECT_THROW(gm.addCollisionPair(CollisionPair(4, 0)), std::invalid_argument);
  EXPECT_THROW(gm.removeCollisionPair(CollisionPair(0, 4)), std::invalid_argument);
  EXPECT_THROW(gm.existCollisionPair(CollisionPair(0, 7)), std::invalid_argument);
  // Filled in by hand, so that addCollisionPair itself has to refuse a pair of an object with
  // itself.
  CollisionPair self_pair;
  self_pair.first = self_pair.second = 1;
  EXPECT_THROW(gm.addCollisionPair(self_pair), std::invalid_argument);
  EXPECT_THROW(gm.removeGeometryObject("e"), std::invalid_argument);
  EXPECT_THROW(gm.setCollisionPairs(GeometryModel::MatrixXb::Zero(4, 5)), std::invalid_argument);
  EXPECT_EQ(gm, before);

  // A vector edited directly no longer agrees with the table: every indexing operation refuses.
  gm.geometryObjects.push_back(sphereOn("e", 4));
  EXPECT_THROW(gm.addAllCollisionPairs(), std::invalid_argument);
  EXPECT_THROW(gm.addGeometryObject(sphereOn("f", 4)), std::invalid_argument);
  EXPECT_THROW(GeometryData{gm}, std::invalid_argument);
  // Brings the objects back in step, so the refusals that follow are due to the pair list alone:
  // it holds an entry the table doesn't know, with object 9 out of range.
  gm.geometryObjects.pop_back();
  gm.collisionPairs.push_back(CollisionPair(0, 9));
  EXPECT_THROW(GeometryData{gm}, std::invalid_argument);
  EXPECT_THROW(gm.removeGeometryObject("a"), std::invalid_argument);
}

TEST(GeometryModel, AFrameOutsideTheModelKeepsTheObjectsJoint) {
  Model model;
  buildModels::manipulator(model);
  GeometryModel gm;
  const FrameIndex f = model.getFrameId("elbow_body", BODY);
  // The object claims joint 0 while its frame hangs on another joint. With a model given, the two
  // must agree or the object is refused.
  GeometryObject on_frame("o", 0, f, SE3::Identity(), nullptr);
  EXPECT_THROW(gm.addGeometryObject(on_frame, model), std::invalid_argument);
  on_frame.parentJoint = model.frames[f].parentJoint;
  // Index 0 also shows that the refused attempt added nothing.
  EXPECT_EQ(gm.addGeometryObject(on_frame, model), 0u);
  GeometryObject no_frame("p", 3, SE3::Identity(), nullptr);  // parent frame: the largest index
  // With no valid frame there is nothing to check the joint against, so joint 3 is kept as given.
  EXPECT_EQ(gm.addGeometryObject(no_frame, model), 1u);
  EXPECT_EQ(gm.geometryObjects[1].parentJoint, 3u);
}

TEST(GeometryObject, CopiesShareTheGeometryClonesDoNot) {
  // The second argument is the full length, 1.0, and the shape stores half of it.
  GeometryObject a = GeometryObject::CreateCapsule(0.1, 1.0);
  auto* capsule = dynamic_cast<ostrel::Capsule*>(a.geometry.get());
  ASSERT_NE(capsule, nullptr);
  EXPECT_EQ(capsule->halfLength, 0.5);
  EXPECT_EQ(a.parentFrame, 0u);
  const GeometryObject copy(a);
  const GeometryObject clone = a.clone();
  // Compares pointers and so tests sharing, while the comparisons of whole objects below also
  // accept equal geometries held at different addresses.
  EXPECT_EQ(copy.geometry, a.geometry);
  EXPECT_NE(clone.geometry, a.geometry);
  EXPECT_EQ(copy, a);
  EXPECT_EQ(clone, a);  // equal geometries
  // Changed through the pointer of a, so the copy sees radius 0.2 as well, while the clone keeps
  // its own geometry with 0.1.
  capsule->radius = 0.2;
  EXPECT_EQ(copy, a);
  EXPECT_NE(clone, a);

  GeometryObject nan_scale(a);
  nan_scale.meshScale[0] = std::nan("");
  // NaN differs from itself, yet an object still equals itself. A copy at another address is
  // compared by value and comes out different.
  EXPECT_EQ(nan_scale, nan_scale);
  EXPECT_NE(nan_scale, GeometryObject(nan_scale));

  GeometryObject material(a);
  material.meshMaterial = GeometryPhongMaterial();
  EXPECT_NE(material, a);

  const GeometryObject reduced("r", 2, SE3::Identity(), nullptr);
  EXPECT_EQ(reduced.parentFrame, std::numeric_limits<std::uint64_t>::max());
  // An object may have no geometry: its clone holds a null pointer too, and two null geometries
  // count as equal.
  EXPECT_FALSE(reduced.clone().geometry);
  EXPECT_EQ(reduced.clone(), reduced);
}

TEST(GeometryData, SizesAndPairActivation) {
  GeometryModel gm = fourObjects();
  GeometryData gd(gm);
  // Placements start as identities and mean nothing until updateGeometryPlacements has filled
  // them.
  EXPECT_EQ(gd.oMg.size(), 4u);
  EXPECT_TRUE(gd.oMg[3].isIdentity());
  // Four objects give 4 * 3 / 2 = 6 pairs, all active at first.
  EXPECT_EQ(gd.activeCollisionPairs, std::vector<bool>(6, true));
  EXPECT_EQ(gd.innerObjects.at(1), (std::vector<GeomIndex>{0, 1}));
  // Keyed by the joint of each pair's first geometry (pairs are stored (j, i), j > i).
  EXPECT_EQ(gd.outerObjects.at(1), (std::vector<GeomIndex>{0}));
  // Joint 3 carries only d (index 3), the first geometry of (3,0), (3,1) and (3,2), so the list
  // holds their second geometries.
  EXPECT_EQ(gd.outerObjects.at(3), (std::vector<GeomIndex>{0, 1, 2}));
  EXPECT_THROW(gd.activateCollisionPair(6), std::invalid_argument);

  GeometryModel::MatrixXb map = GeometryModel::MatrixXb::Zero(4, 4);
  map(0, 2) = true;  // pair (2, 0) reads entry (0, 2) of the upper triangle
  // Sets the flag of every pair from the map, so apart from pair 1, which is (2,0), all are
  // switched off.
  gd.setActiveCollisionPairs(gm, map);
  EXPECT_EQ(gd.activeCollisionPairs, (std::vector<bool>{false, true, false, false, false, false}));
  // Touches only the pairs that contain geometry 3, with indices 2, 4 and 5. Pair 1 keeps its
  // earlier state.
  gd.setGeometryCollisionStatus(gm, 3, true);
  EXPECT_EQ(gd.activeCollisionPairs, (std::vector<bool>{false, true, true, false, true, true}));
  EXPECT_THROW(gd.setGeometryCollisionStatus(gm, 4, true), std::invalid_argument);

  // The model now has five pairs while the data still has six flags, so a flag index no longer
  // names the same pair in both.
  gm.removeCollisionPair(CollisionPair(0, 1));  // the data no longer matches the model
  EXPECT_THROW(gd.setActiveCollisionPairs(gm, map), std::invalid_argument);
  EXPECT_THROW(gd.setGeometryCollisionStatus(gm, 0, true), std::invalid_argument);
  EXPECT_EQ(gd, GeometryData(gd));
}

TEST(GeometryData, RequestsResultsAndSecurityMargins) {
  GeometryModel gm = fourObjects();
  GeometryData gd(gm);
  ASSERT_EQ(gd.collisionRequests.size(), 6u);
  ASSERT_EQ(gd.distanceResults.size(), 6u);
  EXPECT_TRUE(gd.collisionRequests[0].enable_cached_gjk_guess);
  EXPECT_FALSE(gd.collisionRequests[0].enable_contact);
  EXPECT_EQ(gd.collisionRequests[0].num_max_contacts, 1u);
  EXPECT_TRUE(gd.distanceRequests[0].enable_cached_gjk_guess && gd.distanceRequests[0].enable_signed_distance);
  // The largest double marks a distance that has not been computed yet.
  EXPECT_EQ(gd.distanceResults[0].min_distance, std::numeric_limits<double>::max());

  // The two triangles hold different margins for the same pair, so the value read back tells which
  // triangle was used.
  GeometryData::MatrixXd margins = GeometryData::MatrixXd::Zero(4, 4);
  margins(0, 3) = 0.5;  // pair (3, 0), index 2, through the upper triangle
  margins(3, 0) = 0.25;
  // The last argument, false, leaves the distance bound alone, so it still has its initial largest
  // value.
  gd.setSecurityMargins(gm, margins, true, false);
  EXPECT_EQ(gd.collisionRequests[2].security_margin, 0.5);
  EXPECT_EQ(gd.collisionRequests[2].distance_upper_bound, std::numeric_limits<double>::max());
  // Reads entry (3,0) of the lower triangle. With the last argument left at its default the
  // distance bound takes the margin's value too.
  gd.setSecurityMargins(gm, margins, false);
  EXPECT_EQ(gd.collisionRequests[2].security_margin, 0.25);
  EXPECT_EQ(gd.collisionRequests[2].distance_upper_bound, 0.25);
  EXPECT_THROW(gd.setSecurityMargins(gm, GeometryData::MatrixXd::Zero(4, 3)), std::invalid_argument);
  GeometryData copy(gd);
  EXPECT_EQ(copy, gd);
  // A single field of one request is enough to make two data differ, so equality looks inside the
  // requests.
  copy.collisionRequests[0].security_margin = 1;
  EXPECT_NE(copy, gd);
}

// The functors query the geometries the objects hold at the time of the query, through the model's vector.
TEST(GeometryFunctors, FollowTheObjectsOfTheirModel) {
  GeometryModel gm;
  gm.addGeometryObject(sphereOn("s1", 1, 0.5));
  gm.addGeometryObject(sphereOn("s2", 2, 0.5));
  gm.addCollisionPair(CollisionPair(0, 1));
  GeometryData gd(gm);
  const ostrel::Transform3s at_origin, apart(Eigen::Matrix3d::Identity(), Eigen::Vector3d(2, 0, 0));
  // A reference to the functor stored in gd, used through all the edits below without being bound
  // again.
  const ComputeDistance& distance = gd.distance_functors[0];
  EXPECT_EQ(&distance.getGeometryObject1(), &gm.geometryObjects[0]);
  // Two spheres of radius 0.5 with centres 2 apart leave a gap of 2 - 0.5 - 0.5 = 1.0.
  EXPECT_NEAR(distance(at_origin, apart, gd.distanceRequests[0], gd.distanceResults[0]), 1.0, 1e-9);
  const ostrel::CollisionRequest with_contacts(ostrel::CONTACT, 1);
  ostrel::CollisionResult none, hit;
  EXPECT_EQ(gd.collision_functors[0](at_origin, apart, with_contacts, none), 0u);

  // Another kind of geometry: the routine for the new pair of kinds is chosen before the query.
  gm.geometryObjects[1].geometry = std::make_shared<ostrel::Box>(4.0, 4.0, 4.0);  // x from 0 to 4
  // The sphere's centre lies on the face x = 0 of the box, so it goes in by its radius. The signed
  // distance is -0.5 because signed distances are enabled by default.
  EXPECT_NEAR(distance(at_origin, apart, gd.distanceRequests[0], gd.distanceResults[0]), -0.5, 1e-6);
  EXPECT_EQ(gd.collision_functors[0](at_origin, apart, with_contacts, hit), 1u);

  const GeometryData copy(gd);
  EXPECT_EQ(copy.distance_functors[0], gd.distance_functors[0]);
  // A copy of the data still looks up the same model's objects and not copies of them, so that
  // model must outlive both.
  EXPECT_EQ(&copy.collision_functors[0].getGeometryObject2(), &gm.geometryObjects[1]);
  const ComputeDistance direct(gm.geometryObjects[0], gm.geometryObjects[1]);
  EXPECT_NE(direct, distance);  // the same objects, bound another way

  gm.addGeometryObject(sphereOn("s3", 3));  // may move the objects: the functors follow the vector
  EXPECT_NEAR(distance(at_origin, apart, gd.distanceRequests[0], gd.distanceResults[0]), -0.5, 1e-6);
  // A missing geometry is found when the query runs, not when the functor is made.
  gm.geometryObjects[0].geometry.reset();
  EXPECT_THROW(distance(at_origin, apart, gd.distanceRequests[0], gd.distanceResults[0]), std::invalid_argument);
  gm.removeGeometryObject("s3");
  // Only s1 is left, so index 1 no longer exists. Its geometry is still null, yet out_of_range is
  // thrown: the objects are looked up before their geometries are checked.
  gm.removeGeometryObject("s2");
  EXPECT_THROW(distance.getGeometryObject2(), std::out_of_range);
  EXPECT_THROW(distance(at_origin, apart, gd.distanceRequests[0], gd.distanceResults[0]), std::out_of_range);
}

// Placements equal the joint placements composed with each object's placement, and equally the frame
// placements composed with the object's placement relative to its frame.
void expectPlacements(const Model& model, const GeometryModel& gm) {
  // Each object of gm needs a valid parentFrame here, because model.frames is indexed with it
  // unchecked.
  Data data(model);
  GeometryData gd(gm);
  const Eigen::VectorXd q = randomConfiguration(model, -Eigen::VectorXd::Ones(model.nq),
                                                Eigen::VectorXd::Ones(model.nq));
  // The form with q computes the joint placements itself; the later form without q takes those
  // already in its data, so framesForwardKinematics has to run on reference first.
  updateGeometryPlacements(model, data, gm, gd, q);
  Data reference(model);
  framesForwardKinematics(model, reference, q);
  GeometryData again(gm);
  updateGeometryPlacements(model, reference, gm, again);
  for (GeomIndex g = 0; g < gm.ngeoms; ++g) {
    SCOPED_TRACE(gm.geometryObjects[g].name);
    const GeometryObject& go = gm.geometryObjects[g];
    const Frame& frame = model.frames[go.parentFrame];
    // actInv gives the object's placement relative to its frame. The frame's own placement then
    // cancels out against oMf, leaving joint placement times object placement, provided frame and
    // object share the joint.
    const SE3 expected = reference.oMf[go.parentFrame] * frame.placement.actInv(go.placement);
    EXPECT_TRUE(gd.oMg[g].isApprox(expected, 1e-12));
    EXPECT_TRUE(again.oMg[g].isApprox(reference.oMi[go.parentJoint] * go.placement, 1e-14));
    // Tolerance 0 asks for identical results from both forms, not merely close ones.
    EXPECT_TRUE(gd.oMg[g].isApprox(again.oMg[g], 0));
  }
}

TEST(GeometryPlacements, SampleModels) {
  struct Case {
    const char* name;
    bool humanoid;
    bool free_flyer;
  };
  for (const Case& c : {Case{"manipulator", false, false}, Case{"humanoid", true, true},
                        Case{"fixed humanoid", true, false}}) {
    SCOPED_TRACE(c.name);
    Model model;
    GeometryModel gm;
    if (c.humanoid) {
      buildModels::humanoid(model, c.free_flyer);
      buildModels::humanoidGeometries(model, gm);
      ASSERT_EQ(gm.ngeoms, 27u);
      EXPECT_EQ(gm.geometryObjects[23].name, "larm_effector_object");
      EXPECT_EQ(gm.geometryObjects[25].placement.translation(), Eigen::Vector3d(0, 0, 0.5));
    } else {
      buildModels::manipulator(model);
      buildModels::manipulatorGeometries(model, gm);
      ASSERT_EQ(gm.ngeoms, 6u);
    }
    // The frame formula in expectPlacements holds only if each object's joint is also the joint of
    // its frame, so this is checked first.
    for (const GeometryObject& go : gm.geometryObjects)
      EXPECT_EQ(go.parentJoint, model.frames[go.parentFrame].parentJoint);
    expectTableInStep(gm);
    expectPlacements(model, gm);
  }
}

TEST(GeometryPlacements, RefusesMismatchedSizes) {
  Model model;
  buildModels::manipulator(model);
  GeometryModel gm;
  buildModels::manipulatorGeometries(model, gm);
  Data data(model);
  GeometryData gd(gm);
  // One placement short of the number of objects: the update refuses rather than write past the
  // end.
  gd.oMg.pop_back();
  EXPECT_THROW(updateGeometryPlacements(model, data, gm, gd), std::invalid_argument);
  // Built before the model is edited, so its sizes match and the refusal can only come from the
  // joint index, one past the last joint.
  GeometryData fresh(gm);
  gm.geometryObjects[0].parentJoint = JointIndex(model.njoints);
  EXPECT_THROW(updateGeometryPlacements(model, data, gm, fresh), std::invalid_argument);
}

// The reduced geometry model, placed by the reduced model, is where the full one is at the configuration
// that locked the joints.
TEST(GeometryComposition, ReducedModelKeepsThePlacements) {
  Model model;
  buildModels::humanoid(model, false);
  GeometryModel gm;
  buildModels::humanoidGeometries(model, gm);
  gm.addAllCollisionPairs();
  const Eigen::VectorXd q =
      randomConfiguration(model, -Eigen::VectorXd::Ones(model.nq), Eigen::VectorXd::Ones(model.nq));
  const std::vector<JointIndex> locked = {model.getJointId("rarm_elbow_joint"), model.getJointId("chest2_joint"),
                                          model.getJointId("lleg_shoulder1_joint")};
  Model reduced;
  GeometryModel reduced_gm;
  buildReducedModel(model, gm, locked, q, reduced, reduced_gm);
  // Objects and pairs keep their order and indices. Pairs stay even where locking a joint leaves
  // both objects on one joint, unlike in addAllCollisionPairs.
  EXPECT_EQ(reduced_gm.collisionPairs, gm.collisionPairs);
  expectTableInStep(reduced_gm);

  Eigen::VectorXd q_reduced(reduced.nq);
  // Joints are matched by name because removing the locked ones shifts the indices and
  // configuration offsets. The loop starts at 1, as joint 0 is the universe and has no
  // configuration.
  for (JointIndex j = 1; j < JointIndex(reduced.njoints); ++j) {
    const JointIndex source = model.getJointId(reduced.names[j]);
    q_reduced.segment(reduced.idx_qs[j], reduced.nqs[j]) = q.segment(model.idx_qs[source], model.nqs[source]);
  }
  Data data(model), reduced_data(reduced);
  GeometryData gd(gm), reduced_gd(reduced_gm);
  updateGeometryPlacements(model, data, gm, gd, q);
  updateGeometryPlacements(reduced, reduced_data, reduced_gm, reduced_gd, q_reduced);
  for (GeomIndex g = 0; g < gm.ngeoms; ++g) {
    SCOPED_TRACE(gm.geometryObjects[g].name);
    EXPECT_TRUE(reduced_gd.oMg[g].isApprox(gd.oMg[g], 1e-12));
  }

  GeometryModelVector reduced_vector;
  // The form for several geometry models must give each one the result of the single form.
  buildReducedModel(model, GeometryModelVector{gm, gm}, locked, q, reduced, reduced_vector);
  ASSERT_EQ(reduced_vector.size(), 2u);
  EXPECT_EQ(reduced_vector[1], reduced_gm);
}

TEST(GeometryComposition, AppendedModelKeepsThePlacements) {
  Model arm, humanoid;
  buildModels::manipulator(arm);
  buildModels::humanoid(humanoid, false);
  GeometryModel arm_gm, humanoid_gm;
  buildModels::manipulatorGeometries(arm, arm_gm, "");
  buildModels::humanoidGeometries(humanoid, humanoid_gm);
  arm_gm.addGeometryObject(sphereOn("base", 0));  // on the arm's universe: follows the anchor frame
  arm_gm.addAllCollisionPairs();
  // Object 26 is the last of the humanoid's 27, so this pair spans the whole block that must keep
  // its indices when the arm's objects follow.
  humanoid_gm.addCollisionPair(CollisionPair(0, 26));
  const FrameIndex anchor = humanoid.getFrameId("head2_body", BODY);
  const SE3 aMb(Eigen::AngleAxisd(0.3, Eigen::Vector3d::UnitX()).toRotationMatrix(), Eigen::Vector3d(0.1, 0, 0.2));

  Model out;
  GeometryModel out_gm;
  appendModel(humanoid, arm, humanoid_gm, arm_gm, anchor, aMb, out, out_gm);
  ASSERT_EQ(out_gm.ngeoms, humanoid_gm.ngeoms + arm_gm.ngeoms);
  // The sum shows that appending creates no pairs between humanoid and arm; a caller who wants
  // them has to add them.
  EXPECT_EQ(out_gm.collisionPairs.size(), humanoid_gm.collisionPairs.size() + arm_gm.collisionPairs.size());
  expectTableInStep(out_gm);

  const Eigen::VectorXd qa = randomConfiguration(humanoid, -Eigen::VectorXd::Ones(humanoid.nq),
                                                 Eigen::VectorXd::Ones(humanoid.nq));
  const Eigen::VectorXd qb = randomConfiguration(arm, -Eigen::VectorXd::Ones(arm.nq), Eigen::VectorXd::Ones(arm.nq));
  Eigen::VectorXd q(out.nq);
  // The humanoid's joints come first in the appended model, so its configuration is qa followed by
  // qb.
  q << qa, qb;
  Data data_a(humanoid), data_b(arm), data(out);
  GeometryData gd_a(humanoid_gm), gd_b(arm_gm), gd(out_gm);
  updateGeometryPlacements(humanoid, data_a, humanoid_gm, gd_a, qa);
  updateGeometryPlacements(arm, data_b, arm_gm, gd_b, qb);
  updateGeometryPlacements(out, data, out_gm, gd, q);
  // The geometry update alone is not relied on for frame placements, and oMf[anchor] is read next,
  // so the frames are computed explicitly at the same qa.
  framesForwardKinematics(humanoid, data_a, qa);
  const SE3 oMb = data_a.oMf[anchor] * aMb;
  for (GeomIndex g = 0; g < out_gm.ngeoms; ++g) {
    SCOPED_TRACE(out_gm.geometryObjects[g].name);
    // The humanoid's objects stay where they were. The arm's follow them in the list and move
    // rigidly by oMb, the placement of the arm's base in the world.
    const SE3 expected = g < humanoid_gm.ngeoms ? gd_a.oMg[g] : oMb * gd_b.oMg[g - humanoid_gm.ngeoms];
    EXPECT_TRUE(gd.oMg[g].isApprox(expected, 1e-12));
    const GeometryObject& go = out_gm.geometryObjects[g];
    // The sphere "base" was made without a frame, so the index is checked before out.frames is
    // read.
    if (go.parentFrame < out.frames.size()) {
      EXPECT_EQ(out.frames[go.parentFrame].parentJoint, go.parentJoint);
    }
  }
}

TEST(CollisionObject, RemembersItsGeometryIndex) {
  auto sphere = std::make_shared<ostrel::Sphere>(0.5);
  const CollisionObject plain(sphere);
  // With no index given, the largest value marks an object tied to no geometry.
  EXPECT_EQ(plain.geometryObjectIndex, std::numeric_limits<std::uint64_t>::max());
  const SE3 M(Eigen::AngleAxisd(0.4, Eigen::Vector3d::UnitZ()).toRotationMatrix(), Eigen::Vector3d(1, 2, 3));
  const CollisionObject placed(sphere, M, 3);
  EXPECT_EQ(placed.getRotation(), M.rotation());
  EXPECT_EQ(placed.getTranslation(), M.translation());
  EXPECT_EQ(placed, CollisionObject(sphere, M, 3));
  // Same shape and placement, so the index alone decides the difference.
  EXPECT_NE(placed, CollisionObject(sphere, M, 4));
}

}  // namespace geometry_tests
