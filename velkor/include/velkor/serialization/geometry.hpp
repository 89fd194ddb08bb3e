#pragma once
// Geometry objects and geometry models in archives.
//
// GeometryObject (class version 2): "base" (the ModelItem part, an object: name, parentFrame, parentJoint,
// placement), "geometry" (the shared collision geometry, written through its concrete class's export key: a
// geometry shared by two objects of one archive is shared again after the load, an unknown key is refused),
// meshPath, meshScale, overrideMaterial, meshColor, meshTexturePath, disableCollision, then the material
// ("kind", 0 none or 1 Phong, then the Phong colours and shininess). Version 0, the same without the
// material, loads too, and the object loaded keeps the material it had; version 1, which this library wrote
// before (the four members of the ModelItem part in place of the "base" object, then the material), loads as
// well.
//
// GeometryModel: "ngeoms", "geometryObjects" (count, item version, and for each object its ModelItem part
// as "base", from which the object is built, then the object as "item"), "collisionPairs" (count, item
// version, each pair as "item": "pair", with "first" and "second"), "collisionPairMapping". What this
// library wrote before ("ngeoms", the objects' count, each object as "item", "pairCount", the two indices of
// each pair, the mapping) is read again in that layout when an archive fails in this one. A loaded model must
// agree with itself (counts, indices, mapping) or it is refused.

#include <boost/serialization/nvp.hpp>
#include <boost/serialization/utility.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/version.hpp>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "ostrel/serialization/bvh-model.hpp"
#include "ostrel/serialization/height-field.hpp"
#include "ostrel/serialization/shapes.hpp"
#include "skald/archive-traits.hpp"
#include "skald/class-version.hpp"
#include "skald/eigen.hpp"
#include "skald/load-budget.hpp"
#include "skald/older-layouts.hpp"
#include "skald/shared-pointer.hpp"
#include "skald/string.hpp"
#include "skald/validate-loaded.hpp"
#include "skald/vector.hpp"
#include "velkor/multibody/geometry-model.hpp"
#include "velkor/serialization/se3.hpp"

