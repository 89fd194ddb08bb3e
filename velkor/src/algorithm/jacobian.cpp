// Joint Jacobians for double scalars, for whole vectors and matrices and for views of them.
#include "velkor/algorithm/jacobian.hpp"

namespace velkor {

// Emits the joint Jacobian templates for two families of arguments, plain Eigen objects and
// Eigen::Ref views. MatrixBase<Derived> makes each of them a different parameter type, so both
// need their own instances; the four aliases spell those types for the list below.
typedef Eigen::MatrixBase<Eigen::VectorXd> VectorIn;
typedef Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>> ViewIn;
typedef Eigen::MatrixBase<Data::Matrix6x> MatrixOut;
typedef Eigen::MatrixBase<Eigen::Ref<Data::Matrix6x>> ViewOut;

// No configuration vector is passed, so there is no view variant: the inputs are the model and
// what data already holds.
template const Data::Matrix6x& computeJointJacobians(const Model&, Data&);
template const Data::Matrix6x& impl::computeJointJacobians(const Model&, Data&, const VectorIn&);
template const Data::Matrix6x& impl::computeJointJacobians(const Model&, Data&, const ViewIn&);
// Data is const in the getters, so they cannot run the Jacobian pass themselves; an earlier
// compute call must have filled data.
template void impl::getJointJacobian(const Model&, const Data&, const JointIndex, const ReferenceFrame,
                                     const MatrixOut&);
template void impl::getJointJacobian(const Model&, const Data&, const JointIndex, const ReferenceFrame,
                                     const ViewOut&);
// Vector and output kinds go in pairs, plain with plain and view with view. A VectorXd passed with
// a Ref output is a third combination that this list does not emit.
template void impl::computeJointJacobian(const Model&, Data&, const VectorIn&, const JointIndex, const MatrixOut&);
template void impl::computeJointJacobian(const Model&, Data&, const ViewIn&, const JointIndex, const ViewOut&);
template const Data::Matrix6x& impl::computeJointJacobiansTimeVariation(const Model&, Data&, const VectorIn&,
                                                                        const VectorIn&);
template const Data::Matrix6x& impl::computeJointJacobiansTimeVariation(const Model&, Data&, const ViewIn&,
                                                                        const ViewIn&);
template void impl::getJointJacobianTimeVariation(const Model&, const Data&, const JointIndex, const ReferenceFrame,
                                                  const MatrixOut&);
template void impl::getJointJacobianTimeVariation(const Model&, const Data&, const JointIndex, const ReferenceFrame,
                                                  const ViewOut&);

}  // namespace velkor
