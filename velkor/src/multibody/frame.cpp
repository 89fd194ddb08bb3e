// Frames of the kinematic model for double scalars.
#include "velkor/multibody/frame.hpp"

namespace velkor {
template struct ModelItemTpl<double, 0>;
template struct FrameTpl<double, 0>;
}  // namespace velkor
