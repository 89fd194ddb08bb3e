#pragma once
// Frames in archives (class version 1): "name", "parent" (the parent joint), "parentFrame", "placement" (an SE3
// object), "type" (the kind as an int) and, from version 1 on, "inertia" (an Inertia object). A frame stored
// with version 0 keeps the inertia it had. A kind that is not one of the frame kinds is refused.

#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/version.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "skald/archive-traits.hpp"
#include "skald/class-version.hpp"
#include "skald/string.hpp"
#include "skald/vector.hpp"
#include "velkor/multibody/frame.hpp"
#include "velkor/serialization/inertia.hpp"
#include "velkor/serialization/se3.hpp"

namespace velkor {
namespace serialization {

/// The version written for frames: 1 adds the inertia.
constexpr unsigned int kFrameClassVersion = 1;

/// True for the value of a frame kind, and for 0 (a default frame has no kind).
inline bool isFrameTypeValue(int value) {
  return value == 0 || value == OP_FRAME || value == JOINT || value == FIXED_JOINT || value == BODY ||
         value == SENSOR;
}

}  // namespace serialization
}  // namespace velkor

namespace skald {
/// A stored frame, without the inertia of version 1: the name's length, the two parent indexes, the
/// placement and the kind.
template <typename S, int O>
struct ArchivedSize<velkor::FrameTpl<S, O>> {
  static constexpr std::uint64_t bytes = 8 + 2 * sizeof(velkor::JointIndex) + 12 * sizeof(S) + sizeof(int), tokens = 16;
};
}  // namespace skald

namespace boost {
namespace serialization {

template <class Archive, typename S, int O>
void serialize(Archive& ar, velkor::FrameTpl<S, O>& frame, const unsigned int version) {
  skald::checkClassVersion<Archive>(version, "velkor::FrameTpl", velkor::serialization::kFrameClassVersion);
  skald::serializeString(ar, "name", frame.name);
  ar& make_nvp("parent", frame.parentJoint);
  ar& make_nvp("parentFrame", frame.parentFrame);
  ar& make_nvp("placement", frame.placement);
  int type = static_cast<int>(frame.type);
  ar& make_nvp("type", type);
  if (Archive::is_loading::value) {
    if (!velkor::serialization::isFrameTypeValue(type))
      throw std::invalid_argument("The archive holds a frame of unknown type " + std::to_string(type));
    frame.type = velkor::FrameType(type);
  }
  if (version >= 1) ar& make_nvp("inertia", frame.inertia);
}

template <typename S, int O>
struct version<velkor::FrameTpl<S, O>> {
  typedef mpl::integral_c_tag tag;
  typedef mpl::int_<velkor::serialization::kFrameClassVersion> type;
  BOOST_STATIC_CONSTANT(int, value = version::type::value);
};

}  // namespace serialization
}  // namespace boost

namespace velkor {
namespace serialization {
typedef std::vector<Frame, Eigen::aligned_allocator<Frame>> StdVecFrame;
}  // namespace serialization
}  // namespace velkor

// The buffers of the vector of frames, compiled once in velkor_default (src/serialization).
#include "velkor/serialization/standard-containers.hpp"
VELKOR_SERIALIZATION_BINARY_BUFFERS(extern, velkor::serialization::StdVecFrame);