namespace velkor {
namespace serialization {

/// The version written for geometry objects: 2 adds the material; 1 is the layout this library wrote before.
constexpr unsigned int kGeometryObjectClassVersion = 2;

/// A geometry object without name, parents or geometry: what a load starts from.
inline GeometryObject emptyGeometryObject() { return GeometryObject("", 0, 0, SE3::Identity(), nullptr); }

/// What a geometry object is loaded into (a geometry object has no default constructor); it is stored
/// exactly as the object it holds, so a saved GeometryObject loads into it. `materialStored`: whether the
/// archive held the material (an object of version 0 does not: the target keeps its own).
struct LoadableGeometryObject {
  GeometryObject object;
  bool materialStored = true;
  LoadableGeometryObject() : object(emptyGeometryObject()) {}
};

namespace internal {

/// A flag; a binary archive's byte other than 0 or 1 is refused rather than read into a bool.
template <class Archive>
void serializeFlag(Archive& ar, const char* name, bool& flag) {
  constexpr bool binary = std::is_base_of<boost::archive::binary_iarchive, Archive>::value;
  if constexpr (Archive::is_loading::value && binary) {
    unsigned char byte = 0;
    ar.load_binary(&byte, 1);
    if (byte > 1) throw std::invalid_argument(std::string("The archive holds an invalid flag value for ") + name);
    flag = byte != 0;
  } else {
    ar& boost::serialization::make_nvp(name, flag);
  }
}

/// The members of a geometry object's ModelItem part, parentFrame before parentJoint.
template <class Archive>
void serializeItemMembers(Archive& ar, ModelItem& item) {
  using boost::serialization::make_nvp;
  skald::serializeString(ar, "name", item.name);
  ar& make_nvp("parentFrame", item.parentFrame);
  ar& make_nvp("parentJoint", item.parentJoint);
  ar& make_nvp("placement", item.placement);
}

/// The layout of a geometry model that this library wrote before: no vector objects, the objects' count,
/// each object (of version 1), "pairCount" and the two indices of each pair.
template <class Archive>
void loadEarlierGeometryModel(Archive& ar, GeometryModel& model) {
  using boost::serialization::make_nvp;
  std::uint64_t count = 0;
  ar >> make_nvp("count", count);
  // An object takes at least its name's length, two indices, a placement, a pointer tag and four flags.
  skald::checkArchiveCount(count, 8 + 16 + 96 + 4 + 2);
  model.geometryObjects.clear();
  model.geometryObjects.reserve(count);
  for (std::uint64_t k = 0; k < count; ++k) {
    model.geometryObjects.push_back(emptyGeometryObject());
    ar >> make_nvp("item", model.geometryObjects.back());
  }
  std::uint64_t pairs = 0;
  ar >> make_nvp("pairCount", pairs);
  // Two 8-byte indices in a binary archive; in text two numbers, as short as one digit each.
  skald::checkArchiveCount(pairs, skald::minItemBytes<Archive>(16));
  model.collisionPairs.assign(pairs, CollisionPair());
  for (CollisionPair& pair : model.collisionPairs) {
    ar >> make_nvp("first", pair.first);
    ar >> make_nvp("second", pair.second);
  }
  ar >> make_nvp("collisionPairMapping", model.collisionPairMapping);
}

template <class Archive>
void serializeMaterial(Archive& ar, GeometryMaterial& material) {
  using boost::serialization::make_nvp;
  int kind = material.which();
  ar& make_nvp("kind", kind);
  if (kind != 0 && kind != 1)
    throw std::invalid_argument("The archive holds an unknown material kind " + std::to_string(kind));
  if (kind == 0) {
    if (Archive::is_loading::value) material = GeometryNoMaterial();
    return;
  }
  GeometryPhongMaterial phong;
  if (Archive::is_saving::value) phong = boost::get<GeometryPhongMaterial>(material);
  ar& make_nvp("meshEmissionColor", phong.meshEmissionColor);
  ar& make_nvp("meshSpecularColor", phong.meshSpecularColor);
  ar& make_nvp("meshShininess", phong.meshShininess);
  if (Archive::is_loading::value) material = phong;
}

}  // namespace internal

/// Checks a loaded model: the object count, pair indices and the mapping agree.
inline void validateGeometryModel(const GeometryModel& model) {
  const std::uint64_t n = model.geometryObjects.size();
  if (model.ngeoms != n)
    throw std::invalid_argument("The archive holds a geometry model whose ngeoms (" + std::to_string(model.ngeoms) +
                                ") differs from its number of geometry objects (" + std::to_string(n) + ")");
  if (static_cast<std::uint64_t>(model.collisionPairMapping.rows()) != n ||
      static_cast<std::uint64_t>(model.collisionPairMapping.cols()) != n)
    throw std::invalid_argument("The archive holds a geometry model whose collisionPairMapping is not ngeoms x ngeoms");
  GeometryModel::MatrixXi expected = GeometryModel::MatrixXi::Constant(n, n, -1);
  for (std::size_t k = 0; k < model.collisionPairs.size(); ++k) {
    const CollisionPair& pair = model.collisionPairs[k];
    if (pair.first >= n || pair.second >= n || pair.first == pair.second)
      throw std::invalid_argument("The archive holds an invalid collision pair (" + std::to_string(pair.first) + ", " +
                                  std::to_string(pair.second) + ") for " + std::to_string(n) + " geometries");
    if (expected(pair.first, pair.second) != -1)
      throw std::invalid_argument("The archive holds the same collision pair twice");
    expected(pair.first, pair.second) = expected(pair.second, pair.first) = static_cast<int>(k);
  }
  if (expected != model.collisionPairMapping)
    throw std::invalid_argument("The archive holds a collisionPairMapping that does not match its collision pairs");
}

}  // namespace serialization

inline void validateLoaded(const GeometryModel& model) { serialization::validateGeometryModel(model); }

}  // namespace velkor

