#pragma once
// Models in archives: the 36 fields below, in this order, whatever their order in memory. Every container and
// value goes through its own layout (vector.hpp, map.hpp, eigen.hpp, the spatial types, joints.hpp,
// frame.hpp). A loaded model is accepted only when its tables, sizes and indexes agree with one another
// (ModelTpl::check): an archive that does not describe a consistent tree fails the load, and the target
// keeps what it held.

#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "skald/class-version.hpp"
#include "skald/eigen.hpp"
#include "skald/string.hpp"
#include "skald/vector.hpp"
#include "velkor/multibody/model.hpp"
#include "velkor/serialization/frame.hpp"
#include "velkor/serialization/inertia.hpp"
#include "velkor/serialization/joints.hpp"
#include "velkor/serialization/map.hpp"
#include "velkor/serialization/motion.hpp"
#include "velkor/serialization/se3.hpp"
#include "velkor/serialization/serializable.hpp"

namespace boost {
namespace serialization {

template <class Archive, typename S, int O, template <typename, int> class JC>
void serialize(Archive& ar, velkor::ModelTpl<S, O, JC>& model, const unsigned int version) {
  skald::checkClassVersion<Archive>(version, "velkor::ModelTpl");
  ar& make_nvp("nq", model.nq);
  ar& make_nvp("nqs", model.nqs);
  ar& make_nvp("idx_qs", model.idx_qs);
  ar& make_nvp("nv", model.nv);
  ar& make_nvp("nvs", model.nvs);
  ar& make_nvp("idx_vs", model.idx_vs);
  ar& make_nvp("nvExtended", model.nvExtended);
  ar& make_nvp("nvExtendeds", model.nvExtendeds);
  ar& make_nvp("idx_vExtendeds", model.idx_vExtendeds);
  ar& make_nvp("njoints", model.njoints);
  ar& make_nvp("nbodies", model.nbodies);
  ar& make_nvp("nframes", model.nframes);
  ar& make_nvp("parents", model.parents);
  ar& make_nvp("children", model.children);
  ar& make_nvp("names", model.names);
  ar& make_nvp("supports", model.supports);
  ar& make_nvp("mimic_joint_supports", model.mimic_joint_supports);
  ar& make_nvp("subtrees", model.subtrees);
  ar& make_nvp("mimicking_joints", model.mimicking_joints);
  ar& make_nvp("mimicked_joints", model.mimicked_joints);
  ar& make_nvp("gravity", model.gravity);
  skald::serializeString(ar, "name", model.name);
  ar& make_nvp("referenceConfigurations", model.referenceConfigurations);
  ar& make_nvp("armature", model.armature);
  ar& make_nvp("rotorInertia", model.rotorInertia);
  ar& make_nvp("rotorGearRatio", model.rotorGearRatio);
  ar& make_nvp("friction", model.friction);
  ar& make_nvp("damping", model.damping);
  ar& make_nvp("effortLimit", model.effortLimit);
  ar& make_nvp("velocityLimit", model.velocityLimit);
  ar& make_nvp("lowerPositionLimit", model.lowerPositionLimit);
  ar& make_nvp("upperPositionLimit", model.upperPositionLimit);
  ar& make_nvp("inertias", model.inertias);
  ar& make_nvp("jointPlacements", model.jointPlacements);
  ar& make_nvp("joints", model.joints);
  ar& make_nvp("frames", model.frames);
}

}  // namespace serialization
}  // namespace boost

namespace velkor {

namespace serialization {
namespace internal {
[[noreturn]] inline void refuseModel(const std::string& table) {
  throw std::invalid_argument("The archive does not hold a consistent model: its table " + table +
                              " disagrees with the rest of the model");
}

/// The checks of a loaded model that its own check leaves to the loads: the universe owns no coordinate
/// (every algorithm starts its segments at 0 and its walks at joint 1, and a Data sums the universe's entries
/// into its subtree tables), and the joints' sizes add up within an int, summed in 64 bits so that no sum of
/// loaded values can wrap.
template <typename S, int O, template <typename, int> class JC>
void checkLoadedUniverseAndSizes(const velkor::ModelTpl<S, O, JC>& model) {
  const struct {
    const std::vector<int>& table;
    const char* name;
  } universe[] = {{model.nqs, "nqs"},       {model.idx_qs, "idx_qs"},
                  {model.nvs, "nvs"},       {model.idx_vs, "idx_vs"},
                  {model.nvExtendeds, "nvExtendeds"}, {model.idx_vExtendeds, "idx_vExtendeds"}};
  for (const auto& entry : universe)
    if (entry.table.empty() || entry.table[0] != 0) refuseModel(entry.name);
  long long nq = 0, nv = 0, nvExtended = 0;
  for (std::size_t i = 1; i < model.joints.size(); ++i) {
    nq += model.joints[i].nq();
    nv += model.joints[i].nv();
    nvExtended += model.joints[i].nvExtended();
  }
  if (nq > std::numeric_limits<int>::max() || nv > std::numeric_limits<int>::max() ||
      nvExtended > std::numeric_limits<int>::max())
    refuseModel("joints");
}
}  // namespace internal
}  // namespace serialization

/// Called on a freshly loaded model before it replaces the target; a refusal names the first table that
/// disagrees.
template <typename S, int O, template <typename, int> class JC>
void validateLoaded(const ModelTpl<S, O, JC>& model) {
  serialization::internal::checkLoadedUniverseAndSizes(model);
  if (const char* table = model.inconsistentTable()) serialization::internal::refuseModel(table);
}

}  // namespace velkor

// Every archive of a model is compiled once in velkor_default (src/serialization/model-*.cpp).
extern template void skald::saveToText<velkor::Model>(const velkor::Model&, const std::string&);
extern template void skald::loadFromText<velkor::Model>(velkor::Model&, const std::string&);
extern template std::string skald::saveToString<velkor::Model>(const velkor::Model&);
extern template void skald::loadFromString<velkor::Model>(velkor::Model&, std::string_view);
extern template void skald::saveToXML<velkor::Model>(const velkor::Model&, const std::string&, const std::string&);
extern template void skald::loadFromXML<velkor::Model>(velkor::Model&, const std::string&, const std::string&);
extern template void skald::saveToBinary<velkor::Model>(const velkor::Model&, const std::string&);
extern template void skald::loadFromBinary<velkor::Model>(velkor::Model&, const std::string&);

VELKOR_SERIALIZATION_BINARY_BUFFERS(extern, velkor::Model);
