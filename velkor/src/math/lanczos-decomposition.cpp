// Lanczos decomposition of dense double matrices.
#include "velkor/math/lanczos-decomposition.hpp"

namespace velkor {

template struct LanczosDecompositionTpl<Eigen::MatrixXd>;

}  // namespace velkor
