#include "bindings/common/fast-path.hpp"

#include <boost/python.hpp>
#include <string>

namespace bp = boost::python;

namespace bindings {
namespace detail {

namespace {
/// A C string that lives as long as the process: the method table of a built-in function keeps pointers.
const char* keptCopy(const std::string& text) { return (new std::string(text))->c_str(); }
}  // namespace

void installFastPath(PyObject* scope, const char* name, PyCFunction trampoline, PyObject** slot) {
  bp::object registered(bp::handle<>(PyObject_GetAttrString(scope, name)));
  // Only a Boost.Python function can stand behind a fast path; a second fast path for one name is refused.
  if (std::string(Py_TYPE(registered.ptr())->tp_name) != "Boost.Python.function" || *slot != nullptr) {
    PyErr_Format(PyExc_RuntimeError, "cannot put a fast path in front of %s", name);
    bp::throw_error_already_set();
  }
  bp::object doc_object = registered.attr("__doc__");
  const char* doc = doc_object.is_none() ? nullptr : keptCopy(bp::extract<std::string>(doc_object)());
  bp::object module_name(bp::handle<>(PyObject_GetAttrString(scope, "__name__")));
  // Built-in functions keep their method table: it is made once and never freed, as the module is never
  // unloaded.
  PyMethodDef* method = new PyMethodDef{keptCopy(name), trampoline,
                                        METH_FASTCALL | METH_KEYWORDS, doc};
  bp::object function(bp::handle<>(PyCFunction_NewEx(method, scope, module_name.ptr())));
  *slot = bp::incref(registered.ptr());
  if (PyObject_SetAttrString(scope, name, function.ptr()) != 0) bp::throw_error_already_set();
}

}  // namespace detail

PyObject* translateCurrentException() {
  bp::handle_exception();
  return nullptr;
}

}  // namespace bindings
