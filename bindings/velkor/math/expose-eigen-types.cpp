// Rotation classes and fixed-size matrix conversions of the dynamics module.
#include "bindings/velkor/fwd.hpp"
#include "bindings/common/registered-class.hpp"
#include "vexil/angle-axis.hpp"
#include "vexil/quaternion.hpp"
#include "vexil/vexil.hpp"

namespace velkor {
namespace python {

void exposeEigenTypes() {
  // Quaternion and AngleAxis exist once per process: the collision module usually registered them first.
  if (!linkRegisteredClass<Eigen::Quaterniond>()) vexil::exposeQuaternion();
  if (!linkRegisteredClass<Eigen::AngleAxisd>()) vexil::exposeAngleAxis();

  vexil::registerMatrixConverters<Eigen::Matrix<double, 1, 1>>();
  vexil::registerMatrixConverters<Eigen::Matrix<double, 6, 6>>();
  vexil::registerMatrixConverters<Eigen::Matrix<double, 6, 1>>();
  vexil::registerMatrixConverters<Eigen::Matrix<double, 7, 1>>();
  vexil::registerMatrixConverters<Eigen::Matrix<double, 6, Eigen::Dynamic>>();
  vexil::registerMatrixConverters<Eigen::Matrix<double, 3, Eigen::Dynamic>>();
}

}  // namespace python
}  // namespace velkor
