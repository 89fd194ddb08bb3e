#pragma once
// Result policies for functions that return a constant reference to a column-major matrix of Data: the same
// new C-ordered array as return_copy, filled in one pass over memory laid out for it. The generic copy walks
// the matrix through two unrelated stride pairs, element by element, which on the calls made in loops (the
// joint-space inertia, the joint Jacobians) costs as much as the rest of the call path.
#include <boost/python.hpp>
#include <cstring>

#include "vexil/eigen-view.hpp"
#include "vexil/numpy.hpp"

namespace velkor {
namespace python {

namespace detail {

/// A new array of the shape and element type return_copy gives `mat`, not yet filled (new reference).
template <typename MatType>
PyArrayObject* newResultArray(const MatType& mat) {
  npy_intp shape[2];
  const int nd = vexil::numpyShape<MatType>(mat.rows(), mat.cols(), shape);
  PyArrayObject* array =
      vexil::call_PyArray_SimpleNew(nd, shape, vexil::NumpyScalar<typename MatType::Scalar>::type);
  if (!array) boost::python::throw_error_already_set();
  return array;
}

inline PyObject* wrapResult(PyArrayObject* array) {
  return boost::python::incref(vexil::NumpyType::make(array).ptr());
}

/// Column-major `mat` into a C-ordered array: each column of the matrix is scattered along the array's rows,
/// so both sides are walked forward (one read stream, `rows` write streams).
template <typename MatType>
PyObject* transposedCopy(const MatType& mat) {
  static_assert(!MatType::IsRowMajor, "a column-major matrix");
  typedef typename MatType::Scalar Scalar;
  PyArrayObject* array = newResultArray(mat);
  Scalar* out = static_cast<Scalar*>(PyArray_DATA(array));
  const Scalar* in = mat.data();
  const Eigen::Index rows = mat.rows(), cols = mat.cols();
  if (PyArray_NDIM(array) == 1 || rows == 1 || cols == 1) {
    // One dimension of 1: both orders are the same sequence.
    if (mat.size() > 0) std::memcpy(out, in, sizeof(Scalar) * mat.size());
  } else {
    for (Eigen::Index c = 0; c < cols; ++c, in += rows)
      for (Eigen::Index r = 0; r < rows; ++r) out[r * cols + c] = in[r];
  }
  return wrapResult(array);
}

/// A symmetric column-major matrix is its own transpose: its memory is already the C-ordered array's.
template <typename MatType>
PyObject* symmetricCopy(const MatType& mat) {
  typedef typename MatType::Scalar Scalar;
  PyArrayObject* array = newResultArray(mat);
  if (mat.size() > 0) std::memcpy(PyArray_DATA(array), mat.data(), sizeof(Scalar) * mat.size());
  return wrapResult(array);
}

template <typename T>
struct BareType {
  typedef typename std::remove_cv<typename std::remove_reference<T>::type>::type type;
};

}  // namespace detail

/// return_copy for a column-major matrix.
struct copy_column_major {
  template <class T>
  struct apply {
    struct type {
      typedef typename detail::BareType<T>::type MatType;
      bool convertible() const { return true; }
      PyObject* operator()(const MatType& mat) const { return detail::transposedCopy(mat); }
      const PyTypeObject* get_pytype() const { return vexil::getPyArrayTypeConst(); }
    };
  };
};

/// return_copy for a matrix the function has made symmetric, both triangles stored.
struct copy_symmetric {
  template <class T>
  struct apply {
    struct type {
      typedef typename detail::BareType<T>::type MatType;
      bool convertible() const { return true; }
      PyObject* operator()(const MatType& mat) const { return detail::symmetricCopy(mat); }
      const PyTypeObject* get_pytype() const { return vexil::getPyArrayTypeConst(); }
    };
  };
};

typedef boost::python::return_value_policy<copy_column_major> return_column_major_copy;
typedef boost::python::return_value_policy<copy_symmetric> return_symmetric_copy;

}  // namespace python
}  // namespace velkor
