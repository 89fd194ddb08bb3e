// Fixed-size matrix conversions of the dynamics module.
#include "bindings/velkor/fwd.hpp"
#include "vexil/vexil.hpp"

namespace velkor {
namespace python {

void exposeEigenTypes() {
  vexil::registerMatrixConverters<Eigen::Matrix<double, 1, 1>>();
  vexil::registerMatrixConverters<Eigen::Matrix<double, 6, 6>>();
  vexil::registerMatrixConverters<Eigen::Matrix<double, 6, 1>>();
  vexil::registerMatrixConverters<Eigen::Matrix<double, 7, 1>>();
  vexil::registerMatrixConverters<Eigen::Matrix<double, 6, Eigen::Dynamic>>();
  vexil::registerMatrixConverters<Eigen::Matrix<double, 3, Eigen::Dynamic>>();
}

}  // namespace python
}  // namespace velkor
