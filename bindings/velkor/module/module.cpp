// Entry of the dynamics module: constants, the NumPy bridge, shared converters and enums, then every
// area's registration in a fixed order (later registrations rely on what earlier ones registered).
#include <boost/python.hpp>

#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/algorithm/extra.hpp"
#include "bindings/velkor/collision/collision.hpp"
#include "bindings/velkor/fwd.hpp"
#include "velkor/version.hpp"
#include "vexil/module.hpp"
#include "vexil/vexil.hpp"

namespace bp = boost::python;
using namespace velkor::python;

namespace {

void setAxis(const char* name, const Eigen::Vector3d& axis) {
  npy_intp shape[1] = {3};
  PyArrayObject* array = vexil::call_PyArray_SimpleNew(1, shape, NPY_DOUBLE);
  if (!array) bp::throw_error_already_set();
  bp::object wrapped = vexil::NumpyType::make(array);
  vexil::copyMatrixToNumpy<Eigen::Vector3d>(axis, array);
  bp::scope().attr(name) = wrapped;
}

void initModule() {
  bp::docstring_options options(true, true, false);

  bp::scope().attr("__version__") = velkor::printVersion(".");
  bp::scope().attr("__raw_version__") = "3.8.0";
  vexil::enableVexil();
  bp::import("warnings");
  bp::import("dornquib");

  exposeEigenTypes();
  exposeOptionalConverters();
  exposeStringListConverter();

  bp::scope().attr("ScalarType") = bp::object(bp::handle<>(bp::borrowed(reinterpret_cast<PyObject*>(&PyFloat_Type))));
  setAxis("XAxis", Eigen::Vector3d::UnitX());
  setAxis("YAxis", Eigen::Vector3d::UnitY());
  setAxis("ZAxis", Eigen::Vector3d::UnitZ());
  exposeEnums();

  // Registration of every area, in this order. Areas that are not built yet are absent from the list:
  exposeSE3();
  exposeForce();
  exposeMotion();
  exposeInertia();
  exposeSymmetric3();
  exposeJoints();
  exposeExpLog();
  exposeRpy();
  exposeLinalg();
  exposeTridiagonalSymmetricMatrix();
  exposeLanczosDecomposition();
  exposeSkew();
  exposeLieGroups();
  exposeFrame();
  exposeModel();  // registers the standard containers first, then Model
  exposeData();  // Data, then the vector classes of its members
  exposeSampleModels();
  exposeGeometry();
  exposeParsers();
  exposeAlgorithms();
  exposeReachableWorkspace();
  exposeSerializationBuffers();
  exposeCollisionTypeBuffers();
  exposeCollisionFunctors();
  exposeVersion();
  exposeDependencyFlags();
  exposeConversions();
  exposeStdVecVectorXb("StdVec_VectorXb", "");
  exposeStdVecMatrixXs("StdVec_MatrixXs", "");
  exposeFastPaths();
}

}  // namespace

VEXIL_PYTHON_MODULE(velkor_pywrap_default, initModule)
