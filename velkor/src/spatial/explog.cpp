// Exponential and logarithm maps for double scalars, on plain vectors and matrices.
#include "velkor/spatial/explog.hpp"

namespace velkor {

// The argument is the plain vector type: a call on a block or a sum deduces another type and does
// not use this instantiation.
template Eigen::Matrix3d exp3<Eigen::Vector3d>(const Eigen::MatrixBase<Eigen::Vector3d>&);
template Eigen::Quaterniond exp3_quat<Eigen::Vector3d>(const Eigen::MatrixBase<Eigen::Vector3d>&);
template Eigen::Matrix3d Jexp3<Eigen::Vector3d>(const Eigen::MatrixBase<Eigen::Vector3d>&);
// The non-const double& binds only to a double variable of the caller, not to a temporary or a
// float.
template Eigen::Vector3d log3<Eigen::Matrix3d>(const Eigen::MatrixBase<Eigen::Matrix3d>&, double&);
template Eigen::Vector3d log3<Eigen::Quaterniond>(const Eigen::QuaternionBase<Eigen::Quaterniond>&, double&);
template Eigen::Matrix3d Jlog3<double, Eigen::Vector3d>(const double&, const Eigen::MatrixBase<Eigen::Vector3d>&);
template Eigen::Matrix3d Hlog3<Eigen::Matrix3d, Eigen::Vector3d>(const Eigen::MatrixBase<Eigen::Matrix3d>&,
                                                                 const Eigen::MatrixBase<Eigen::Vector3d>&);
// The parameter type selects the overload: MotionDense here, a bare 6-vector on the next line.
template SE3 exp6<Motion>(const MotionDense<Motion>&);
template SE3 exp6<Eigen::Matrix<double, 6, 1>>(const Eigen::MatrixBase<Eigen::Matrix<double, 6, 1>>&);
// A quaternion takes four numbers where a rotation vector takes three, so 6 numbers in give 7 out.
template Eigen::Matrix<double, 7, 1> exp6_quat<Eigen::Matrix<double, 6, 1>>(
    const Eigen::MatrixBase<Eigen::Matrix<double, 6, 1>>&);
template Motion log6<double, 0>(const SE3&);
template Motion log6<Eigen::Matrix4d>(const Eigen::MatrixBase<Eigen::Matrix4d>&);
template Motion log6_quat<Eigen::Matrix<double, 7, 1>>(const Eigen::MatrixBase<Eigen::Matrix<double, 7, 1>>&);
template Eigen::Matrix<double, 6, 6> Jexp6<Motion>(const MotionDense<Motion>&);
template Eigen::Matrix<double, 6, 6> Jexp6<Eigen::Matrix<double, 6, 1>>(
    const Eigen::MatrixBase<Eigen::Matrix<double, 6, 1>>&);
template Eigen::Matrix<double, 6, 6> Jlog6<double, 0>(const SE3&);

}  // namespace velkor
