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

#include "ostrel/bvh/bvh-model.hpp"
#include "ostrel/serialization/archive.hpp"
#include "ostrel/shape/sphere.hpp"
#include "skald/archive.hpp"
#include "skald/binary.hpp"
#include "velkor/algorithm/geometry.hpp"
#include "velkor/multibody/check-data.hpp"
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

// The tables a Data takes from its model, one entry changed in each (a first row and a later row of a joint
// of several rows among them), and a composite joint data of another shape: a Data built for the model refuses
// the archive naming what differs, and keeps what it held.
/// `crafted`'s archive read into a Data of no model loads unchecked; the first check against `model` (its copy's
/// too) refuses it, naming `table`, and keeps it unchecked.
void expectUncheckedUntilAModelRefuses(const char* table, const Model& model, const Data& crafted) {
  SCOPED_TRACE(table);
  Data loaded;
  skald::loadFromString(loaded, skald::saveToString(crafted));
  ASSERT_TRUE(loaded.unchecked_tables);
  const Data copy = loaded;
  for (const Data* data : {static_cast<const Data*>(&loaded), &copy}) {
    EXPECT_FALSE(dataFitsModel(model, *data));
    ASSERT_NE(uncheckedTableDiffering(model, *data), nullptr);
    EXPECT_STREQ(uncheckedTableDiffering(model, *data), table);
    EXPECT_TRUE(data->unchecked_tables);
  }
}

TEST(SerializationLoadChecks, DataTablesOtherThanTheModelsAreRefused) {
  Model model;
  buildModels::humanoidRandom(model, true, true);  // a free flyer at the root, mimic joints
  ASSERT_FALSE(model.mimicking_joints.empty());
  ASSERT_EQ(model.nvExtendeds[1], 6);
  const Data clean(model);
  const int flyer_row = 1;  // an inner row of the free flyer, the root joint
  const std::vector<std::pair<const char*, std::function<void(Data&)>>> edits = {
      {"lastChild", [](Data& d) { d.lastChild[2] -= 1; }},
      {"nvSubtree", [](Data& d) { d.nvSubtree[2] += 1; }},
      {"start_idx_v_fromRow", [&](Data& d) { d.start_idx_v_fromRow[flyer_row] += 1; }},
      {"end_idx_v_fromRow", [&](Data& d) { d.end_idx_v_fromRow[flyer_row] -= 1; }},
      {"parents_fromRow", [&](Data& d) { d.parents_fromRow[flyer_row] = -1; }},
      {"mimic_parents_fromRow", [](Data& d) { d.mimic_parents_fromRow.back() += 1; }},
      {"non_mimic_parents_fromRow", [](Data& d) { d.non_mimic_parents_fromRow.back() -= 1; }},
      {"idx_vExtended_to_idx_v_fromRow", [&](Data& d) { d.idx_vExtended_to_idx_v_fromRow[flyer_row] = 0; }},
      {"mimic_subtree_joint", [](Data& d) { d.mimic_subtree_joint[0] += 1; }},
      {"supports_fromRow", [](Data& d) { d.supports_fromRow.back().front() += 1; }},
      {"nvSubtree_fromRow", [&](Data& d) { d.nvSubtree_fromRow[flyer_row] += 1; }},
  };
  for (const auto& [table, edit] : edits) {
    Data crafted = clean;
    edit(crafted);
    ASSERT_FALSE(crafted == clean) << table;
    expectRefused(table, crafted, Data(model), std::string("its table ") + table + " differs");
    expectUncheckedUntilAModelRefuses(table, model, crafted);
  }
  // A composite joint data with one child fewer, its placements too: its own sizes agree.
  Model composite_model;
  JointModelComposite composite{JointModelRX()};
  composite.addJoint(JointModelPY());
  composite_model.addJoint(0, composite, SE3::Identity(), "c");
  Data shorter(composite_model);
  JointDataComposite& jdata = boost::get<JointDataComposite>(shorter.joints[1].toVariant());
  jdata.joints.pop_back();
  jdata.iMlast.pop_back();
  jdata.pjMi.pop_back();
  expectRefused("composite joint data of one child fewer", shorter, Data(composite_model), "Data of another model");
  expectUncheckedUntilAModelRefuses("joints", composite_model, shorter);
  // The model's own tables: the first check accepts them once and for all.
  Data loaded;
  skald::loadFromString(loaded, skald::saveToString(clean));
  ASSERT_TRUE(loaded.unchecked_tables);
  EXPECT_EQ(uncheckedTableDiffering(model, loaded), nullptr);
  EXPECT_TRUE(dataFitsModel(model, loaded));
  EXPECT_FALSE(loaded.unchecked_tables);
}

