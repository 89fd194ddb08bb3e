#pragma once
// Archive layouts of BVH models.
//  BVHModelBase: "base" (CollisionGeometry), "num_vertices", "vertices", "num_tris", "tri_indices",
//                "build_state" (int), "prev_vertices". Each list is written by value after a flag
//                ("has_vertices", "has_tri_indices"; "prev_vertices_kind": 0 none, 1 the vertex list
//                itself, 2 a list of its own), never through the archive library's pointer tracking,
//                whose loader trusts the class and object identifiers it reads.
//  BVHModel<BV>: "base" (BVHModelBase), "with_bvs", then when true "num_bvs" and "bvs", the nodes' bytes
//                (one signed byte per number in text, one "item" per byte in XML, one block in binary).
// A triangle mesh is saved only once built, and a mesh with a vertex that is not finite never. A load
// checks every count against what the archive still holds before allocating, the counts against the lists,
// every triangle against the vertices, every vertex for being finite, the build state against the values a
// save writes and the node array field by field (one tree over the primitives, a built mesh with its tree and
// its local box and sphere holding its vertices), and throws otherwise; the archive operations load into a
// fresh model, so the target is then unchanged. A node's volume that is not the one building fits to its
// primitives (in its own axes, to rounding) is fitted again, as building fits it (BVHModel::setNodes).

#include <boost/core/demangle.hpp>
#include <boost/serialization/array_wrapper.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_free.hpp>
#include <sstream>
#include <stdexcept>
#include <type_traits>

#include "ostrel/bvh/bvh-model.hpp"
#include "ostrel/serialization/collision-geometry.hpp"
#include "ostrel/serialization/triangle.hpp"
#include "skald/archive-traits.hpp"
#include "skald/load-budget.hpp"
#include "skald/text-numbers.hpp"
#include "skald/vector.hpp"
#include "skald/pointee-guard.hpp"

namespace boost {
namespace serialization {

namespace internal {
/// Reaches the node members of a model.
template <typename BV>
struct BVHModelAccessor {
  static const std::shared_ptr<typename ostrel::BVHModel<BV>::Nodes>& nodes(const ostrel::BVHModel<BV>& m) {
    return m.bvs;
  }
  static unsigned int count(const ostrel::BVHModel<BV>& m) { return m.num_bvs; }
};
}  // namespace internal

}  // namespace serialization
}  // namespace boost

namespace ostrel {
namespace serialization {
namespace internal {

/// A list held by shared pointer: a flag, then (when present) the list by value.
template <class Archive, typename List>
void saveList(Archive& ar, const char* flag_name, const char* name, const std::shared_ptr<List>& list) {
  const bool present = static_cast<bool>(list);
  ar << boost::serialization::make_nvp(flag_name, present);
  if (present) ar << boost::serialization::make_nvp(name, *list);
}

/// Reads into a new list of the model's own (the count is checked against the archive before sizing).
/// A flag written as a bool, read as its byte: only 0 and 1 are accepted.
template <class Archive>
bool loadFlag(Archive& ar, const char* name) {
  unsigned char value = 0;
  ar >> boost::serialization::make_nvp(name, value);
  if (value > 1) throw std::invalid_argument(std::string("BVH model: the archive's flag ") + name + " is neither 0 nor 1.");
  return value == 1;
}

template <class Archive, typename List>
void loadList(Archive& ar, const char* flag_name, const char* name, std::shared_ptr<List>& list) {
  if (!loadFlag(ar, flag_name)) {
    list.reset();
    return;
  }
  std::shared_ptr<List> loaded = std::make_shared<List>();
  ar >> boost::serialization::make_nvp(name, *loaded);
  list = std::move(loaded);
}

}  // namespace internal
}  // namespace serialization
}  // namespace ostrel

