// Symmetric 3x3 matrices for double scalars.
#include "velkor/spatial/symmetric3.hpp"

namespace velkor {
template class Symmetric3Tpl<double, 0>;
}  // namespace velkor