// Every entry of every table a Data takes from its model, changed in turn (a leaf's last support row and its
// last entry among them): the check of an unchecked Data against the model names that table each time.
TEST(SerializationLoadChecks, EveryEntryOfTheDataTablesIsCompared) {
  Model model;
  buildModels::humanoidRandom(model, true, true);
  const Data clean(model);
  const std::vector<std::pair<const char*, std::vector<int> Data::*>> int_tables = {
      {"lastChild", &Data::lastChild},
      {"nvSubtree", &Data::nvSubtree},
      {"start_idx_v_fromRow", &Data::start_idx_v_fromRow},
      {"end_idx_v_fromRow", &Data::end_idx_v_fromRow},
      {"parents_fromRow", &Data::parents_fromRow},
      {"mimic_parents_fromRow", &Data::mimic_parents_fromRow},
      {"non_mimic_parents_fromRow", &Data::non_mimic_parents_fromRow},
      {"idx_vExtended_to_idx_v_fromRow", &Data::idx_vExtended_to_idx_v_fromRow},
      {"nvSubtree_fromRow", &Data::nvSubtree_fromRow}};
  std::size_t edits = 0;
  const auto expectNamed = [&](const char* table, Data& crafted, const std::string& where) {
    crafted.unchecked_tables = true;
    const char* found = uncheckedTableDiffering(model, crafted);
    EXPECT_TRUE(found != nullptr && std::string(found) == table) << table << where << ": " << (found ? found : "none");
    ++edits;
  };
  for (const auto& [table, member] : int_tables)
    for (std::size_t k = 0; k < (clean.*member).size(); ++k) {
      Data crafted = clean;
      (crafted.*member)[k] += 1;
      expectNamed(table, crafted, "[" + std::to_string(k) + "]");
    }
  for (std::size_t k = 0; k < clean.mimic_subtree_joint.size(); ++k) {
    Data crafted = clean;
    crafted.mimic_subtree_joint[k] += 1;
    expectNamed("mimic_subtree_joint", crafted, "[" + std::to_string(k) + "]");
  }
  for (std::size_t row = 0; row < clean.supports_fromRow.size(); ++row)
    for (std::size_t k = 0; k < clean.supports_fromRow[row].size(); ++k) {
      Data crafted = clean;
      crafted.supports_fromRow[row][k] -= 1;
      expectNamed("supports_fromRow", crafted, "[" + std::to_string(row) + "][" + std::to_string(k) + "]");
    }
  // A support row one entry short or long.
  for (const int change : {-1, 1}) {
    Data crafted = clean;
    std::vector<int>& last = crafted.supports_fromRow.back();
    if (change < 0) last.pop_back(); else last.push_back(last.back() + 1);
    expectNamed("supports_fromRow", crafted, change < 0 ? " (last row short)" : " (last row long)");
  }
  EXPECT_GT(edits, 2 * clean.supports_fromRow.size());
  Data untouched = clean;
  untouched.unchecked_tables = true;
  EXPECT_EQ(uncheckedTableDiffering(model, untouched), nullptr);
}

// Every byte of the binary archive of a small object that holds pointers changed, in a growable and in a fixed
// buffer: each load either refuses the archive, the target unchanged, or reads an object whose geometries are
// whole (a pointer that named no geometry, or one of another class, made the process end).
using velkor::serialization::LoadableGeometryObject;

GeometryModel smallGeometryModel() {
  auto mesh = std::make_shared<ostrel::BVHModel<ostrel::OBBRSS>>();
  mesh->beginModel(2, 4);
  Eigen::Matrix<double, 4, 3, Eigen::RowMajor> points;
  points << 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1;
  mesh->addVertices(points);
  Eigen::Matrix<std::int64_t, 2, 3, Eigen::RowMajor> triangles;
  triangles << 0, 1, 2, 0, 1, 3;
  mesh->addTriangles(triangles);
  mesh->endModel();
  const auto sphere = std::make_shared<ostrel::Sphere>(0.5);
  GeometryModel gm;
  const std::vector<GeometryObject::CollisionGeometryPtr> geometries = {sphere, sphere, mesh, nullptr};
  for (std::size_t k = 0; k < geometries.size(); ++k)
    gm.addGeometryObject(GeometryObject("g" + std::to_string(k), JointIndex(k + 1), SE3::Identity(), geometries[k]));
  gm.addAllCollisionPairs();
  return gm;
}

