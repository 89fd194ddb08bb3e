#pragma once
// Call policies for the calls after which an object keeps the address of an argument's value (a manager its
// model, a builder its graph, a plain reference its owner's member): Boost.Python's custodian-and-ward links,
// which also tell the bridge that the ward's value is kept (vexil::keepValueForLife), so that a new `__init__`
// of the ward keeps that value alive for its custodian instead of freeing it.

#include <Python.h>

#include <boost/python.hpp>
#include <cstddef>
#include <new>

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

}  // namespace python
}  // namespace velkor
