#pragma once
// Conversions of dense Eigen values and references into NumPy arrays. Values always give a new array
// holding a copy; references give a view of the native memory when the shared-memory switch is on.
// A view does not keep its owner alive: the binding that returns it does (call policy or setArrayOwner).

#include <boost/python.hpp>

#include "vexil/eigen-view.hpp"

namespace vexil {

/// Writes `mat` into `array`, the native, C-ordered array of the shape and element type that
/// newArrayFromMatrix made for it.
template <typename MatType, typename Derived>
void fillResultArray(const Eigen::MatrixBase<Derived>& mat, PyArrayObject* array) {
  typedef typename DenseTraits<MatType>::Scalar Scalar;
  if constexpr ((int(Derived::Flags) & Eigen::DirectAccessBit) != 0 &&
                std::is_same<Scalar, typename Derived::Scalar>::value) {
    // The array is native, C-ordered and of the matrix's own element type: a dense matrix is written
    // without the checks an arbitrary array needs. The array's order is row-major for a 2-D array, and the
    // same sequence either way for a 1-D one.
    const Eigen::Index rowStride = Derived::IsRowMajor ? mat.outerStride() : mat.innerStride();
    const Eigen::Index colStride = Derived::IsRowMajor ? mat.innerStride() : mat.outerStride();
    const int order = denseOrder(mat.rows(), mat.cols(), rowStride, colStride);
    if (order != 0) {
      copyDense(mat.derived().data(), order, static_cast<Scalar*>(PyArray_DATA(array)), 2, mat.rows(), mat.cols());
      return;
    }
  }
  copyMatrixToNumpy<MatType>(mat, array);
}

/// A new array holding a copy of `mat` (new reference).
template <typename MatType, typename Derived>
PyArrayObject* newArrayFromMatrix(const Eigen::MatrixBase<Derived>& mat) {
  typedef typename DenseTraits<MatType>::Scalar Scalar;
  npy_intp shape[2];
  const int nd = numpyShape<MatType>(mat.rows(), mat.cols(), shape);
  PyArrayObject* array = call_PyArray_SimpleNew(nd, shape, NumpyScalar<Scalar>::type);
  if (!array) boost::python::throw_error_already_set();
  try {
    fillResultArray<MatType>(mat, array);
  } catch (...) {
    Py_DECREF(array);
    throw;
  }
  return array;
}

/// A view of the memory of `mat` (new reference), writeable or read-only, of the array type `type` (NumPy's
/// own by default). The array does not own the memory.
template <typename MatType, typename Derived>
PyArrayObject* newArrayView(const Eigen::MatrixBase<Derived>& mat, bool writeable, PyTypeObject* type = nullptr) {
  typedef DenseTraits<MatType> Traits;
  typedef typename Traits::Scalar Scalar;
  npy_intp shape[2], strides[2];
  const int nd = numpyShape<MatType>(mat.rows(), mat.cols(), shape);
  const npy_intp es = elementSizeOfType(NumpyScalar<Scalar>::type);
  const npy_intp rowStride = es * (Traits::IsRowMajor ? mat.outerStride() : mat.innerStride());
  const npy_intp colStride = es * (Traits::IsRowMajor ? mat.innerStride() : mat.outerStride());
  if (nd == 1) {
    strides[0] = mat.cols() == 1 ? rowStride : colStride;
    strides[1] = strides[0] * shape[0];
  } else {
    strides[0] = rowStride, strides[1] = colStride;
  }
  int flags = Traits::IsRowMajor ? NPY_ARRAY_CARRAY_RO : NPY_ARRAY_FARRAY_RO;
  if (writeable) flags |= NPY_ARRAY_WRITEABLE;
  PyArrayObject* array = call_PyArray_New(type ? type : getPyArrayType(), nd, shape, NumpyScalar<Scalar>::type, strides,
                                          const_cast<Scalar*>(mat.derived().data()), flags);
  if (!array) boost::python::throw_error_already_set();
  return array;
}

/// A reference result: a view when the shared-memory switch is on, else a copy (new reference).
template <typename MatType, typename Derived>
PyArrayObject* newArrayFromReference(const Eigen::MatrixBase<Derived>& mat, bool writeable) {
  if (NumpyType::sharedMemory()) return newArrayView<MatType>(mat, writeable);
  return newArrayFromMatrix<MatType>(mat);
}

/// To-Python conversion of a dense value.
template <typename MatType>
struct MatrixToNumpy {
  static PyObject* convert(const MatType& mat) {
    return boost::python::incref(NumpyType::make(newArrayFromMatrix<MatType>(mat)).ptr());
  }
  static const PyTypeObject* get_pytype() { return getPyArrayTypeConst(); }
};

/// To-Python conversion of an Eigen reference (modifiable or constant).
template <typename RefType, typename PlainType, bool Writeable>
struct RefToNumpy {
  static PyObject* convert(const RefType& ref) {
    return boost::python::incref(NumpyType::make(newArrayFromReference<PlainType>(ref, Writeable)).ptr());
  }
  static const PyTypeObject* get_pytype() { return getPyArrayTypeConst(); }
};

}  // namespace vexil
