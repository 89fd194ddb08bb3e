#pragma once
// Constraint Jacobians from the joint placements and joint Jacobians already in data (data.oMi, data.J): the
// rows map the joint velocity to the velocity of frame 1 relative to frame 2 in the constraint's frame.

#include "velkor/algorithm/contact-info.hpp"

namespace velkor {

/// Places the constraint frames (oMc1, oMc2, c1Mc2 of cdata) and writes the constraint's size() x nv rows
/// into J; columns outside the constraint's chains are left as they are. The constraint model is checked
/// against the model first.
template <typename Scalar, int Options, template <typename, int> class JC, typename MatrixType>
void getConstraintJacobian(const ModelTpl<Scalar, Options, JC>& model, const DataTpl<Scalar, Options, JC>& data,
                           const RigidConstraintModelTpl<Scalar, Options>& cmodel,
                           RigidConstraintDataTpl<Scalar, Options>& cdata, const Eigen::MatrixBase<MatrixType>& J_) {
  MatrixType& J = const_cast<MatrixType&>(J_.derived());
  VELKOR_CHECK_ARGUMENT_SIZE(J.rows(), cmodel.size(), "J_.rows() is different from constraint_model.size()");
  VELKOR_CHECK_ARGUMENT_SIZE(J.cols(), model.nv, "J_.cols() is different from model.nv");
  cmodel.checkAgainst(model);
  if (!model.check(data)) throw std::invalid_argument("data was not built for this model.");
  cmodel.updatePlacements(model, data, cdata);
  cmodel.jacobian(model, data, cdata, J);
}

/// The rows of every constraint, stacked in the order of the vector, into J (sum of the sizes x nv).
template <typename Scalar, int Options, template <typename, int> class JC, class ModelAllocator, class DataAllocator,
          typename MatrixType>
void getConstraintsJacobian(const ModelTpl<Scalar, Options, JC>& model, const DataTpl<Scalar, Options, JC>& data,
                            const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& cmodels,
                            std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator>& cdatas,
                            const Eigen::MatrixBase<MatrixType>& J_) {
  MatrixType& J = const_cast<MatrixType&>(J_.derived());
  Eigen::Index total = 0;
  for (const auto& cm : cmodels) total += cm.size();
  VELKOR_CHECK_ARGUMENT_SIZE(J.rows(), total, "J_.rows() is different from constraint_size");
  VELKOR_CHECK_ARGUMENT_SIZE(J.cols(), model.nv, "J_.cols() is different from model.nv");
  checkConstraints(model, cmodels, cdatas);
  if (!model.check(data)) throw std::invalid_argument("data was not built for this model.");
  Eigen::Index row = 0;
  for (std::size_t i = 0; i < cmodels.size(); ++i) {
    const int s = cmodels[i].size();
    cmodels[i].updatePlacements(model, data, cdatas[i]);
    auto block = J.middleRows(row, s);
    cmodels[i].jacobian(model, data, cdatas[i], block);
    row += s;
  }
}

}  // namespace velkor
