#pragma once
// Sparse factorisation of the joint-space inertia M = U D U^T (U unit upper triangular, D diagonal), which
// keeps the zero pattern of the kinematic tree: U(i, k) is non-zero only when row i belongs to a joint on the
// path from the root to the joint of row k. Solves with M and forms M^-1 from it.

#include "velkor/multibody/data.hpp"
#include "velkor/multibody/model.hpp"

namespace velkor {
namespace cholesky {

/// Factorises the upper triangle of data.M into data.U, data.D and data.Dinv = 1 / D; returns data.U.
/// Throws std::invalid_argument for a model with mimic joints (their couplings break the tree pattern) and
/// for a pivot that is not positive and finite (M not positive definite); in that case data.U, data.D and
/// data.Dinv are left as a fresh Data has them (identity and zeros), so that no later solve uses them.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::MatrixXs& decompose(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data);

/// v <- U v, U^T v, U^-1 v and U^-T v, in place; v must have nv entries. Returned for chaining.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename VectorLike>
VectorLike& Uv(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
               const DataTpl<Scalar, Options, JointCollectionTpl>& data, const Eigen::MatrixBase<VectorLike>& v);
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename VectorLike>
VectorLike& Utv(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                const DataTpl<Scalar, Options, JointCollectionTpl>& data, const Eigen::MatrixBase<VectorLike>& v);
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename VectorLike>
VectorLike& Uiv(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                const DataTpl<Scalar, Options, JointCollectionTpl>& data, const Eigen::MatrixBase<VectorLike>& v);
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename VectorLike>
VectorLike& Utiv(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                 const DataTpl<Scalar, Options, JointCollectionTpl>& data, const Eigen::MatrixBase<VectorLike>& v);

/// y <- M^-1 y in place, from the factorisation left by decompose. Throws std::runtime_error when data
/// holds no factorisation (decompose never ran on it, or failed), std::invalid_argument when y is not of
/// size nv.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename VectorLike>
VectorLike& solve(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                  const DataTpl<Scalar, Options, JointCollectionTpl>& data, const Eigen::MatrixBase<VectorLike>& y);

/// Rows 0 ... col of column col of M^-1 into x[0 ... col] (the rows below hold partial sums).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename VectorLike>
void computeMinvColumn(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                       const DataTpl<Scalar, Options, JointCollectionTpl>& data, int col,
                       const Eigen::MatrixBase<VectorLike>& x);

/// The whole of M^-1 into Minv (nv x nv, any storage order), exactly symmetric; returns Minv.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename MatrixLike>
MatrixLike& computeMinv(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                        const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                        const Eigen::MatrixBase<MatrixLike>& Minv);
/// The same into data.Minv.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::RowMatrixXs& computeMinv(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data);

}  // namespace cholesky
}  // namespace velkor

#include "velkor/algorithm/cholesky.hxx"

namespace velkor {
namespace cholesky {
extern template const Eigen::MatrixXd& decompose(const Model&, Data&);
extern template Eigen::VectorXd& Uv(const Model&, const Data&, const Eigen::MatrixBase<Eigen::VectorXd>&);
extern template Eigen::VectorXd& Utv(const Model&, const Data&, const Eigen::MatrixBase<Eigen::VectorXd>&);
extern template Eigen::VectorXd& Uiv(const Model&, const Data&, const Eigen::MatrixBase<Eigen::VectorXd>&);
extern template Eigen::VectorXd& Utiv(const Model&, const Data&, const Eigen::MatrixBase<Eigen::VectorXd>&);
extern template Eigen::VectorXd& solve(const Model&, const Data&, const Eigen::MatrixBase<Eigen::VectorXd>&);
extern template void computeMinvColumn(const Model&, const Data&, int, const Eigen::MatrixBase<Eigen::VectorXd>&);
extern template Data::RowMatrixXs& computeMinv(const Model&, const Data&, const Eigen::MatrixBase<Data::RowMatrixXs>&);
extern template Eigen::MatrixXd& computeMinv(const Model&, const Data&, const Eigen::MatrixBase<Eigen::MatrixXd>&);
extern template const Data::RowMatrixXs& computeMinv(const Model&, Data&);
}  // namespace cholesky
}  // namespace velkor
