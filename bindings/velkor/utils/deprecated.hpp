#pragma once
// A call policy that issues a UserWarning once a call's arguments have been accepted, before the call runs.

#include <Python.h>

#include <boost/python.hpp>
#include <string>

namespace velkor {
namespace python {

template <class BasePolicy = boost::python::default_call_policies>
struct deprecated_function : BasePolicy {
  std::string message;

  explicit deprecated_function(
      const std::string& message = "This function has been marked as deprecated and will be removed in a future "
                                   "release.")
      : message(message) {}

  /// A warning turned into an error by the filters stops the call.
  template <class ArgumentPackage>
  bool precall(const ArgumentPackage& args) const {
    if (PyErr_WarnEx(PyExc_UserWarning, message.c_str(), 1) < 0) return false;
    return BasePolicy::precall(args);
  }
};

}  // namespace python
}  // namespace velkor
