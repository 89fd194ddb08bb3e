// Math types of the collision module and their NumPy conversions.
#include "bindings/ostrel/fwd.hpp"
#include "vexil/angle-axis.hpp"
#include "vexil/quaternion.hpp"
#include "vexil/vexil.hpp"

namespace ostrel {
namespace python {

void enableMatrix3Converters() { vexil::registerMatrixConverters<Eigen::Matrix3d>(); }
void enableVector3Converters() { vexil::registerMatrixConverters<Eigen::Vector3d>(); }

void exposeCollisionMath() {
  vexil::enableVexil();
  if (!vexil::linkRegisteredQuaternion()) vexil::exposeQuaternion();
  if (!vexil::linkRegisteredAngleAxis()) vexil::exposeAngleAxis();
  enableMatrix3Converters();
  enableVector3Converters();
  exposeTransform();
  exposeTriangle();
  exposeStdVectors();
}

}  // namespace python
}  // namespace ostrel