namespace skald {
/// A geometry model's archives had one layout before this one.
template <>
struct OlderLayouts<velkor::GeometryModel> {
  static constexpr unsigned count = 1;
};

/// A stored geometry object in a model: its ModelItem part twice (name's length, two indices, placement),
/// a pointer tag, the two paths' lengths, the scale, the colour and two flags.
template <>
struct ArchivedSize<velkor::GeometryObject> {
  static constexpr std::uint64_t bytes = 2 * (8 + 16 + 96) + 2 + 2 * 8 + 24 + 32 + 2, tokens = 2 * 15 + 12;
};
}  // namespace skald

BOOST_CLASS_VERSION(velkor::GeometryObject, velkor::serialization::kGeometryObjectClassVersion)
BOOST_CLASS_VERSION(velkor::serialization::LoadableGeometryObject, velkor::serialization::kGeometryObjectClassVersion)

namespace boost {
namespace serialization {

template <class Archive, typename S, int O>
void serialize(Archive& ar, velkor::ModelItemTpl<S, O>& item, const unsigned int version) {
  skald::checkClassVersion<Archive>(version, "velkor::ModelItem");
  velkor::serialization::internal::serializeItemMembers(ar, item);
}

template <class Archive>
void serialize(Archive& ar, velkor::GeometryObject& object, const unsigned int version) {
  namespace vs = velkor::serialization;
  skald::checkClassVersion<Archive>(version, "velkor::GeometryObject", vs::kGeometryObjectClassVersion);
  if (version == 1)
    vs::internal::serializeItemMembers(ar, object);
  else
    ar& make_nvp("base", base_object<velkor::ModelItem>(object));
  ar& make_nvp("geometry", object.geometry);
  skald::serializeString(ar, "meshPath", object.meshPath);
  ar& make_nvp("meshScale", object.meshScale);
  vs::internal::serializeFlag(ar, "overrideMaterial", object.overrideMaterial);
  ar& make_nvp("meshColor", object.meshColor);
  skald::serializeString(ar, "meshTexturePath", object.meshTexturePath);
  vs::internal::serializeFlag(ar, "disableCollision", object.disableCollision);
  if (version >= 1) vs::internal::serializeMaterial(ar, object.meshMaterial);
}

template <class Archive>
void serialize(Archive& ar, velkor::serialization::LoadableGeometryObject& loadable, const unsigned int version) {
  serialize(ar, loadable.object, version);
  loadable.materialStored = version >= 1;
}

/// A geometry object of a vector is built from its ModelItem part, stored ahead of it as "base".
template <class Archive>
void save_construct_data(Archive& ar, const velkor::GeometryObject* object, const unsigned int) {
  ar << make_nvp("base", static_cast<const velkor::ModelItem&>(*object));
}

/// The object built from its "base" record: no geometry, empty paths, scale (1, 1, 1), colour (0, 0, 0, 1),
/// no material; the object's own record then fills it.
template <class Archive>
void load_construct_data(Archive& ar, velkor::GeometryObject* object, const unsigned int) {
  velkor::ModelItem base;
  ar >> make_nvp("base", base);
  ::new (object) velkor::GeometryObject(base.name, base.parentJoint, base.parentFrame, base.placement, nullptr);
}

/// A collision pair: "pair", its two indices ("first", "second").
template <class Archive>
void serialize(Archive& ar, velkor::CollisionPair& pair, const unsigned int version) {
  skald::checkClassVersion<Archive>(version, "velkor::CollisionPair");
  ar& make_nvp("pair", base_object<velkor::CollisionPair::Base>(pair));
}

template <class Archive>
void serialize(Archive& ar, velkor::GeometryModel& model, const unsigned int version) {
  skald::checkClassVersion<Archive>(version, "velkor::GeometryModel");
  ar& make_nvp("ngeoms", model.ngeoms);
  if constexpr (Archive::is_loading::value) {
    if (skald::olderLayout() == 1) return velkor::serialization::internal::loadEarlierGeometryModel(ar, model);
  }
  ar& make_nvp("geometryObjects", model.geometryObjects);
  ar& make_nvp("collisionPairs", model.collisionPairs);
  ar& make_nvp("collisionPairMapping", model.collisionPairMapping);
}

}  // namespace serialization
}  // namespace boost
