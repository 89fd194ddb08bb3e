#include "bindings/common/fast-path.hpp"

#include <boost/python.hpp>
#include <deque>
#include <string>

namespace bp = boost::python;

namespace bindings {
namespace detail {

namespace {
/// What the method tables of built-in functions point at lives as long as the process (the module is never
/// unloaded). It is held from a static, not only from the function objects, which the interpreter frees at
/// exit: otherwise the leak checker reports every table. A deque never moves what it holds.
template <typename T>
std::deque<T>& kept() {
  static auto* objects = new std::deque<T>;
  return *objects;
}

const char* keptCopy(const std::string& text) { return kept<std::string>().emplace_back(text).c_str(); }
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
  // Built-in functions keep their method table: it is made once and never freed.
  PyMethodDef* method = &kept<PyMethodDef>().emplace_back(
      PyMethodDef{keptCopy(name), trampoline, METH_FASTCALL | METH_KEYWORDS, doc});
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
