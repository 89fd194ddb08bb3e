#pragma once
// Call policies for the calls after which an object keeps the address of an argument's value (a manager its
// model, a builder its graph, a plain reference its owner's member): Boost.Python's custodian-and-ward links,
// which also tell the bridge that the ward's value is kept (vexil::keepValueForLife), so that a new `__init__`
// of the ward keeps that value alive for its custodian instead of freeing it.

#include <Python.h>

#include <boost/python.hpp>
#include <cstddef>
#include <new>

#include "bindings/common/member-references.hpp"
#include "vexil/reinit.hpp"

namespace velkor {
namespace python {

namespace internal {
/// vexil::keepValueForLife(object), false with MemoryError set when out of memory.
inline bool keepValue(PyObject* object) {
  try {
    vexil::keepValueForLife(object);
    return true;
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
    return false;
  }
}
}  // namespace internal

/// with_custodian_and_ward: argument `ward` (1 is the first) lives as long as argument `custodian`, which
/// keeps the address of its value.
template <std::size_t custodian, std::size_t ward, class Base = boost::python::default_call_policies>
struct KeepWardValue : boost::python::with_custodian_and_ward<custodian, ward, Base> {
  template <class ArgumentPackage>
  static bool precall(const ArgumentPackage& args) {
    return boost::python::with_custodian_and_ward<custodian, ward, Base>::precall(args) &&
           internal::keepValue(PyTuple_GET_ITEM(static_cast<PyObject*>(args), ward - 1));
  }
};

/// with_custodian_and_ward_postcall: `ward` (0 is the result, 1 the first argument) lives as long as
/// `custodian`, which keeps the address of its value.
template <std::size_t custodian, std::size_t ward, class Base = boost::python::default_call_policies>
struct KeepWardValuePostcall : boost::python::with_custodian_and_ward_postcall<custodian, ward, Base> {
  template <class ArgumentPackage>
  static PyObject* postcall(const ArgumentPackage& args, PyObject* result) {
    result = boost::python::with_custodian_and_ward_postcall<custodian, ward, Base>::postcall(args, result);
    if (!result) return nullptr;
    PyObject* patient = ward == 0 ? result : PyTuple_GET_ITEM(static_cast<PyObject*>(args), ward - 1);
    if (internal::keepValue(patient)) return result;
    Py_DECREF(result);
    return nullptr;
  }
};

/// return_internal_reference: the result refers into the value of argument `owner`, which it keeps alive.
template <std::size_t owner = 1, class Base = boost::python::default_call_policies>
struct ReturnInternalReference : KeepWardValuePostcall<0, owner, Base> {
  typedef boost::python::reference_existing_object result_converter;
};

/// For a call that returns its argument `owner`, a T, by reference (a method that returns `*this`, a reader
/// that fills the model it is given): the result is a second Python object for that T which keeps the
/// argument alive. An argument that holds its T itself gives a plain reference, as ReturnInternalReference
/// does; any other (an element of a vector, a member of another object: storage that may move or be freed
/// by a new `__init__` of its holder) gives a reference that finds the T through the argument at each use.
template <typename T, std::size_t owner = 1, class Base = boost::python::default_call_policies>
struct ReturnArgumentReference : ReturnInternalReference<owner, Base> {
  template <class ArgumentPackage>
  static PyObject* postcall(const ArgumentPackage& args, PyObject* result) {
    PyObject* argument = PyTuple_GET_ITEM(static_cast<PyObject*>(args), owner - 1);
    if (!result || ownsWrappedValue<T>(argument)) return ReturnInternalReference<owner, Base>::postcall(args, result);
    Py_DECREF(result);
    try {
      return boost::python::incref(referenceThrough<T>(argument).ptr());
    } catch (...) {
      boost::python::handle_exception();
      return nullptr;
    }
  }
};

}  // namespace python
}  // namespace velkor
