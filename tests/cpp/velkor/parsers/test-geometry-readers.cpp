// The URDF geometry reader and the SRDF collision pairs, on the arm of models/arm.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "ostrel/shape/box.hpp"
#include "ostrel/shape/capsule.hpp"
#include "ostrel/shape/cylinder.hpp"
#include "ostrel/shape/ellipsoid.hpp"
#include "ostrel/shape/halfspace.hpp"
#include "ostrel/shape/sphere.hpp"
#include "velkor/parsers/mjcf.hpp"
#include "velkor/parsers/sdf.hpp"
#include "velkor/parsers/srdf-collision-pairs.hpp"
#include "velkor/parsers/urdf-geometry.hpp"
#include "velkor/parsers/urdf.hpp"

namespace geometry_readers_tests {

using namespace velkor;
const std::string kModels = VELKOR_MODELS_DIR;
const std::string kArm = kModels + "/arm/arm.urdf";

Model arm() {
  Model model;
  urdf::buildModel(kArm, model);
  return model;
}

TEST(GeometryReaders, CollisionShapesOnTheirBodyFrames) {
  const Model model = arm();
  GeometryModel geoms;
  urdf::buildGeom(model, kArm, COLLISION, geoms);
  ASSERT_EQ(geoms.ngeoms, 3u);
  const char* names[] = {"base_0", "upper_0", "tool_0"};
  const SE3 origins[] = {SE3(Eigen::Matrix3d::Identity(), Eigen::Vector3d(0, 0, 0.05)),
                         SE3(Eigen::AngleAxisd(0.1, Eigen::Vector3d::UnitX()).toRotationMatrix(),
                             Eigen::Vector3d(0, 0, 0.2)),
                         SE3::Identity()};
  for (int k = 0; k < 3; ++k) {
    const GeometryObject& object = geoms.geometryObjects[k];
    const FrameIndex body = model.getFrameId(std::string(names[k]).substr(0, std::string(names[k]).size() - 2), BODY);
    EXPECT_EQ(object.name, names[k]);
    EXPECT_EQ(object.parentFrame, body) << names[k];
    EXPECT_EQ(object.parentJoint, model.frames[body].parentJoint) << names[k];
    EXPECT_TRUE(object.placement.isApprox(model.frames[body].placement * origins[k])) << names[k];
  }
  const auto box = std::dynamic_pointer_cast<ostrel::Box>(geoms.geometryObjects[0].geometry);
  const auto cylinder = std::dynamic_pointer_cast<ostrel::Cylinder>(geoms.geometryObjects[1].geometry);
  const auto sphere = std::dynamic_pointer_cast<ostrel::Sphere>(geoms.geometryObjects[2].geometry);
  ASSERT_TRUE(box && cylinder && sphere);
  EXPECT_TRUE(box->halfSide.isApprox(Eigen::Vector3d(0.05, 0.05, 0.025)));
  EXPECT_DOUBLE_EQ(cylinder->radius, 0.03);
  EXPECT_DOUBLE_EQ(cylinder->halfLength, 0.2);
  EXPECT_DOUBLE_EQ(sphere->radius, 0.02);
}

TEST(GeometryReaders, MeshesFromPackagesAndBesideTheFile) {
  const Model model = arm();
  GeometryModel geoms;
  urdf::buildGeom(model, kArm, VISUAL, geoms, {kModels});
  ASSERT_EQ(geoms.ngeoms, 2u);
  const std::string tip = std::filesystem::weakly_canonical(kModels + "/arm/meshes/tip.stl").string();
  EXPECT_EQ(geoms.geometryObjects[0].meshPath, tip);
  EXPECT_EQ(geoms.geometryObjects[1].meshPath, tip);
  EXPECT_TRUE(geoms.geometryObjects[0].meshScale.isApprox(Eigen::Vector3d::Constant(2)));
  EXPECT_TRUE(geoms.geometryObjects[0].meshColor.isApprox(Eigen::Vector4d(0.5, 0.5, 0.5, 1)));
  ASSERT_TRUE(geoms.geometryObjects[0].geometry);
  // The scaled mesh is twice as large as the plain one.
  geoms.geometryObjects[0].geometry->computeLocalAABB();
  geoms.geometryObjects[1].geometry->computeLocalAABB();
  EXPECT_NEAR(geoms.geometryObjects[0].geometry->aabb_local.width(),
              2 * geoms.geometryObjects[1].geometry->aabb_local.width(), 1e-12);

  // Without the package folder the package mesh is not found: an error naming it, nothing added.
  GeometryModel unchanged;
  try {
    urdf::buildGeom(model, kArm, VISUAL, unchanged);
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("package://arm/meshes/tip.stl"), std::string::npos) << e.what();
  }
  EXPECT_EQ(unchanged.ngeoms, 0u);
  EXPECT_THROW(urdf::buildGeom(Model(), kArm, COLLISION, unchanged), std::invalid_argument);  // "No link base in model"
  EXPECT_EQ(unchanged.ngeoms, 0u);
}

