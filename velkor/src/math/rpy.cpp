// Roll-pitch-yaw conversions and Jacobians for double scalars.
#include "velkor/math/rpy.hpp"

namespace velkor {

// Two overloads share this name, one taking three separate angles and one taking a single
// 3-vector, so each needs its own instantiation.
template Eigen::Matrix3d rpyToMatrix<double>(const double&, const double&, const double&);
template Eigen::Matrix3d rpyToMatrix<Eigen::Vector3d>(const Eigen::MatrixBase<Eigen::Vector3d>&);
template Eigen::Vector3d matrixToRpy<Eigen::Matrix3d>(const Eigen::MatrixBase<Eigen::Matrix3d>&);
template Eigen::Matrix3d rotateAboutAxis<double>(const std::string&, const double&);
template Eigen::Matrix3d computeRpyJacobian<Eigen::Vector3d>(const Eigen::MatrixBase<Eigen::Vector3d>&,
                                                              const ReferenceFrame);
template Eigen::Matrix3d computeRpyJacobianInverse<Eigen::Vector3d>(const Eigen::MatrixBase<Eigen::Vector3d>&,
                                                                     const ReferenceFrame);
// The two vector arguments have separate template parameters, and an instantiation has to name a
// type for both. Plain Eigen::Vector3d is covered here; blocks and other expressions have
// different types.
template Eigen::Matrix3d computeRpyJacobianTimeDerivative<Eigen::Vector3d, Eigen::Vector3d>(
    const Eigen::MatrixBase<Eigen::Vector3d>&, const Eigen::MatrixBase<Eigen::Vector3d>&, const ReferenceFrame);

}  // namespace velkor
