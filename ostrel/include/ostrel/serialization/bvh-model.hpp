#pragma once
// Archive layouts of BVH models.
//  BVHModelBase: "base" (CollisionGeometry), "num_vertices", "vertices" (shared list), "num_tris",
//                "tri_indices" (shared list), "build_state" (int), "prev_vertices" (shared list).
//  BVHModel<BV>: "base" (BVHModelBase), "with_bvs", then when true "num_bvs" and "bvs", the nodes' bytes
//                (one signed byte per number in text, one "item" per byte in XML, one block in binary).
// A triangle mesh is saved only once built. A load checks every count against what the archive still
// holds before allocating, the counts against the lists, every triangle against the vertices, the build
// state against its values and the node array field by field (one tree over the primitives), and
// throws otherwise; the archive operations load into a fresh model, so the target is then unchanged.

#include <boost/core/demangle.hpp>
#include <boost/serialization/array_wrapper.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/split_free.hpp>
#include <sstream>
#include <stdexcept>
#include <type_traits>

#include "ostrel/bvh/bvh-model.hpp"
#include "ostrel/serialization/collision-geometry.hpp"
#include "ostrel/serialization/triangle.hpp"
#include "velkor/serialization/archive-traits.hpp"
#include "velkor/serialization/load-budget.hpp"
#include "velkor/serialization/vector.hpp"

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
  model.checkGeometry();
  ar << make_nvp("base", base_object<ostrel::CollisionGeometry>(model));
  ar << make_nvp("num_vertices", model.num_vertices);
  ar << make_nvp("vertices", model.vertices);
  ar << make_nvp("num_tris", model.num_tris);
  ar << make_nvp("tri_indices", model.tri_indices);
  const int build_state = static_cast<int>(model.build_state);
  ar << BOOST_SERIALIZATION_NVP(build_state);
  ar << make_nvp("prev_vertices", model.prev_vertices);
}

template <class Archive>
void load(Archive& ar, ostrel::BVHModelBase& model, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::BVHModelBase>(version);
  ar >> make_nvp("base", base_object<ostrel::CollisionGeometry>(model));
  ar >> make_nvp("num_vertices", model.num_vertices);
  ar >> make_nvp("vertices", model.vertices);
  ar >> make_nvp("num_tris", model.num_tris);
  ar >> make_nvp("tri_indices", model.tri_indices);
  int build_state = 0;
  ar >> BOOST_SERIALIZATION_NVP(build_state);
  if (build_state < ostrel::BVH_BUILD_STATE_EMPTY || build_state > ostrel::BVH_BUILD_STATE_REPLACE_BEGUN)
    throw std::invalid_argument("BVH model: the archive holds an unknown build state " +
                                std::to_string(build_state) + ".");
  model.build_state = static_cast<ostrel::BVHBuildState>(build_state);
  ar >> make_nvp("prev_vertices", model.prev_vertices);
  model.checkGeometry();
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
  ar << make_nvp("bvs", make_array(bytes, std::size_t(num_bvs) * sizeof(Node)));
}

template <class Archive, typename BV>
void load(Archive& ar, ostrel::BVHModel<BV>& model, const unsigned int version) {
  typedef typename ostrel::BVHModel<BV>::Node Node;
  typedef typename ostrel::BVHModel<BV>::Nodes Nodes;
  ostrel::serialization::checkClassVersion<Archive, ostrel::BVHModel<BV>>(version);
  ar >> make_nvp("base", base_object<ostrel::BVHModelBase>(model));
  bool with_bvs = false;
  ar >> BOOST_SERIALIZATION_NVP(with_bvs);
  if (!with_bvs) {
    model.setNodes(nullptr, 0);
    return;
  }
  unsigned int num_bvs = 0;
  ar >> BOOST_SERIALIZATION_NVP(num_bvs);
  // Every stored byte takes at least one byte of the archive.
  velkor::serialization::checkArchiveCount(std::uint64_t(num_bvs) * sizeof(Node), 1);
  std::shared_ptr<Nodes> nodes = std::make_shared<Nodes>(num_bvs);
  signed char* bytes = reinterpret_cast<signed char*>(nodes->data());
  ar >> make_nvp("bvs", make_array(bytes, std::size_t(num_bvs) * sizeof(Node)));
  model.setNodes(std::move(nodes), num_bvs);
}

template <class Archive, typename BV>
void serialize(Archive& ar, ostrel::BVHModel<BV>& model, const unsigned int version) {
  split_free(ar, model, version);
}

}  // namespace serialization
}  // namespace boost

BOOST_CLASS_EXPORT_KEY2(ostrel::BVHModel<ostrel::OBB>, "::ostrel::BVHModel<::ostrel::OBB>")
BOOST_CLASS_EXPORT_KEY2(ostrel::BVHModel<ostrel::OBBRSS>, "::ostrel::BVHModel<::ostrel::OBBRSS>")

OSTREL_DECLARE_ARCHIVE_OPERATIONS(ostrel::BVHModel<ostrel::OBB>)
OSTREL_DECLARE_ARCHIVE_OPERATIONS(ostrel::BVHModel<ostrel::OBBRSS>)
