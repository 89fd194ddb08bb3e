// Kinematic derivatives for double scalars, for owned vectors and for read-only views of them.
#include "velkor/algorithm/kinematics-derivatives.hpp"

namespace velkor {
namespace internal {
// Emits the derivative code in two layers: the passes and checks of the internal namespace, then
// the entry points of impl. The internal functions appear once each, with the vector type fixed by
// DerivativeOutputs, while the entry point that takes the configuration and its rates is emitted
// for plain vectors and for views.
typedef DerivativeOutputs<double, 0> Outputs;
template void checkDerivativeWorkspace(const Model&, const Data&);
template void calcJointsFirstOrder(const Model&, Data&, const Outputs::ConstVector&, const Outputs::ConstVector&);
// The last vector comes by pointer, unlike the two before it, so a caller hands over the address
// of a ConstVector that must live through the call.
template void kinematicDerivativePass(const Model&, Data&, const Outputs::ConstVector&, const Outputs::ConstVector*,
                                      bool, bool);
template void frameMotionDerivatives(const Model&, const Data&, JointIndex, const SE3&, ReferenceFrame,
                                     Outputs::Matrix6x*, Outputs::Matrix6x*, Outputs::Matrix6x*, Outputs::Matrix6x*,
                                     Outputs::Matrix6x*);
template void checkJointIndex(const Model&, JointIndex);
}  // namespace internal
namespace impl {
// The alias in internal is not visible in this namespace, so it is declared again; both name the
// same type.
typedef internal::DerivativeOutputs<double, 0> Outputs;
template void computeForwardKinematicsDerivatives(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                  const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                  const Eigen::MatrixBase<Eigen::VectorXd>&);
// The three vectors are views together. A call that mixes a VectorXd with a Ref matches neither
// this instance nor the one above.
template void computeForwardKinematicsDerivatives(const Model&, Data&,
                                                  const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&,
                                                  const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&,
                                                  const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&);
// The matrices are passed by value to a void function, so a result can reach the caller only
// through a type that refers to the caller's storage; an owning matrix type would be filled and
// dropped. Data is const, so the derivative pass has to run before these getters.
template void getJointVelocityDerivatives(const Model&, const Data&, JointIndex, ReferenceFrame, Outputs::Matrix6x,
                                          Outputs::Matrix6x);
template void getJointAccelerationDerivatives(const Model&, const Data&, JointIndex, ReferenceFrame,
                                              Outputs::Matrix6x, Outputs::Matrix6x, Outputs::Matrix6x,
                                              Outputs::Matrix6x);
template void getPointVelocityDerivatives(const Model&, const Data&, JointIndex, const SE3&, ReferenceFrame,
                                          Outputs::Matrix3x, Outputs::Matrix3x);
template void getPointClassicAccelerationDerivatives(const Model&, const Data&, JointIndex, const SE3&,
                                                     ReferenceFrame, Outputs::Matrix3x, Outputs::Matrix3x,
                                                     Outputs::Matrix3x, Outputs::Matrix3x);
}  // namespace impl
// The type is written in full because neither Outputs alias reaches this namespace. Data is not
// const, so this cannot be called on a const Data as the getters above can.
template void getCenterOfMassVelocityDerivatives(const Model&, Data&, internal::DerivativeOutputs<double, 0>::Matrix3x);
}  // namespace velkor
