// Power iteration for dense double vectors and matrices.
#include "velkor/math/power-iteration.hpp"

namespace velkor {

// Instantiating the class template does not instantiate its member templates, which is why run has
// an entry of its own below, with Eigen::MatrixXd as the matrix type.
template struct PowerIterationAlgoTpl<Eigen::VectorXd>;
template void PowerIterationAlgoTpl<Eigen::VectorXd>::run<Eigen::MatrixXd>(const Eigen::MatrixXd&);
template void runPowerIterationMatrix<Eigen::VectorXd, Eigen::MatrixXd>(PowerIterationAlgoTpl<Eigen::VectorXd>&,
                                                                         const Eigen::MatrixBase<Eigen::MatrixXd>&);
// Only plain Eigen::MatrixXd arguments match this instantiation.
template Eigen::VectorXd computeLargestEigenvector<Eigen::MatrixXd>(const Eigen::MatrixBase<Eigen::MatrixXd>&,
                                                                     const int, const double);

}  // namespace velkor
