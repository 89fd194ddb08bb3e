// The dense types whose NumPy conversions the bridge itself provides.
#include "vexil/vexil.hpp"

namespace vexil {

void registerDenseConverters() {
  registerMatrixConverters<Eigen::MatrixXd>();
  registerMatrixConverters<Eigen::VectorXd>();
  registerMatrixConverters<VectorXb>();
  registerMatrixConverters<Eigen::Vector3d>();
  registerMatrixConverters<Eigen::Vector4d>();
  registerMatrixConverters<Eigen::Matrix3d>();
  registerMatrixConverters<Eigen::Matrix4d>();                  // homogeneous transforms
  registerMatrixConverters<Eigen::Matrix<double, 3, 2>>();      // pairs of 3-vectors
  registerMatrixConverters<Eigen::Matrix<double, 10, 1>>();     // inertial parameters
  registerMatrixConverters<MatrixXld>();
  registerMatrixConverters<MatrixX3d>();
  registerMatrixConverters<MatrixX3l>();
}

}  // namespace vexil