TEST(GeometryReaders, SrdfDisablesPairsBetweenTwoLinks) {
  const Model model = arm();
  GeometryModel geoms;
  urdf::buildGeom(model, kArm, COLLISION, geoms);
  geoms.addAllCollisionPairs();
  ASSERT_EQ(geoms.collisionPairs.size(), 3u);
  std::istringstream srdf(R"(<robot name="arm">
      <disable_collisions link1="upper" link2="base" reason="adjacent"/>
      <disable_collisions link1="ghost" link2="base"/>
      <disable_collisions link1="tool" link2="tool"/>
    </robot>)");
  srdf::removeCollisionPairs(model, geoms, srdf);
  ASSERT_EQ(geoms.collisionPairs.size(), 2u);
  for (const CollisionPair& pair : geoms.collisionPairs)
    EXPECT_FALSE(pair.first == 0 && pair.second == 1);
  const GeometryModel before = geoms;
  std::istringstream broken("<robot><disable_collisions link1='tool' link2='base'/><disable_collisions link1='x'/></robot>");
  EXPECT_THROW(srdf::removeCollisionPairs(model, geoms, broken), std::runtime_error);
  EXPECT_TRUE(geoms == before);
}

using namespace velkor;

TEST(GeometryReaders, MjcfGeomsOfEveryPrimitiveAndMeshes) {
  const std::string file = kModels + "/arm/geoms.xml";
  RigidConstraintModelVector constraints;
  Model model;
  mjcf::buildModel(file, model, constraints);
  const GeometryModel visual = mjcf::buildGeom(model, file, VISUAL);
  const GeometryModel collision = mjcf::buildGeom(model, file, COLLISION);
  std::vector<std::string> names;
  for (const GeometryObject& object : visual.geometryObjects) names.push_back(object.name);
  EXPECT_EQ(names, (std::vector<std::string>{"floor", "ball", "pill", "can", "crate", "egg", "tip", "arm_1"}));
  EXPECT_EQ(collision.ngeoms, visual.ngeoms - 1);  // the ghost egg only shows
  EXPECT_FALSE(collision.existGeometryName("egg"));

  auto shape = [&](const char* name) { return visual.geometryObjects[visual.getGeometryId(name)].geometry; };
  EXPECT_TRUE(std::dynamic_pointer_cast<ostrel::Halfspace>(shape("floor")));
  EXPECT_DOUBLE_EQ(std::dynamic_pointer_cast<ostrel::Sphere>(shape("ball"))->radius, 0.1);
  const auto pill = std::dynamic_pointer_cast<ostrel::Capsule>(shape("pill"));
  ASSERT_TRUE(pill);
  EXPECT_DOUBLE_EQ(pill->halfLength, 0.2);
  EXPECT_DOUBLE_EQ(std::dynamic_pointer_cast<ostrel::Cylinder>(shape("can"))->halfLength, 0.1);
  EXPECT_TRUE(std::dynamic_pointer_cast<ostrel::Box>(shape("crate"))->halfSide.isApprox(Eigen::Vector3d(0.1, 0.2, 0.3)));
  EXPECT_TRUE(std::dynamic_pointer_cast<ostrel::Ellipsoid>(shape("egg"))->radii.isApprox(Eigen::Vector3d(0.1, 0.2, 0.3)));

  // The capsule's placement: centred on its segment; the crate turned half a turn about z.
  const GeometryObject& p = visual.geometryObjects[visual.getGeometryId("pill")];
  EXPECT_TRUE(p.placement.translation().isApprox(Eigen::Vector3d(0, 0, 0.2)));
  const GeometryObject& crate = visual.geometryObjects[visual.getGeometryId("crate")];
  EXPECT_TRUE(crate.placement.rotation().isApprox(Eigen::Vector3d(-1, -1, 1).asDiagonal().toDenseMatrix()));
  // The tip hangs on the hinge joint, its body frame 0.1 below the joint.
  const GeometryObject& tip = visual.geometryObjects[visual.getGeometryId("tip")];
  EXPECT_EQ(tip.parentJoint, model.getJointId("hinge"));
  EXPECT_TRUE(tip.placement.translation().isApprox(Eigen::Vector3d(0, 0, -0.1)));
  EXPECT_EQ(tip.meshPath, std::filesystem::weakly_canonical(kModels + "/arm/meshes/tip.stl").string());
  EXPECT_TRUE(tip.meshScale.isApprox(Eigen::Vector3d(1, 1, 2)));
  EXPECT_TRUE(tip.meshColor.isApprox(Eigen::Vector4d(0.2, 0.4, 0.6, 1)));
}