std::vector<const ostrel::CollisionGeometry*> geometriesOf(const LoadableGeometryObject& o) {
  return {o.object.geometry.get()};
}
std::vector<const ostrel::CollisionGeometry*> geometriesOf(const GeometryModel& gm) {
  std::vector<const ostrel::CollisionGeometry*> listed;
  for (const GeometryObject& o : gm.geometryObjects) listed.push_back(o.geometry.get());
  return listed;
}
std::vector<const ostrel::CollisionGeometry*> geometriesOf(const GeometryData&) { return {}; }
std::vector<const ostrel::CollisionGeometry*> geometriesOf(const ostrel::BVHModel<ostrel::OBBRSS>&) { return {}; }

template <typename T>
std::string binaryArchive(const T& saved) {
  boost::asio::streambuf buffer;
  skald::saveToBinary(saved, buffer);
  return std::string(static_cast<const char*>(buffer.data().data()), buffer.size());
}

template <typename T>
void expectEveryChangedByteRefusedOrSound(const char* what, const T& saved, const std::function<T()>& fresh) {
  SCOPED_TRACE(what);
  const std::string archive = binaryArchive(saved);
  const std::vector<std::pair<const char*, std::function<void(T&, const std::string&)>>> buffers = {
      {"StreamBuffer",
       [](T& target, const std::string& bytes) {
         boost::asio::streambuf buffer;
         std::ostream(&buffer).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
         skald::loadFromBinary(target, buffer);
       }},
      {"StaticBuffer",
       [](T& target, const std::string& bytes) {
         skald::StaticBuffer buffer(bytes.size());
         std::copy(bytes.begin(), bytes.end(), buffer.data());
         skald::loadFromBinary(target, buffer);
       }},
  };
  for (const auto& [medium, load] : buffers) {
    for (std::size_t at = 0; at < archive.size(); ++at) {
      const unsigned char byte = static_cast<unsigned char>(archive[at]);
      for (const unsigned char other : {0x00, 0x01, 0xff}) {
        if (other == byte) continue;
        std::string changed = archive;
        changed[at] = static_cast<char>(other);
        T target = fresh();
        const std::string before = binaryArchive(target);
        try {
          load(target, changed);
        } catch (const std::exception&) {
          ASSERT_TRUE(binaryArchive(target) == before) << medium << ", byte " << at << " changed, the target changed";
          continue;
        }
        for (const ostrel::CollisionGeometry* geometry : geometriesOf(target))
          if (geometry != nullptr) EXPECT_NE(geometry->getObjectType(), ostrel::OT_UNKNOWN) << medium << ", " << at;
        binaryArchive(target);
      }
    }
  }
}

TEST(SerializationLoadChecks, EveryByteChangedInABufferIsRefusedOrReadsSoundObjects) {
  const GeometryModel gm = smallGeometryModel();
  LoadableGeometryObject object;
  object.object = GeometryObject("s", 1, 0, SE3::Identity(), std::make_shared<ostrel::Sphere>(0.1));
  expectEveryChangedByteRefusedOrSound<LoadableGeometryObject>("geometry object", object,
                                                               [] { return LoadableGeometryObject(); });
  expectEveryChangedByteRefusedOrSound<GeometryModel>("geometry model", gm, [] { return GeometryModel(); });
  expectEveryChangedByteRefusedOrSound<GeometryData>("geometry data", GeometryData(gm),
                                                     [&gm] { return GeometryData(gm); });
  expectEveryChangedByteRefusedOrSound<ostrel::BVHModel<ostrel::OBBRSS>>(
      "mesh", *std::static_pointer_cast<ostrel::BVHModel<ostrel::OBBRSS>>(gm.geometryObjects[2].geometry),
      [] { return ostrel::BVHModel<ostrel::OBBRSS>(); });
}

}  // namespace serialization_load_checks_tests
