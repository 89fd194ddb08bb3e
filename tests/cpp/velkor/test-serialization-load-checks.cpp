// The checks that a type hangs on the archive layer's loads: validateLoaded (the loaded object agrees with
// itself), checkLoadedFits and acceptLoaded (it fits the target it replaces). The loads call them unqualified
// and find each type's own overload beside the type; were an overload not found, the layer's default would
// accept the object. Each case goes through the layer's own load functions, refuses its archive and leaves the
// target as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ostrel/shape/sphere.hpp"
#include "skald/archive.hpp"
#include "skald/binary.hpp"
#include "velkor/algorithm/geometry.hpp"
#include "velkor/multibody/sample-models.hpp"
#include "velkor/serialization/data.hpp"
#include "velkor/serialization/geometry-data.hpp"
#include "velkor/serialization/geometry.hpp"
#include "velkor/serialization/model.hpp"

namespace serialization_load_checks_tests {

using namespace velkor;

Model manipulatorModel() {
  Model model;
  buildModels::manipulator(model);
  return model;
}

Model humanoidModel() {
  Model model;
  buildModels::humanoid(model);
  return model;
}

// `count` spheres on joints 1, 2, ..., every pair among them.
GeometryModel spheres(int count) {
  GeometryModel gm;
  for (int i = 0; i < count; ++i)
    gm.addGeometryObject(GeometryObject("s" + std::to_string(i), JointIndex(i + 1), SE3::Identity(),
                                        std::make_shared<ostrel::Sphere>(0.1)));
  gm.addAllCollisionPairs();
  return gm;
}

// Loads the archive of `saved` into `target` through the text and the binary archive and expects both to be
// refused with a message holding `reason`, `target` keeping its archive.
template <typename T>
void expectRefused(const std::string& what, const T& saved, T target, const std::string& reason) {
  SCOPED_TRACE(what);
  const std::string before = skald::saveToString(target);
  try {
    skald::loadFromString(target, skald::saveToString(saved));
    ADD_FAILURE() << "text archive accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
  }
  EXPECT_TRUE(skald::saveToString(target) == before) << "the target changed";
  skald::StaticBuffer buffer(1 << 22);
  skald::saveToBinary(saved, buffer);
  try {
    skald::loadFromBinary(target, buffer);
    ADD_FAILURE() << "binary archive accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
  }
  EXPECT_TRUE(skald::saveToString(target) == before) << "the target changed";
}

TEST(SerializationLoadChecks, EveryTypesOwnCheckIsFoundByTheLoads) {
  const Model manipulator = manipulatorModel(), humanoid = humanoidModel();

  // validateLoaded of a model: its sizes disagree with its joints.
  Model crafted_model = manipulator;
  crafted_model.nq += 1;
  expectRefused("model: nq disagreeing with the joints", crafted_model, Model(), "consistent model");

  // validateLoaded of a Data: a velocity-sized member of another length.
  Data crafted_data(manipulator);
  crafted_data.tau.resize(manipulator.nv + 1);
  expectRefused("data: tau longer than nv", crafted_data, Data(), "consistent Data");

  // acceptLoaded and checkLoadedFits of a Data: the Data of another model into one built for a model.
  expectRefused("data of another model", Data(humanoid), Data(manipulator), "Data of another model");

  // validateLoaded of a geometry model: a pair naming a geometry it does not hold.
  GeometryModel crafted_geometry = spheres(2);
  crafted_geometry.collisionPairs[0] = CollisionPair(0, 5);
  expectRefused("geometry model: pair beyond the geometries", crafted_geometry, GeometryModel(),
                "invalid collision pair");

  // acceptLoaded and checkLoadedFits of a geometry data: the workspace of another geometry model.
  const GeometryModel three = spheres(3), two = spheres(2);
  ASSERT_EQ(two.collisionPairs.size(), 1u);
  expectRefused("geometry data of another geometry model", GeometryData(three), GeometryData(two),
                "another geometry model");
}

TEST(SerializationLoadChecks, AcceptedLoadsKeepWhatTheArchiveDoesNotCarry) {
  // acceptLoaded of a geometry data keeps the target's functors; the default would swap them away.
  const GeometryModel gm = spheres(3);
  GeometryData target(gm);
  const std::size_t functors = target.collision_functors.size();
  ASSERT_GT(functors, 0u);
  skald::loadFromString(target, skald::saveToString(GeometryData(gm)));
  EXPECT_EQ(target.collision_functors.size(), functors);

  // acceptLoaded of a Data keeps the target's scratch members, which no archive carries.
  const Model model = manipulatorModel();
  Data data(model);
  data.workVector.setConstant(7.0);
  skald::loadFromString(data, skald::saveToString(Data(model)));
  EXPECT_EQ(data.workVector.size(), model.nv);
  EXPECT_TRUE((data.workVector.array() == 7.0).all());
}

// The second derivatives of tau, as this workspace holds them (empty) or as a computation or another writer
// leaves them (nv x nv x nv), in any mix: every archive kind loads them into a workspace of no model and into
// one of the model, equal to what was saved and accepted by the model's check. Other shapes are refused.
TEST(SerializationLoadChecks, DataTensorsOfEitherFormLoadAndOtherShapesAreRefused) {
  const Model model = humanoidModel();
  const long nv = model.nv;
  const auto fill = [nv](Data::Tensor3x& t) {
    t.resize(nv, nv, nv);
    t.setRandom();
  };
  const std::vector<std::pair<const char*, std::function<void(Data&)>>> forms = {
      {"all empty", [](Data&) {}},
      {"all filled", [&](Data& d) { fill(d.d2tau_dqdq), fill(d.d2tau_dvdv), fill(d.d2tau_dqdv), fill(d.d2tau_dadq); }},
      {"one filled", [&](Data& d) { fill(d.d2tau_dvdv); }},
  };
  const std::string xml = std::string(::testing::TempDir()) + "data-tensors.xml";
  for (const auto& [form, make] : forms) {
    SCOPED_TRACE(form);
    Data saved(model);
    saved.kinematic_hessians.setRandom();
    make(saved);
    std::vector<std::pair<const char*, std::function<void(Data&)>>> routes = {
        {"text", [&](Data& d) { skald::loadFromString(d, skald::saveToString(saved)); }},
        {"xml", [&](Data& d) { skald::saveToXML(saved, xml, "data"); skald::loadFromXML(d, xml, "data"); }},
        {"binary",
         [&](Data& d) {
           boost::asio::streambuf buffer;
           skald::saveToBinary(saved, buffer);
           skald::loadFromBinary(d, buffer);
         }},
    };
    for (const auto& [route, load] : routes) {
      SCOPED_TRACE(route);
      for (Data target : {Data(), Data(model)}) {
        load(target);
        EXPECT_TRUE(target == saved);
        EXPECT_TRUE(model.check(target));
      }
    }
  }
  std::remove(xml.c_str());

  const std::vector<std::pair<const char*, std::function<void(Data&)>>> inconsistent = {
      {"d2tau_dqdq one extent short", [nv](Data& d) { d.d2tau_dqdq.resize(nv, nv, 1); d.d2tau_dqdq.setZero(); }},
      {"d2tau_dadq of another nv", [nv](Data& d) { d.d2tau_dadq.resize(nv + 1, nv + 1, nv + 1); d.d2tau_dadq.setZero(); }},
      {"kinematic_hessians transposed", [nv](Data& d) { d.kinematic_hessians.resize(nv, nv, 6); d.kinematic_hessians.setZero(); }},
  };
  for (const auto& [name, spoil] : inconsistent) {
    Data crafted(model);
    spoil(crafted);
    expectRefused(name, crafted, Data(), "consistent Data");
  }
  Data modelless;
  modelless.d2tau_dvdv.resize(2, 2, 2);
  modelless.d2tau_dvdv.setZero();
  expectRefused("no joints but a tensor", modelless, Data(), "consistent Data");
}

}  // namespace serialization_load_checks_tests
