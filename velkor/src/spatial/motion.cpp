// Spatial motions and forces for double scalars.
#include "velkor/spatial/spatial.hpp"

namespace velkor {
template class MotionTpl<double, 0>;
template class ForceTpl<double, 0>;
}  // namespace velkor
