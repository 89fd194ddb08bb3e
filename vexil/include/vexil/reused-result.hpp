#pragma once
// A result array that a bound function reuses from one call to the next.
//
// The calls made in loops return a new array each time; for a matrix of a few kilobytes the allocation costs
// about as much as the copy (NumPy keeps a cache of blocks up to 1 KB only). A ReusedResult keeps the array it
// handed out last. When the next call finds that nobody else holds it (the reference kept here is its only
// one: no variable, container, view or buffer export refers to it, and it has no weak reference) and that it
// still has the shape, element type, byte order and flags it was made with, that array is written anew and
// returned again; otherwise a new array is made and kept instead. Only the object's identity tells the two
// apart, and a new array freed and made again at the same address repeats that as well. Arrays above
// kMaxKeptBytes are not kept, so that a large result is not held after its last use.
#include <cstddef>

#include "vexil/eigen-to-python.hpp"
#include "vexil/numpy.hpp"

namespace vexil {

class ReusedResult {
 public:
  static constexpr npy_intp kMaxKeptBytes = 64 * 1024;

  ReusedResult() = default;
  ReusedResult(const ReusedResult&) = delete;
  ReusedResult& operator=(const ReusedResult&) = delete;

  /// A native, C-ordered, writeable array of `shape` and element type `type_num` (new reference), whose
  /// values the caller then writes, all of them: the kept one when it can be reused, else a new one, kept in
  /// its place. Throws error_already_set when NumPy cannot make one.
  PyArrayObject* array(int nd, const npy_intp* shape, int type_num) {
    if (PyArrayObject* kept = reusable(nd, shape, type_num)) {
      Py_INCREF(kept);
      return kept;
    }
    PyArrayObject* made = call_PyArray_SimpleNew(nd, const_cast<npy_intp*>(shape), type_num);
    if (!made) boost::python::throw_error_already_set();
    Py_XDECREF(kept_);
    kept_ = nullptr;
    if (PyArray_NBYTES(made) <= kMaxKeptBytes) {
      Py_INCREF(made);
      kept_ = made;
    }
    return made;
  }

  /// `mat` in such an array, as newArrayFromMatrix<MatType> gives it (new reference).
  template <typename MatType, typename Derived>
  PyObject* copy(const Eigen::MatrixBase<Derived>& mat) {
    npy_intp shape[2];
    const int nd = numpyShape<MatType>(mat.rows(), mat.cols(), shape);
    PyArrayObject* result = array(nd, shape, NumpyScalar<typename DenseTraits<MatType>::Scalar>::type);
    try {
      fillResultArray<MatType>(mat, result);
    } catch (...) {
      Py_DECREF(result);
      throw;
    }
    return reinterpret_cast<PyObject*>(result);
  }

 private:
  PyArrayObject* reusable(int nd, const npy_intp* shape, int type_num) const {
    if (kept_ == nullptr || Py_REFCNT(kept_) != 1 || Py_TYPE(kept_) != getPyArrayType()) return nullptr;
    const int needed = NPY_ARRAY_C_CONTIGUOUS | NPY_ARRAY_ALIGNED | NPY_ARRAY_WRITEABLE | NPY_ARRAY_OWNDATA;
    if ((PyArray_FLAGS(kept_) & needed) != needed || PyArray_TYPE(kept_) != type_num ||
        !PyArray_ISNOTSWAPPED(kept_) || PyArray_NDIM(kept_) != nd ||
        reinterpret_cast<PyArrayObject_fields*>(kept_)->weakreflist != nullptr)
      return nullptr;
    for (int d = 0; d < nd; ++d)
      if (PyArray_DIMS(kept_)[d] != shape[d]) return nullptr;
    return kept_;
  }

  PyArrayObject* kept_ = nullptr;  // one reference, or none
};

}  // namespace vexil
