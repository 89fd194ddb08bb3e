#pragma once
// The result policy of functions that return a constant reference to a matrix of Data they have made
// symmetric, both triangles stored: the same new C-ordered array as return_copy. The bridge copies a
// column-major matrix into it by a transposing pass; a symmetric matrix is its own transpose, so its memory
// already is the array's and one block copy does.
#include <boost/python.hpp>
#include <cstring>
#include <type_traits>

#include "vexil/eigen-view.hpp"
#include "vexil/numpy.hpp"

namespace velkor {
namespace python {

namespace detail {

template <typename MatType>
PyObject* symmetricCopy(const MatType& mat) {
  typedef typename MatType::Scalar Scalar;
  npy_intp shape[2];
  const int nd = vexil::numpyShape<MatType>(mat.rows(), mat.cols(), shape);
  PyArrayObject* array = vexil::call_PyArray_SimpleNew(nd, shape, vexil::NumpyScalar<Scalar>::type);
  if (!array) boost::python::throw_error_already_set();
  if (mat.size() > 0) std::memcpy(PyArray_DATA(array), mat.data(), sizeof(Scalar) * mat.size());
  return boost::python::incref(vexil::NumpyType::make(array).ptr());
}

}  // namespace detail

/// return_copy for a matrix the function has made symmetric.
struct copy_symmetric {
  template <class T>
  struct apply {
    struct type {
      typedef typename std::remove_cv<typename std::remove_reference<T>::type>::type MatType;
      bool convertible() const { return true; }
      PyObject* operator()(const MatType& mat) const { return detail::symmetricCopy(mat); }
      const PyTypeObject* get_pytype() const { return vexil::getPyArrayTypeConst(); }
    };
  };
};

typedef boost::python::return_value_policy<copy_symmetric> return_symmetric_copy;

}  // namespace python
}  // namespace velkor
