#pragma once
// The result policy of functions that make the NumPy array they return themselves (crba fills it in the same
// pass that completes data.M): the new reference is handed to Python as it is, and the signature in the
// docstring names numpy.ndarray, as for the arrays that the conversions make.
#include <boost/python.hpp>

#include "vexil/numpy.hpp"

namespace velkor {
namespace python {

/// The result converter generator of a function returning a new array reference (PyObject*).
struct new_array {
  template <class T>
  struct apply {
    struct type {
      bool convertible() const { return true; }
      PyObject* operator()(PyObject* array) const { return array; }
      const PyTypeObject* get_pytype() const { return vexil::getPyArrayTypeConst(); }
    };
  };
};

typedef boost::python::return_value_policy<new_array> return_new_array;

}  // namespace python
}  // namespace velkor
