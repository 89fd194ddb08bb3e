/*
 * Finds or creates submodules under Boost.Python's current scope, whose name prefixes theirs.
 */
#include "bindings/velkor/utils/submodule.hpp"

namespace velkor {
namespace python {

namespace bp = boost::python;

std::string getCurrentScopeName() {
  bp::scope current;
  return bp::extract<std::string>(current.attr("__name__"))();
}

bp::object getOrAddSubmodule(const std::string& name) {
  // In scope "a.b", the name "rpy" gives "a.b.rpy".
  const std::string fullName = getCurrentScopeName() + "." + name;
  PyObject* module = PyImport_AddModule(fullName.c_str());  // borrowed
  if (!module) bp::throw_error_already_set();
  // The module table keeps its own reference, so borrowed takes another for the handle to release.
  bp::object submodule(bp::handle<>(bp::borrowed(module)));
  bp::scope().attr(name.c_str()) = submodule;
  return submodule;
}

}  // namespace python
}  // namespace velkor
