#pragma once
// Text form of a frame: its name and parents on one line, then its placement and its inertia.

#include <ostream>

#include "velkor/multibody/frame.hpp"

namespace velkor {

template <typename Scalar, int Options>
std::ostream& printFrame(std::ostream& os, const FrameTpl<Scalar, Options>& frame) {
  os << "Frame name: " << frame.name << " paired to (parent joint/ parent frame)"
     << "(" << frame.parentJoint << "/" << frame.parentFrame << ")" << std::endl;
  os << "with relative placement wrt parent joint:\n" << frame.placement;
  os << "containing inertia:\n" << frame.inertia << std::endl;
  return os;
}

}  // namespace velkor
