#pragma once
// The Delassus matrix of a list of rigid constraints, G = J M^-1 J^T, by an articulated-body recursion over
// the tree (no dense J or M is formed), and the damped inverse (G + mu I)^-1 built on the same passes.

#include "velkor/algorithm/contact-info.hpp"

namespace velkor {

/// Writes into `delassus` (constraint_total_size square, sized by the caller) the Delassus matrix of the
/// constraints in configuration q, rows in the order and frames of the constraint Jacobian (the velocity of
/// frame 2 relative to frame 1 in the reference frame, both bodies of a two-body constraint included).
/// With mu > 0 the result is G (I + mu G)^-1: a point mass mu (and rotational inertia mu I3 for a frame
/// constraint) is hung at every one-body constraint frame before the backward pass. Every entry is written.
/// Writes data.liMi, oMi, J, oYcrb (body inertias in the world), oYaba, oK, oL and the constraint datas'
/// placements and propagator lists. A joint whose articulated inertia is not positive definite raises.
template <typename Scalar, int Options, template <typename, int> class JC, typename ConfigVectorType,
          class ModelAllocator, class DataAllocator, typename MatrixType>
void computeDelassusMatrix(const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
                           const Eigen::MatrixBase<ConfigVectorType>& q,
                           const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& contact_models,
                           std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator>& contact_datas,
                           const Eigen::MatrixBase<MatrixType>& delassus, const Scalar mu = Scalar(0));

/// Writes (G + mu I)^-1, or mu (G + mu I)^-1 = I - X / mu when `scaled`, with X = G (I + G / mu)^-1 the
/// Delassus matrix damped by 1 / mu (computeDelassusMatrix). mu below 1e-12 (or NaN) raises "mu is too small."
/// before anything is written. `use_branch_algorithm` is accepted for callers that ask for it; both forms
/// run the same passes here.
template <typename Scalar, int Options, template <typename, int> class JC, typename ConfigVectorType,
          class ModelAllocator, class DataAllocator, typename MatrixType>
void computeDampedDelassusMatrixInverse(
    const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q,
    const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& contact_models,
    std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator>& contact_datas,
    const Eigen::MatrixBase<MatrixType>& damped_delassus_inverse, const Scalar mu, const bool scaled = false,
    const bool use_branch_algorithm = true);

/// Number of constraint rows of a list: 3 per point, 6 per frame constraint, 0 for any other kind.
template <typename Scalar, int Options, class ModelAllocator>
Eigen::Index constraintTotalSize(const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& cms) {
  Eigen::Index n = 0;
  for (const auto& cm : cms) n += cm.size();
  return n;
}

extern template void computeDelassusMatrix(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                           const RigidConstraintModelVector&, RigidConstraintDataVector&,
                                           const Eigen::MatrixBase<Eigen::MatrixXd>&, const double);
extern template void computeDampedDelassusMatrixInverse(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                        const RigidConstraintModelVector&, RigidConstraintDataVector&,
                                                        const Eigen::MatrixBase<Eigen::MatrixXd>&, const double,
                                                        const bool, const bool);

}  // namespace velkor

#include "velkor/algorithm/delassus.hxx"
