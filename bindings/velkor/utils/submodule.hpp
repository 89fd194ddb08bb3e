#pragma once
// Submodules of the module being registered ("serialization", "linalg", "rpy", ...).

#include <boost/python.hpp>
#include <string>

namespace velkor {
namespace python {

/// The `__name__` of Boost.Python's current scope.
std::string getCurrentScopeName();

/// The submodule `<current scope name>.<name>`: taken from the interpreter's module table, or created and
/// entered there; set as the attribute `name` of the current scope. The current scope is left unchanged.
boost::python::object getOrAddSubmodule(const std::string& name);

}  // namespace python
}  // namespace velkor
