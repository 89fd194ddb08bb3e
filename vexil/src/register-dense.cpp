// The dense types whose NumPy conversions the bridge itself provides, and the element copies between arrays
// and the bridge's scalar types, compiled here once for every user.
#include "vexil/input-array.hpp"
#include "vexil/vexil.hpp"

namespace vexil {

VEXIL_ELEMENT_COPIES(, double)
VEXIL_ELEMENT_COPIES(, long double)
VEXIL_ELEMENT_COPIES(, bool)
VEXIL_ELEMENT_COPIES(, int)
VEXIL_ELEMENT_COPIES(, long)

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
  registerInputArray<Eigen::VectorXd>();
}

}  // namespace vexil