namespace boost {
namespace serialization {

template <class Archive>
void save(Archive& ar, const ostrel::BVHModelBase& model, const unsigned int) {
  if (model.build_state != ostrel::BVH_BUILD_STATE_PROCESSED && model.build_state != ostrel::BVH_BUILD_STATE_UPDATED &&
      model.num_vertices > 0 && model.num_tris > 0) {
    std::ostringstream ss;
    ss << "From file: ostrel/serialization/BVH_model\n"
       << "in function: void __cdecl boost::serialization::save(Archive &, const ostrel::BVHModelBase &, const "
          "unsigned int) [Archive = "
       << boost::core::demangle(typeid(Archive).name()) << "]\n"
       << "at line: 39\n"
       << "message: The BVH model is not in a BVH_BUILD_STATE_PROCESSED or BVH_BUILD_STATE_UPDATED state.\n"
          "The BVHModel could not be serialized.\n";
    throw std::invalid_argument(ss.str());
  }
  // A vertex written through a view that is not finite: the load would refuse it.
  model.checkValues();
  namespace i = ostrel::serialization::internal;
  ar << make_nvp("base", base_object<ostrel::CollisionGeometry>(model));
  ar << make_nvp("num_vertices", model.num_vertices);
  i::saveList(ar, "has_vertices", "vertices", model.vertices);
  ar << make_nvp("num_tris", model.num_tris);
  i::saveList(ar, "has_tri_indices", "tri_indices", model.tri_indices);
  const int build_state = static_cast<int>(model.build_state);
  ar << BOOST_SERIALIZATION_NVP(build_state);
  const int prev_vertices_kind = !model.prev_vertices ? 0 : model.prev_vertices == model.vertices ? 1 : 2;
  ar << BOOST_SERIALIZATION_NVP(prev_vertices_kind);
  if (prev_vertices_kind == 2) ar << make_nvp("prev_vertices", *model.prev_vertices);
}

template <class Archive>
void load(Archive& ar, ostrel::BVHModelBase& model, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::BVHModelBase>(version);
  namespace i = ostrel::serialization::internal;
  ar >> make_nvp("base", base_object<ostrel::CollisionGeometry>(model));
  ar >> make_nvp("num_vertices", model.num_vertices);
  i::loadList(ar, "has_vertices", "vertices", model.vertices);
  ar >> make_nvp("num_tris", model.num_tris);
  i::loadList(ar, "has_tri_indices", "tri_indices", model.tri_indices);
  int build_state = 0;
  ar >> BOOST_SERIALIZATION_NVP(build_state);
  if (build_state < ostrel::BVH_BUILD_STATE_EMPTY || build_state > ostrel::BVH_BUILD_STATE_REPLACE_BEGUN)
    throw std::invalid_argument("BVH model: the archive holds an unknown build state " +
                                std::to_string(build_state) + ".");
  // A save writes a triangle mesh only once built: any other state comes from a crafted archive, and the
  // model loaded with it could not be saved again.
  if (model.num_vertices > 0 && model.num_tris > 0 && build_state != ostrel::BVH_BUILD_STATE_PROCESSED &&
      build_state != ostrel::BVH_BUILD_STATE_UPDATED)
    throw std::invalid_argument("BVH model: the archive holds a triangle mesh in build state " +
                                std::to_string(build_state) + ", which a saved mesh never has.");
  model.build_state = static_cast<ostrel::BVHBuildState>(build_state);
  int prev_vertices_kind = 0;
  ar >> BOOST_SERIALIZATION_NVP(prev_vertices_kind);
  if (prev_vertices_kind == 0) {
    model.prev_vertices.reset();
  } else if (prev_vertices_kind == 1) {
    model.prev_vertices = model.vertices;
  } else if (prev_vertices_kind == 2) {
    model.prev_vertices = std::make_shared<ostrel::BVHModelBase::Vertices>();
    ar >> make_nvp("prev_vertices", *model.prev_vertices);
  } else {
    throw std::invalid_argument("BVH model: the archive holds an unknown kind of previous vertices.");
  }
  model.checkValues();
  // Broad phases and the bodies' radii read the local box and sphere: a built model's must hold its vertices.
  if (model.build_state == ostrel::BVH_BUILD_STATE_PROCESSED || model.build_state == ostrel::BVH_BUILD_STATE_UPDATED)
    model.checkLocalBounds();
}

template <class Archive>
void serialize(Archive& ar, ostrel::BVHModelBase& model, const unsigned int version) {
  split_free(ar, model, version);
}

template <class Archive, typename BV>
void save(Archive& ar, const ostrel::BVHModel<BV>& model, const unsigned int) {
  typedef internal::BVHModelAccessor<BV> Access;
  typedef typename ostrel::BVHModel<BV>::Node Node;
  ar << make_nvp("base", base_object<ostrel::BVHModelBase>(model));
  const auto& nodes = Access::nodes(model);
  const bool with_bvs = static_cast<bool>(nodes);
  ar << BOOST_SERIALIZATION_NVP(with_bvs);
  if (!with_bvs) return;
  const unsigned int num_bvs = Access::count(model);
  if (nodes->size() < num_bvs) throw std::logic_error("BVH model: fewer nodes stored than counted.");
  ar << BOOST_SERIALIZATION_NVP(num_bvs);
  const signed char* bytes = reinterpret_cast<const signed char*>(nodes->data());
  skald::serializeArray(ar, "bvs", bytes, std::size_t(num_bvs) * sizeof(Node));
}

template <class Archive, typename BV>
void load(Archive& ar, ostrel::BVHModel<BV>& model, const unsigned int version) {
  typedef typename ostrel::BVHModel<BV>::Node Node;
  typedef typename ostrel::BVHModel<BV>::Nodes Nodes;
  ostrel::serialization::checkClassVersion<Archive, ostrel::BVHModel<BV>>(version);
  ar >> make_nvp("base", base_object<ostrel::BVHModelBase>(model));
  if (!ostrel::serialization::internal::loadFlag(ar, "with_bvs")) {
    model.setNodes(nullptr, 0);
    return;
  }
  unsigned int num_bvs = 0;
  ar >> BOOST_SERIALIZATION_NVP(num_bvs);
  // Every stored byte takes at least one byte of the archive.
  skald::checkArchiveCount(std::uint64_t(num_bvs) * sizeof(Node), 1);
  std::shared_ptr<Nodes> nodes = std::make_shared<Nodes>(num_bvs);
  signed char* bytes = reinterpret_cast<signed char*>(nodes->data());
  skald::serializeArray(ar, "bvs", bytes, std::size_t(num_bvs) * sizeof(Node));
  model.setNodes(std::move(nodes), num_bvs);
}

template <class Archive, typename BV>
void serialize(Archive& ar, ostrel::BVHModel<BV>& model, const unsigned int version) {
  split_free(ar, model, version);
}

}  // namespace serialization
}  // namespace boost

SKALD_CLASS_EXPORT_KEY(ostrel::BVHModel<ostrel::OBB>, "::ostrel::BVHModel<::ostrel::OBB>")
SKALD_CLASS_EXPORT_KEY(ostrel::BVHModel<ostrel::OBBRSS>, "::ostrel::BVHModel<::ostrel::OBBRSS>")

OSTREL_DECLARE_ARCHIVE_OPERATIONS(ostrel::BVHModel<ostrel::OBB>)
OSTREL_DECLARE_ARCHIVE_OPERATIONS(ostrel::BVHModel<ostrel::OBBRSS>)
