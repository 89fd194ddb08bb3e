// The factorisation of the joint-space inertia and its solves, for double scalars.
#include "velkor/algorithm/cholesky.hpp"

namespace velkor {
namespace cholesky {
// Takes Data by non-const reference, since the factor is stored there. The products and solves
// below take a const Data and only read that factor, so it has to be computed before any of them.
template const Eigen::MatrixXd& decompose(const Model&, Data&);
// The result comes back as a mutable reference of the argument's own vector type, although the
// argument is a const MatrixBase, which is Eigen's idiom for writable arguments.
template Eigen::VectorXd& Uv(const Model&, const Data&, const Eigen::MatrixBase<Eigen::VectorXd>&);
template Eigen::VectorXd& Utv(const Model&, const Data&, const Eigen::MatrixBase<Eigen::VectorXd>&);
template Eigen::VectorXd& Uiv(const Model&, const Data&, const Eigen::MatrixBase<Eigen::VectorXd>&);
template Eigen::VectorXd& Utiv(const Model&, const Data&, const Eigen::MatrixBase<Eigen::VectorXd>&);
template Eigen::VectorXd& solve(const Model&, const Data&, const Eigen::MatrixBase<Eigen::VectorXd>&);
template void computeMinvColumn(const Model&, const Data&, int, const Eigen::MatrixBase<Eigen::VectorXd>&);
template Data::RowMatrixXs& computeMinv(const Model&, const Data&, const Eigen::MatrixBase<Data::RowMatrixXs>&);
template Eigen::MatrixXd& computeMinv(const Model&, const Data&, const Eigen::MatrixBase<Eigen::MatrixXd>&);
template const Data::RowMatrixXs& computeMinv(const Model&, Data&);
}  // namespace cholesky
}  // namespace velkor
