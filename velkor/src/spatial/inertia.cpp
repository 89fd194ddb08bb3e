// Spatial inertias and their pseudo-inertia and log-Cholesky forms for double scalars.
#include "velkor/spatial/spatial.hpp"

namespace velkor {
template class InertiaTpl<double, 0>;
template class PseudoInertiaTpl<double, 0>;
template class LogCholeskyParametersTpl<double, 0>;
}  // namespace velkor
