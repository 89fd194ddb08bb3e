#pragma once
// Vectors of index or integer vectors (StdVec_IndexVector, StdVec_StdVec_Int): their elements are
// vector objects of their own class.
//
// Element access is the one every vector class has (std-vector.hpp). A list of lists given in place of
// the vector gets its inner lists
// contents replaced after the call (the write-back of list-write-back.hpp), keeping their identity.
//
// Include this header before anything that instantiates the list write-back of these vector types.

#include <boost/python.hpp>
#include <boost/python/suite/indexing/indexing_suite.hpp>
#include <cstddef>
#include <vector>

#include "bindings/common/vector-indexing.hpp"
#include "bindings/common/list-write-back.hpp"
#include "vexil/std-vector.hpp"

namespace velkor {
namespace python {
namespace internal {

/// An inner vector goes back into a vector object in place, or into a plain list whose items are
/// replaced by the new values.
template <typename Inner>
struct InnerVectorWriteBack {
  static void* instance(PyObject* item) {
    return boost::python::converter::get_lvalue_from_python(item,
                                                            boost::python::converter::registered<Inner>::converters);
  }
  static bool check(PyObject* item, const Inner&) { return instance(item) != nullptr || PyList_Check(item); }
  static void write(PyObject* list, std::size_t i, const Inner& element) {
    PyObject* item = PyList_GET_ITEM(list, i);
    if (void* target = instance(item)) {
      *static_cast<Inner*>(target) = element;
      return;
    }
    boost::python::list values;
    for (const typename Inner::value_type& value : element) values.append(value);
    if (PyList_SetSlice(item, 0, PyList_GET_SIZE(item), values.ptr()) != 0) boost::python::throw_error_already_set();
  }
};

template <>
struct ElementWriteBack<std::vector<std::size_t>> : InnerVectorWriteBack<std::vector<std::size_t>> {};
template <>
struct ElementWriteBack<std::vector<int>> : InnerVectorWriteBack<std::vector<int>> {};

}  // namespace internal

}  // namespace python
}  // namespace velkor
