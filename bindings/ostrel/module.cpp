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
  // exposeContactPatches: not built yet.
  exposeDistanceQueries();
  exposeGJKEnums();  // the GJK unit's enumerations, which the request properties convert through
  // Areas that are not built yet, in their order: exposeOcTree, exposeBroadPhase.
}

}  // namespace

VEXIL_PYTHON_MODULE(ostrel_pywrap, initCollisionModule)
