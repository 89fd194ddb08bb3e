// Regressors of the inertial parameters for double scalars, for owned vectors and for read-only views of them.
#include "velkor/algorithm/regressor.hpp"

namespace velkor {
// Emits the regressors for two kinds of input vector, VectorXd and the read-only view named here.
// Most return a const reference instead of a new matrix, so a caller who needs the values after
// another call on the same Data should copy them first.
typedef Eigen::Ref<const Eigen::VectorXd> ConstRef;
template const Eigen::Matrix3Xd& computeStaticRegressor(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&);
template const Eigen::Matrix3Xd& computeStaticRegressor(const Model&, Data&, const Eigen::MatrixBase<ConstRef>&);
// Works on two motions alone, without a model or Data. The parameters are MotionDense<Motion>, the
// base type, so the template is chosen by the derived motion type. The 6 x 10 result has its size
// fixed at compile time and is returned by value.
template Eigen::Matrix<double, 6, 10> bodyRegressor(const MotionDense<Motion>&, const MotionDense<Motion>&);
// No configuration, velocity or acceleration is passed to this and the frame version below, so the
// motion they use must already be in data from an earlier call.
template const Data::BodyRegressorType& jointBodyRegressor(const Model&, Data&, JointIndex);
template const Data::BodyRegressorType& frameBodyRegressor(const Model&, Data&, FrameIndex);
// The three vectors must be of one kind: this instance takes plain vectors, the next one views.
template const Eigen::MatrixXd& computeJointTorqueRegressor(const Model&, Data&,
                                                            const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                            const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                            const Eigen::MatrixBase<Eigen::VectorXd>&);
template const Eigen::MatrixXd& computeJointTorqueRegressor(const Model&, Data&, const Eigen::MatrixBase<ConstRef>&,
                                                            const Eigen::MatrixBase<ConstRef>&,
                                                            const Eigen::MatrixBase<ConstRef>&);
// The energy regressors return a row vector type, not a matrix; this one takes two vectors, the
// potential energy one a single vector.
template const Data::RowVectorXs& computeKineticEnergyRegressor(const Model&, Data&,
                                                               const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                               const Eigen::MatrixBase<Eigen::VectorXd>&);
template const Data::RowVectorXs& computeKineticEnergyRegressor(const Model&, Data&,
                                                               const Eigen::MatrixBase<ConstRef>&,
                                                               const Eigen::MatrixBase<ConstRef>&);
template const Data::RowVectorXs& computePotentialEnergyRegressor(const Model&, Data&,
                                                                 const Eigen::MatrixBase<Eigen::VectorXd>&);
template const Data::RowVectorXs& computePotentialEnergyRegressor(const Model&, Data&,
                                                                 const Eigen::MatrixBase<ConstRef>&);
}  // namespace velkor
