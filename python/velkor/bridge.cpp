// The NumPy bridge's shared-memory switch, for the velkor package.
#include <boost/python.hpp>

#include "vexil/numpy.hpp"

BOOST_PYTHON_MODULE(_bridge) {
  namespace bp = boost::python;
  // NumpyType::sharedMemory is overloaded as getter and setter, and a bare address would be
  // ambiguous, so each cast picks one by its signature.
  bp::def("sharedMemory", static_cast<bool (*)()>(&vexil::NumpyType::sharedMemory),
          "Whether arrays returned by reference are views of native memory.");
  bp::def("setSharedMemory", static_cast<void (*)(bool)>(&vexil::NumpyType::sharedMemory), (bp::arg("value")),
          "Sets whether arrays returned by reference are views of native memory (True) or copies (False).");
}