TEST(GeometryReaders, SdfGeometryMatchesTheUrdfGeometry) {
  RigidConstraintModelVector constraints;
  std::string root;
  Model sdf_model;
  sdf::buildModel(kModels + "/arm/arm.sdf", sdf_model, constraints, root);
  const Model urdf_model = arm();
  for (GeometryType type : {COLLISION, VISUAL}) {
    GeometryModel from_urdf, from_sdf;
    urdf::buildGeom(urdf_model, kArm, type, from_urdf, {kModels});
    sdf::buildGeom(sdf_model, kModels + "/arm/arm.sdf", type, from_sdf, {kModels});
    ASSERT_EQ(from_urdf.ngeoms, from_sdf.ngeoms);
    // SDF names its elements: objects are "<link>_<element name>", the links taken in name order.
    for (GeomIndex k = 0; k < from_sdf.ngeoms; ++k) {
      const GeometryObject& s = from_sdf.geometryObjects[k];
      const std::string link = s.name.substr(0, s.name.find('_'));
      const GeometryObject* u = nullptr;
      for (const GeometryObject& o : from_urdf.geometryObjects)
        if (o.name.compare(0, link.size() + 1, link + "_") == 0) u = &o;
      ASSERT_NE(u, nullptr) << s.name;
      EXPECT_EQ(s.parentJoint, u->parentJoint) << s.name;
      EXPECT_EQ(s.parentFrame, u->parentFrame) << s.name;
      EXPECT_TRUE(s.placement.isApprox(u->placement, 1e-12)) << s.name;
      EXPECT_EQ(s.meshPath, u->meshPath) << s.name;
      EXPECT_EQ(s.geometry->getNodeType(), u->geometry->getNodeType()) << s.name;
    }
  }
  // The model is only read: its name is not replaced by the file's.
  Model renamed(sdf_model);
  renamed.name = "mine";
  GeometryModel g;
  sdf::buildGeom(renamed, kModels + "/arm/arm.sdf", COLLISION, g);
  EXPECT_EQ(renamed.name, "mine");
}

}  // namespace geometry_readers_tests
