// Completion of Boost.Python keyword lists (see the header).
#include "vexil/keyword-names.hpp"

#include <boost/python.hpp>
#include <boost/python/object/function.hpp>
#include <string>
#include <vector>

namespace vexil {

namespace {

namespace bp = boost::python;
using bp::objects::function;

// Boost.Python keeps a function's keyword list and its overload chain private, without accessors. An
// explicit instantiation may name private members (access is not checked there), which is the one way in.
template <typename Tag, typename Tag::type Member>
struct PrivateMember {
  friend typename Tag::type memberOf(Tag) { return Member; }
};
struct ArgNames {
  typedef bp::object function::*type;
  friend type memberOf(ArgNames);
};
struct Overloads {
  typedef bp::handle<function> function::*type;
  friend type memberOf(Overloads);
};
template struct PrivateMember<ArgNames, &function::m_arg_names>;
template struct PrivateMember<Overloads, &function::m_overloads>;

PyTypeObject* functionType() {
  static PyTypeObject* type = nullptr;
  if (!type) {
    bp::object probe = bp::make_function(+[]() {});
    type = Py_TYPE(probe.ptr());
  }
  return type;
}

// The name that Boost.Python's signatures show for the unnamed argument at `position` (from 0).
std::string placeholder(Py_ssize_t position) { return "arg" + std::to_string(position + 1); }

// The completed list of one function, or null (with ValueError set) when it cannot be completed; the same
// list (a new reference) when it needs nothing.
PyObject* completedList(const function& f, PyObject* names) {
  const Py_ssize_t size = PyTuple_GET_SIZE(names);
  bool complete = true;
  for (Py_ssize_t i = 0; i < size; ++i) complete = complete && PyTuple_GET_ITEM(names, i) != Py_None;
  if (complete) {
    Py_INCREF(names);
    return names;
  }
  bp::handle<> result(PyTuple_New(size));
  for (Py_ssize_t i = 0; i < size; ++i) {
    PyObject* entry = PyTuple_GET_ITEM(names, i);
    if (entry == Py_None) {
      const std::string name = placeholder(i);
      for (Py_ssize_t j = 0; j < size; ++j) {
        PyObject* other = PyTuple_GET_ITEM(names, j);
        if (other != Py_None && PyUnicode_Check(PyTuple_GET_ITEM(other, 0)) &&
            PyUnicode_CompareWithASCIIString(PyTuple_GET_ITEM(other, 0), name.c_str()) == 0) {
          const std::string owner = bp::extract<std::string>(bp::str(f.get_namespace()))();
          const std::string callable = bp::extract<std::string>(bp::str(f.name()))();
          PyErr_Format(PyExc_ValueError,
                       "The keywords of %s.%s leave argument %zd unnamed but give its name \"%s\" to argument "
                       "%zd: name every argument.",
                       owner.c_str(), callable.c_str(), i + 1, name.c_str(), j + 1);
          return nullptr;
        }
      }
      entry = Py_BuildValue("(s)", name.c_str());
      if (!entry) return nullptr;
    } else {
      Py_INCREF(entry);
    }
    PyTuple_SET_ITEM(result.get(), i, entry);
  }
  return result.release();
}

bool completeFunction(PyObject* object) {
  // Every list of the chain is checked before any is replaced, so that a refusal changes nothing.
  std::vector<std::pair<function*, bp::object>> lists;
  for (function* f = static_cast<function*>(object); f; f = (f->*memberOf(Overloads())).get()) {
    PyObject* names = (f->*memberOf(ArgNames())).ptr();
    // None: a function without keywords; the empty tuple: a raw function that takes any keywords itself.
    if (!PyTuple_Check(names) || PyTuple_GET_SIZE(names) == 0) continue;
    PyObject* completed = completedList(*f, names);
    if (!completed) return false;
    lists.emplace_back(f, bp::object(bp::handle<>(completed)));
  }
  for (auto& list : lists) list.first->*memberOf(ArgNames()) = list.second;
  return true;
}

bool completeAttribute(PyObject* object, const char* name) {
  PyObject* member = PyObject_GetAttrString(object, name);
  if (!member) return false;
  const bool done = completeKeywordNames(member);
  Py_DECREF(member);
  return done;
}

}  // namespace

bool completeKeywordNames(PyObject* object) {
  try {
    // The guarded `__init__` functions of vexil/type-guards.hpp are of a subtype of Boost.Python's function.
    if (PyObject_TypeCheck(object, functionType())) return completeFunction(object);
    if (PyObject_TypeCheck(object, &PyProperty_Type))
      return completeAttribute(object, "fget") && completeAttribute(object, "fset") &&
             completeAttribute(object, "fdel");
    if (PyObject_TypeCheck(object, &PyStaticMethod_Type)) return completeAttribute(object, "__func__");
    return true;
  } catch (const bp::error_already_set&) {
    return false;
  } catch (...) {
    bp::handle_exception();
    return false;
  }
}

bool completeModuleKeywordNames(PyObject* module) {
  PyObject* dict = PyModule_GetDict(module);  // borrowed
  const char* prefix = PyModule_GetName(module);
  if (!dict || !prefix) return false;
  const std::string submodulePrefix = std::string(prefix) + ".";
  PyObject* key;
  PyObject* value;
  Py_ssize_t position = 0;
  while (PyDict_Next(dict, &position, &key, &value)) {
    if (PyModule_Check(value)) {
      const char* name = PyModule_GetName(value);
      if (!name) return false;
      if (std::string(name).compare(0, submodulePrefix.size(), submodulePrefix) == 0 &&
          !completeModuleKeywordNames(value))
        return false;
    } else if (!completeKeywordNames(value)) {
      return false;
    }
  }
  return true;
}

}  // namespace vexil
