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
/// Writes data.liMi, oMi, J, oYcrb (world body inertias), oYaba, oK, oL, SDinv, UDinv (one-velocity joints'),
/// work lists, and the constraint datas' placements and lists. A non positive definite joint inertia raises.
template <typename Scalar, int Options, template <typename, int> class JC, typename ConfigVectorType,
          class ModelAllocator, class DataAllocator, typename MatrixType>
void computeDelassusMatrix(const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
                           const Eigen::MatrixBase<ConfigVectorType>& q,
                           const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& contact_models,
                           std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator>& contact_datas,
                           const Eigen::MatrixBase<MatrixType>& delassus, const Scalar mu = Scalar(0));

/// Writes (G + mu I)^-1, or mu (G + mu I)^-1 = I - X / mu when `scaled`, with X = G (I + G / mu)^-1 the
/// Delassus matrix damped by 1 / mu. mu below 1e-12 (or NaN) raises "mu is too small." before anything is
/// written. With `use_branch_algorithm`, X comes from computeBranchDelassusMatrix when every constraint with
/// rows holds a single body (joint2_id 0); a list with a two-body constraint, or the flag off, goes through
/// computeDelassusMatrix. Either way every entry of the result is written (the branch algorithm's upper
/// triangle is mirrored).
template <typename Scalar, int Options, template <typename, int> class JC, typename ConfigVectorType,
          class ModelAllocator, class DataAllocator, typename MatrixType>
void computeDampedDelassusMatrixInverse(
    const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q,
    const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& contact_models,
    std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator>& contact_datas,
    const Eigen::MatrixBase<MatrixType>& damped_delassus_inverse, const Scalar mu, const bool scaled = false,
    const bool use_branch_algorithm = true);

/// X(m) = J (M + m J^T J)^-1 J^T for constraints that each hold one body (joint2_id 0), m >= 0 the mass of
/// the constraint inertia hung at every constraint frame: the Delassus matrix damped by m. Instead of walking
/// each constraint's path to the root it gathers the inverse inertia once per branch of the tree that the
/// constraints share (see the branch members of Data, filled here by updateDelassusBranches) and assembles
/// each block from a short chain of 6 x 6 maps per constraint, kept in the constraint data's
/// extended_motion_propagators_joint1. Writes the diagonal blocks and those above them; the blocks below
/// are left as they were. Checks and refusals are those of computeDelassusMatrix, made before anything is
/// written; a constraint between two bodies raises.
template <typename Scalar, int Options, template <typename, int> class JC, typename ConfigVectorType,
          class ModelAllocator, class DataAllocator, typename MatrixType>
void computeBranchDelassusMatrix(const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
                                 const Eigen::MatrixBase<ConfigVectorType>& q,
                                 const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& contact_models,
                                 std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator>& contact_datas,
                                 const Eigen::MatrixBase<MatrixType>& delassus, const Scalar m);

/// Fills the branch members of `data` (branch_head, branch_parent, branch_heads, dependent_constraint_rows,
/// dependent_constraints, attached_constraints) for the constraints with rows of a list of one-body
/// constraints, and sizes the three branch matrices. Every constraint's joint is a head, and so is every
/// joint where the paths of constraints meet, and the universe; heads are listed parents first.
/// The joint indexes must be valid for `model` (computeBranchDelassusMatrix checks them first).
template <typename Scalar, int Options, template <typename, int> class JC, class ModelAllocator>
void updateDelassusBranches(const ModelTpl<Scalar, Options, JC>& model,
                            const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& contact_models,
                            DataTpl<Scalar, Options, JC>& data);

/// The 6 x nv block of a joint's columns (idx_v to idx_v + nv - 1) of a 6-row matrix, as a view.
template <typename JointModel, typename Matrix6xLike>
auto jointColumnBlock(const JointModel& jmodel, Eigen::MatrixBase<Matrix6xLike>& matrix) {
  return matrix.derived().middleCols(jmodel.idx_v(), jmodel.nv());
}
template <typename JointModel, typename Matrix6xLike>
auto jointColumnBlock(const JointModel& jmodel, const Eigen::MatrixBase<Matrix6xLike>& matrix) {
  return matrix.derived().middleCols(jmodel.idx_v(), jmodel.nv());
}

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
extern template void computeBranchDelassusMatrix(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                 const RigidConstraintModelVector&, RigidConstraintDataVector&,
                                                 const Eigen::MatrixBase<Eigen::MatrixXd>&, const double);
extern template void updateDelassusBranches(const Model&, const RigidConstraintModelVector&, Data&);
extern template void computeDampedDelassusMatrixInverse(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                        const RigidConstraintModelVector&, RigidConstraintDataVector&,
                                                        const Eigen::MatrixBase<Eigen::MatrixXd>&, const double,
                                                        const bool, const bool);

}  // namespace velkor

#include "velkor/algorithm/delassus.hxx"
