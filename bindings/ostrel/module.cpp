// Entry of the collision module: the NumPy bridge, then every area's registration in a fixed order.
#include <boost/python.hpp>

#include "bindings/ostrel/fwd.hpp"
#include "vexil/module.hpp"
#include "vexil/vexil.hpp"

namespace bp = boost::python;
using namespace ostrel::python;

namespace {

void initCollisionModule() {
  PyObject* warnings = PyImport_ImportModule("warnings");
  Py_XDECREF(warnings);
  PyErr_Clear();  // a missing warnings module does not stop the start-up
  vexil::enableVexil();

  exposeCollisionVersion();
  exposeCollisionMath();
  exposeCollisionGeometries();
  exposeCollisionObject();
  exposeMeshLoader();
  exposeCollisionQueries();
  exposeContactPatches();
  exposeDistanceQueries();
  exposeGJK();  // the status, the Minkowski difference, the setting enums (which the requests convert through), GJK
  exposeOcTree();
  exposeBroadPhase();
}

}  // namespace

VEXIL_PYTHON_MODULE(ostrel_pywrap, initCollisionModule)
