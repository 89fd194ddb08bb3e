// Symmetric tridiagonal matrices of doubles.
#include "velkor/math/tridiagonal-matrix.hpp"

namespace velkor {

template struct TridiagonalSymmetricMatrixTpl<double, 0>;
// Member templates are not covered by the instantiation of the struct above, so setDiagonal and
// the two apply functions are listed one by one, each with the argument types it is compiled for.
template void TridiagonalSymmetricMatrixTpl<double, 0>::setDiagonal<Eigen::VectorXd>(
    const Eigen::MatrixBase<Eigen::VectorXd>&);
template void TridiagonalSymmetricMatrixTpl<double, 0>::applyOnTheRight<Eigen::MatrixXd, Eigen::MatrixXd>(
    const Eigen::MatrixBase<Eigen::MatrixXd>&, const Eigen::MatrixBase<Eigen::MatrixXd>&) const;
template void TridiagonalSymmetricMatrixTpl<double, 0>::applyOnTheLeft<Eigen::MatrixXd, Eigen::MatrixXd>(
    const Eigen::MatrixBase<Eigen::MatrixXd>&, const Eigen::MatrixBase<Eigen::MatrixXd>&) const;

}  // namespace velkor
