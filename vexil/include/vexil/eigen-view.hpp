#pragma once
// Views of NumPy arrays as Eigen matrices, and the element-wise copies in both directions. One set of
// templates serves every dense type: vector types (one fixed column or row) and matrix types.

#include <Eigen/Core>
#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

#include <boost/python/handle.hpp>

#include "vexil/scalar.hpp"

namespace vexil {

template <typename MatType>
struct DenseTraits {
  typedef typename MatType::Scalar Scalar;
  static constexpr int Rows = MatType::RowsAtCompileTime;
  static constexpr int Cols = MatType::ColsAtCompileTime;
  static constexpr bool IsVector = (Cols == 1) || (Rows == 1);
  static constexpr bool IsRowMajor = MatType::IsRowMajor;
  /// The length of a vector type, or Eigen::Dynamic.
  static constexpr int Length = IsVector ? (Cols == 1 ? Rows : Cols) : Eigen::Dynamic;
};

/// A strided view of an array's memory: `rows` x `cols` elements, consecutive rows `rowStride` elements
/// apart and consecutive columns `colStride` elements apart (element = the array's own element size).
struct ArrayView {
  char* data = nullptr;
  Eigen::Index rows = 0, cols = 0;
  Eigen::Index rowStride = 0, colStride = 0;
};

namespace detail {
/// The vector axis of an array: the only axis of a 1-D array, else the non-empty or the longer axis,
/// ties going to axis 1.
inline int vectorAxis(PyArrayObject* array) {
  const int nd = PyArray_NDIM(array);
  const npy_intp* shape = PyArray_DIMS(array);
  if (nd == 1 || shape[0] == 0) return 0;
  if (shape[1] == 0) return 1;
  return shape[0] <= shape[1] ? 1 : 0;
}
}  // namespace detail

/// The view of `array` as the dense type MatType. For matrix types, `swap` takes a 1-D array as a row
/// instead of a column. Raises the bridge's size messages when the array does not fit the type.
template <typename MatType>
ArrayView mapNumpyArray(PyArrayObject* array, bool swap) {
  typedef DenseTraits<MatType> Traits;
  const int nd = PyArray_NDIM(array);
  const npy_intp* shape = PyArray_DIMS(array);
  const npy_intp* strides = PyArray_STRIDES(array);
  const int elsize = arrayElementSize(array);
  ArrayView view;
  view.data = static_cast<char*>(PyArray_DATA(array));
  if (Traits::IsVector) {
    if (nd < 1 || nd > 2) throw Exception("The number of elements does not fit with the vector type.");
    const int axis = detail::vectorAxis(array);
    const Eigen::Index length = shape[axis];
    if (Traits::Length != Eigen::Dynamic && length != Traits::Length)
      throw Exception("The number of elements does not fit with the vector type.");
    const Eigen::Index stride = strides[axis] / elsize;
    if (Traits::Cols == 1) {
      view.rows = length, view.cols = 1, view.rowStride = stride, view.colStride = length * stride;
    } else {
      view.rows = 1, view.cols = length, view.colStride = stride, view.rowStride = length * stride;
    }
    return view;
  }
  Eigen::Index rows = -1, cols = -1;
  if (nd == 2) {
    rows = shape[0], cols = shape[1];
    view.rowStride = strides[0] / elsize, view.colStride = strides[1] / elsize;
  } else if (nd == 1 && !swap) {
    rows = shape[0], cols = 1;
    view.rowStride = strides[0] / elsize, view.colStride = 0;
  } else if (nd == 1) {
    rows = 1, cols = shape[0];
    view.colStride = strides[0] / elsize, view.rowStride = 0;
  }
  if (rows < 0 || (Traits::Rows != Eigen::Dynamic && rows != Traits::Rows))
    throw Exception("The number of rows does not fit with the matrix type.");
  if (Traits::Cols != Eigen::Dynamic && cols != Traits::Cols)
    throw Exception("The number of columns does not fit with the matrix type.");
  view.rows = rows, view.cols = cols;
  return view;
}

/// Whether a 1-D array meets a matrix type as a row: with a fixed row count, when its length differs
/// from it; with a dynamic row count and fixed columns, when its length equals the column count.
template <typename MatType>
bool swapOneDimensional(PyArrayObject* array) {
  typedef DenseTraits<MatType> Traits;
  if (Traits::IsVector || PyArray_NDIM(array) < 1) return false;
  const npy_intp first = PyArray_DIMS(array)[0];
  if (Traits::Rows != Eigen::Dynamic) return first != Traits::Rows;
  if (Traits::Cols != Eigen::Dynamic) return first == Traits::Cols;
  return false;
}

namespace detail {
template <typename Source>
using SourceMap = Eigen::Map<const Eigen::Matrix<Source, Eigen::Dynamic, Eigen::Dynamic>, Eigen::Unaligned,
                             Eigen::Stride<Eigen::Dynamic, Eigen::Dynamic>>;

template <typename Source>
SourceMap<Source> sourceMap(const ArrayView& view) {
  return SourceMap<Source>(reinterpret_cast<const Source*>(view.data), view.rows, view.cols,
                           Eigen::Stride<Eigen::Dynamic, Eigen::Dynamic>(view.colStride, view.rowStride));
}

/// Resizes a plain destination to the view's shape (dynamic dimensions only); references keep theirs.
template <typename Dest>
void fitDestination(Eigen::PlainObjectBase<Dest>& dest, const ArrayView& view) {
  if (dest.rows() != view.rows || dest.cols() != view.cols) dest.resize(view.rows, view.cols);
}
template <typename Dest>
void fitDestination(Eigen::MatrixBase<Dest>&, const ArrayView&) {}
}  // namespace detail

/// Whether a rows x cols block whose consecutive rows are `rowStride` and consecutive columns `colStride`
/// elements apart fills rows * cols consecutive elements: 1 in column-major order, 2 in row-major order, 0 if not.
inline int denseOrder(Eigen::Index rows, Eigen::Index cols, Eigen::Index rowStride, Eigen::Index colStride) {
  if (rowStride == 1 && (cols == 1 || colStride == rows)) return 1;
  if (colStride == 1 && (rows == 1 || rowStride == cols)) return 2;
  return 0;
}

/// Writes the elements of `view` (of the NumPy type `type_num`) into `dest`, element (r, c) going to
/// dest[r * destRowStride + c * destColStride], each converted to `Scalar`. One copy per pair of element
/// types serves every dense type, whatever its shape and layout.
template <typename Scalar>
void copyArrayElements(const ArrayView& view, int type_num, Scalar* dest, Eigen::Index destRowStride,
                       Eigen::Index destColStride) {
  typedef Eigen::Map<Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic>, Eigen::Unaligned,
                     Eigen::Stride<Eigen::Dynamic, Eigen::Dynamic>>
      DestMap;
  DestMap out(dest, view.rows, view.cols, Eigen::Stride<Eigen::Dynamic, Eigen::Dynamic>(destColStride, destRowStride));
  dispatchTypeNumber(type_num, [&](auto source) {
    typedef decltype(source) Source;
    out = detail::sourceMap<Source>(view).template cast<Scalar>();
  });
}

/// Fills `dest` from `array`, converting each element from the array's type to the destination's scalar.
/// All checks run before anything is written. `dest` has direct access to its coefficients.
template <typename MatType, typename Dest>
void copyNumpyToMatrix(PyArrayObject* array, Dest& dest) {
  const int type_num = arrayTypeNumber(array);
  // Real element types only (complex ones have no cast to a real scalar).
  if (type_num < NPY_BOOL || type_num > NPY_LONGDOUBLE)
    throw Exception("You asked for a conversion which is not implemented.");
  if (!isWellBehaved(array)) {
    // Swapped bytes or strides between whole elements: read a native copy instead.
    boost::python::handle<> copy(reinterpret_cast<PyObject*>(wellBehavedCopy(array)));
    copyNumpyToMatrix<MatType>(reinterpret_cast<PyArrayObject*>(copy.get()), dest);
    return;
  }
  const ArrayView view = mapNumpyArray<MatType>(array, swapOneDimensional<MatType>(array));
  detail::fitDestination(dest, view);
  Eigen::Index rowStride = Dest::IsRowMajor ? dest.outerStride() : dest.innerStride();
  Eigen::Index colStride = Dest::IsRowMajor ? dest.innerStride() : dest.outerStride();
  // A row of the array filling a column vector: the array's element c goes to the vector's row c.
  if (DenseTraits<MatType>::IsVector && view.rows == 1 && dest.rows() != 1) std::swap(rowStride, colStride);
  const int order = denseOrder(view.rows, view.cols, view.rowStride, view.colStride);
  if (order != 0 && order == denseOrder(view.rows, view.cols, rowStride, colStride) &&
      type_num == NumpyScalar<typename DenseTraits<MatType>::Scalar>::type) {
    // The matrix's own element type in the same dense order (the common case): one block copy, inline.
    if (dest.size() > 0)
      std::memcpy(dest.data(), view.data, sizeof(typename DenseTraits<MatType>::Scalar) * dest.size());
    return;
  }
  copyArrayElements(view, type_num, dest.data(), rowStride, colStride);
}

/// Writes the `rows` x `cols` elements of `source` (element (r, c) at source[r * sourceRowStride + c *
/// sourceColStride]) into the memory `view` describes, an array of the same element type and shape.
template <typename Scalar>
void copyElementsToArray(const Scalar* source, Eigen::Index rows, Eigen::Index cols, Eigen::Index sourceRowStride,
                         Eigen::Index sourceColStride, const ArrayView& view) {
  typedef Eigen::Stride<Eigen::Dynamic, Eigen::Dynamic> Strides;
  Eigen::Map<const Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic>, Eigen::Unaligned, Strides> in(
      source, rows, cols, Strides(sourceColStride, sourceRowStride));
  Eigen::Map<Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic>, Eigen::Unaligned, Strides> out(
      reinterpret_cast<Scalar*>(view.data), view.rows, view.cols, Strides(view.colStride, view.rowStride));
  out = in;
}

/// The transposing copy between the two dense orders: element (i, o) of `in`, at in[o * inner + i], goes to
/// out[i * outer + o]. Four source runs at a time, each destination row written four elements in a row:
/// against one source run at a time scattered along the rows, this copies a 6 x 34 Jacobian in half the time
/// and a 34 x 34 or 100 x 100 matrix in 0.6 of it (the blocks may not overlap).
template <typename Scalar>
void transposeDense(const Scalar* __restrict in, Scalar* __restrict out, Eigen::Index inner, Eigen::Index outer) {
  Eigen::Index o = 0;
  for (; o + 4 <= outer; o += 4) {
    const Scalar* run = in + o * inner;
    for (Eigen::Index i = 0; i < inner; ++i) {
      Scalar* row = out + i * outer + o;
      row[0] = run[i];
      row[1] = run[inner + i];
      row[2] = run[2 * inner + i];
      row[3] = run[3 * inner + i];
    }
  }
  for (; o < outer; ++o)
    for (Eigen::Index i = 0; i < inner; ++i) out[i * outer + o] = in[o * inner + i];
}

/// Copies `rows` x `cols` elements between two dense blocks, the source in dense order `from` and the
/// destination in dense order `to` (denseOrder's 1 or 2): one block copy when the orders agree or a dimension
/// is 1 (both orders are then the same sequence), else one transposing pass.
template <typename Scalar>
void copyDense(const Scalar* in, int from, Scalar* out, int to, Eigen::Index rows, Eigen::Index cols) {
  if (rows == 0 || cols == 0) return;
  if (from == to || rows == 1 || cols == 1)
    std::memcpy(out, in, sizeof(Scalar) * std::size_t(rows) * std::size_t(cols));
  else if (from == 1)
    transposeDense(in, out, rows, cols);
  else
    transposeDense(in, out, cols, rows);
}

#define VEXIL_ELEMENT_COPIES(EXTERN, Scalar)                                                                   \
  EXTERN template VEXIL_DLLAPI void copyArrayElements<Scalar>(const ArrayView&, int, Scalar*, Eigen::Index,     \
                                                              Eigen::Index);                                   \
  EXTERN template VEXIL_DLLAPI void copyElementsToArray<Scalar>(const Scalar*, Eigen::Index, Eigen::Index,     \
                                                                Eigen::Index, Eigen::Index, const ArrayView&);
// The element types of the bridge's own dense types are compiled once, in the library.
VEXIL_ELEMENT_COPIES(extern, double)
VEXIL_ELEMENT_COPIES(extern, long double)
VEXIL_ELEMENT_COPIES(extern, bool)
VEXIL_ELEMENT_COPIES(extern, int)
VEXIL_ELEMENT_COPIES(extern, long)

/// Writes `mat` into an existing array of the matrix's own element type, through the array's strides.
template <typename MatType, typename Derived>
void copyMatrixToNumpy(const Eigen::MatrixBase<Derived>& mat, PyArrayObject* array) {
  typedef typename DenseTraits<MatType>::Scalar Scalar;
  static_assert(std::is_same<Scalar, typename Derived::Scalar>::value, "the matrix holds the type's scalars");
  if constexpr ((int(Derived::Flags) & Eigen::DirectAccessBit) == 0) {
    // An expression: evaluated first, so that its coefficients have addresses.
    copyMatrixToNumpy<MatType>(typename Derived::PlainObject(mat), array);
    return;
  }
  if (!sameElementType(arrayTypeNumber(array), NumpyScalar<Scalar>::type))
    throw Exception("Scalar conversion from Eigen to Numpy is not implemented.");
  if (!isWellBehaved(array)) {
    // Write a native copy, then let NumPy move the values into the array's own byte order and strides.
    boost::python::handle<> copy(reinterpret_cast<PyObject*>(wellBehavedCopy(array)));
    copyMatrixToNumpy<MatType>(mat, reinterpret_cast<PyArrayObject*>(copy.get()));
    copyArrayInto(array, reinterpret_cast<PyArrayObject*>(copy.get()));
    return;
  }
  if constexpr ((int(Derived::Flags) & Eigen::DirectAccessBit) != 0) {
    const ArrayView view = mapNumpyArray<MatType>(array, swapOneDimensional<MatType>(array));
    const Eigen::Index rowStride = Derived::IsRowMajor ? mat.outerStride() : mat.innerStride();
    const Eigen::Index colStride = Derived::IsRowMajor ? mat.innerStride() : mat.outerStride();
    const int order = denseOrder(view.rows, view.cols, view.rowStride, view.colStride);
    const int matOrder = denseOrder(mat.rows(), mat.cols(), rowStride, colStride);
    const bool sameMemory = static_cast<const void*>(view.data) == static_cast<const void*>(mat.derived().data());
    if (view.rows == mat.rows() && view.cols == mat.cols() && mat.size() > 0 && order != 0 && matOrder != 0) {
      // Both sides dense (the common case): one block copy or one transposing pass, inline; nothing to do
      // when the array is a view of the matrix itself.
      if (!sameMemory) {
        copyDense(mat.derived().data(), matOrder, reinterpret_cast<Scalar*>(view.data), order, mat.rows(), mat.cols());
        return;
      }
      if (order == matOrder) return;
    }
    if (view.rows == mat.rows() && view.cols == mat.cols())
      copyElementsToArray<Scalar>(mat.derived().data(), mat.rows(), mat.cols(), rowStride, colStride, view);
    else if (view.rows == mat.cols() && view.cols == mat.rows())  // the transpose
      copyElementsToArray<Scalar>(mat.derived().data(), mat.cols(), mat.rows(), colStride, rowStride, view);
    else
      throw Exception("The number of elements does not fit with the vector type.");
  }
}

/// The NumPy shape of a dense value: vectors are 1-D; a matrix is 1-D when exactly one of its dimensions is
/// 1, else 2-D. Returns the number of dimensions.
template <typename MatType>
int numpyShape(Eigen::Index rows, Eigen::Index cols, npy_intp* shape) {
  if (DenseTraits<MatType>::IsVector) {
    shape[0] = DenseTraits<MatType>::Cols == 1 ? rows : cols;
    return 1;
  }
  if ((rows == 1) != (cols == 1)) {
    shape[0] = rows == 1 ? cols : rows;
    return 1;
  }
  shape[0] = rows, shape[1] = cols;
  return 2;
}

}  // namespace vexil
