// Inverse of dense double matrices.
#include "velkor/math/matrix-inverse.hpp"

namespace velkor {

template Eigen::MatrixXd inverse<Eigen::MatrixXd>(const Eigen::MatrixBase<Eigen::MatrixXd>&);

}  // namespace velkor
