// Rigid transforms for double scalars.
#include "velkor/spatial/spatial.hpp"

namespace velkor {
template class SE3Tpl<double, 0>;
}  // namespace velkor
