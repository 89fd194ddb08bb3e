#pragma once
// Conversions of NumPy arrays into dense Eigen values and Eigen references.
//
// A value is built in Boost.Python's converter storage. A reference either views the array in place (the
// array holds the matrix's own scalar type in a layout the reference can describe) or refers to a
// temporary copy, which a modifiable reference writes back into the array when the call has returned.
// The storage Boost.Python reserves for Eigen's base classes and references is too small for what they
// refer to, so the specialisations at the end of this file give it the right size and destructor.

#include <boost/python.hpp>
#include <new>

#include "vexil/eigen-view.hpp"

namespace vexil {

/// Default reference stride of a dense type: unit inner stride for vectors, run-time outer stride otherwise.
template <typename MatType>
struct DefaultRefStride {
  typedef typename std::conditional<DenseTraits<MatType>::IsVector, Eigen::InnerStride<1>, Eigen::OuterStride<>>::type
      type;
};

/// The by-value acceptance test of a dense type: an array of an accepted element type whose shape fits.
template <typename MatType>
void* isConvertibleToMatrix(PyObject* obj) {
  typedef DenseTraits<MatType> Traits;
  if (!call_PyArray_Check(obj)) return nullptr;
  PyArrayObject* array = reinterpret_cast<PyArrayObject*>(obj);
  if (!acceptsTypeNumber<typename Traits::Scalar>(arrayTypeNumber(array))) return nullptr;
  const int nd = PyArray_NDIM(array);
  const npy_intp* shape = PyArray_DIMS(array);
  if (Traits::IsVector) {
    const int N = Traits::Length;
    if (nd == 1) return (N == Eigen::Dynamic || shape[0] == N) ? obj : nullptr;
    if (nd != 2) return nullptr;
    if (N == 1) return (shape[0] == 1 && shape[1] == 1) ? obj : nullptr;
    if (shape[0] == 1 && !(N == Eigen::Dynamic && shape[1] == 1)) return nullptr;  // a row such as (1, N)
    if (std::min(shape[0], shape[1]) > 1) return nullptr;
    if (N != Eigen::Dynamic && std::max(shape[0], shape[1]) != N) return nullptr;
  } else {
    if (nd == 1) return obj;  // whether its length fits is decided when it is converted
    if (nd != 2) return nullptr;
    if (Traits::Rows != Eigen::Dynamic && shape[0] != Traits::Rows) return nullptr;
    if (Traits::Cols != Eigen::Dynamic && shape[1] != Traits::Cols) return nullptr;
  }
  return PyArray_FLAGS(array) == 0 ? nullptr : obj;
}

/// Construction of a dense value in the converter's storage (also used for its Eigen base types).
template <typename MatType>
void constructMatrix(PyObject* obj, boost::python::converter::rvalue_from_python_stage1_data* memory) {
  void* storage =
      reinterpret_cast<boost::python::converter::rvalue_from_python_storage<MatType>*>(memory)->storage.bytes;
  PyArrayObject* array = reinterpret_cast<PyArrayObject*>(obj);
  MatType* mat = new (storage) MatType();
  try {
    copyNumpyToMatrix<MatType>(array, *mat);
  } catch (...) {
    mat->~MatType();
    throw;
  }
  memory->convertible = storage;
}

/// The record that a reference argument keeps for one call. The reference comes first, so the record's
/// address is the reference's.
template <typename RefType>
struct RefTraits;
template <typename M, int O, typename S>
struct RefTraits<Eigen::Ref<M, O, S>> {
  typedef M Declared;  // const-qualified for read-only references
  typedef typename std::remove_const<M>::type Plain;
  typedef S StrideType;
  static constexpr bool Modifiable = !std::is_const<M>::value;
};

namespace detail {
inline Eigen::OuterStride<> makeStride(Eigen::OuterStride<>*, Eigen::Index outer) { return Eigen::OuterStride<>(outer); }
template <int I>
inline Eigen::InnerStride<I> makeStride(Eigen::InnerStride<I>*, Eigen::Index) { return Eigen::InnerStride<I>(); }
}  // namespace detail

template <typename RefType>
struct RefRecord {
  typedef typename RefTraits<RefType>::Plain PlainType;
  typedef typename RefTraits<RefType>::Declared RefPlain;
  static constexpr bool Modifiable = RefTraits<RefType>::Modifiable;

  RefType ref;
  PyObject* array;   // one strong reference of its own
  PlainType* temp;   // owned copy, or null when the reference views the array
  RefType* refPtr;

  RefRecord(const RefType& r, PyObject* a, PlainType* t) : ref(r), array(a), temp(t), refPtr(&ref) {
    Py_INCREF(array);
  }
  ~RefRecord() {
    if (Modifiable && temp && (PyArray_FLAGS(reinterpret_cast<PyArrayObject*>(array)) & NPY_ARRAY_WRITEABLE)) {
      try {
        copyMatrixToNumpy<PlainType>(*temp, reinterpret_cast<PyArrayObject*>(array));
      } catch (const std::exception& e) {
        // Construction has checked dtype and shape, so this is unreachable; never throw from here.
        PyErr_WarnEx(PyExc_RuntimeWarning, e.what(), 1);
      }
    }
    Py_DECREF(array);
    delete temp;
  }
};

/// Whether an array can be viewed in place by a reference of this type.
template <typename RefType>
bool canViewInPlace(PyArrayObject* array) {
  typedef typename RefRecord<RefType>::PlainType PlainType;
  typedef DenseTraits<PlainType> Traits;
  if (!sameElementType(arrayTypeNumber(array), NumpyScalar<typename Traits::Scalar>::type)) return false;
  if (!isWellBehaved(array)) return false;
  const int flags = PyArray_FLAGS(array);
  if (Traits::IsVector) {
    if (RefType::InnerStrideAtCompileTime != 1 && RefType::InnerStrideAtCompileTime != Eigen::Dynamic) return false;
    return (flags & (NPY_ARRAY_C_CONTIGUOUS | NPY_ARRAY_F_CONTIGUOUS)) != 0;
  }
  if (RefType::InnerStrideAtCompileTime != 1) return false;
  return (flags & (Traits::IsRowMajor ? NPY_ARRAY_C_CONTIGUOUS : NPY_ARRAY_F_CONTIGUOUS)) != 0;
}

/// The acceptance test of a modifiable reference: a writeable array that passes the by-value test.
template <typename RefType>
void* isConvertibleToRef(PyObject* obj) {
  typedef typename RefRecord<RefType>::PlainType PlainType;
  if (!call_PyArray_Check(obj)) return nullptr;
  if (RefRecord<RefType>::Modifiable && !(PyArray_FLAGS(reinterpret_cast<PyArrayObject*>(obj)) & NPY_ARRAY_WRITEABLE))
    return nullptr;
  return isConvertibleToMatrix<PlainType>(obj);
}

template <typename RefType>
void constructRef(PyObject* obj, boost::python::converter::rvalue_from_python_stage1_data* memory) {
  typedef RefRecord<RefType> Record;
  typedef typename Record::PlainType PlainType;
  typedef DenseTraits<PlainType> Traits;
  typedef typename Traits::Scalar Scalar;
  typedef typename RefTraits<RefType>::StrideType StrideType;
  typedef Eigen::Map<typename Record::RefPlain, Eigen::Unaligned, StrideType> ViewMap;
  void* storage = reinterpret_cast<boost::python::converter::rvalue_from_python_storage<RefType>*>(memory)->storage.bytes;
  PyArrayObject* array = reinterpret_cast<PyArrayObject*>(obj);

  if (canViewInPlace<RefType>(array)) {
    const ArrayView view = mapNumpyArray<PlainType>(array, swapOneDimensional<PlainType>(array));
    // Consecutive inner elements are adjacent (the array is contiguous in the reference's order); the outer
    // stride is the distance between columns (rows for a row-major type), or the inner size when there is
    // only one of them.
    const Eigen::Index innerSize = Traits::IsRowMajor ? view.cols : view.rows;
    const Eigen::Index outerSize = Traits::IsRowMajor ? view.rows : view.cols;
    Eigen::Index outer = Traits::IsRowMajor ? view.rowStride : view.colStride;
    if (outerSize == 1 || outer <= 0) outer = innerSize;
    ViewMap map(reinterpret_cast<Scalar*>(view.data), view.rows, view.cols,
                detail::makeStride(static_cast<StrideType*>(nullptr), outer));
    new (storage) Record(RefType(map), obj, nullptr);
  } else {
    // A modifiable reference writes its result back at the end of the call; an array of another element
    // type could not receive it, so it is refused now, before the call has any effect.
    if (Record::Modifiable && !sameElementType(arrayTypeNumber(array), NumpyScalar<Scalar>::type))
      throw Exception("Scalar conversion from Eigen to Numpy is not implemented.");
    PlainType* temp = new PlainType();
    try {
      copyNumpyToMatrix<PlainType>(array, *temp);
      new (storage) Record(RefType(*temp), obj, temp);
    } catch (...) {
      delete temp;
      throw;
    }
  }
  memory->convertible = storage;
}

}  // namespace vexil

// ---------------------------------------------------------------------------------------------------------
// Storage of Boost.Python's rvalue conversions for Eigen base classes and references. A converter that
// builds something larger than the declared type specialises vexil::detail::StoredAs for it and applies
// VEXIL_STORAGE_SPECIALISATION (template parameters, type) once, at namespace scope.
namespace vexil {
namespace detail {
template <typename T>
struct StoredAs {
  typedef T type;
};
template <typename M>
struct StoredAs<Eigen::MatrixBase<M>> {
  typedef M type;
};
template <typename M>
struct StoredAs<Eigen::EigenBase<M>> {
  typedef M type;
};
template <typename M>
struct StoredAs<Eigen::PlainObjectBase<M>> {
  typedef M type;
};
template <typename M, int O, typename S>
struct StoredAs<Eigen::Ref<M, O, S>> {
  typedef RefRecord<Eigen::Ref<M, O, S>> type;
};

template <typename T>
struct StorageFor {
  typedef typename StoredAs<typename std::remove_cv<typename std::remove_reference<T>::type>::type>::type Stored;
  typedef boost::python::detail::aligned_storage<sizeof(Stored)> type;
};

/// Same layout as Boost.Python's rvalue data, with a destructor that destroys what was really built.
template <typename T>
struct StoredRvalueData : boost::python::converter::rvalue_from_python_storage<T> {
  typedef typename StorageFor<T>::Stored Stored;
  StoredRvalueData(const boost::python::converter::rvalue_from_python_stage1_data& s) { this->stage1 = s; }
  StoredRvalueData(void* convertible) { this->stage1.convertible = convertible; }
  ~StoredRvalueData() {
    if (this->stage1.convertible == this->storage.bytes) static_cast<Stored*>((void*)this->storage.bytes)->~Stored();
  }
};
}  // namespace detail
}  // namespace vexil

#define VEXIL_STORAGE_SPECIALISATION(TEMPLATE_ARGS, TYPE)                                              \
  namespace boost {                                                                                            \
  namespace python {                                                                                           \
  namespace detail {                                                                                           \
  template <TEMPLATE_ARGS>                                                                                     \
  struct referent_storage<TYPE&> {                                                                             \
    typedef typename ::vexil::detail::StorageFor<TYPE>::type type;                                            \
  };                                                                                                           \
  template <TEMPLATE_ARGS>                                                                                     \
  struct referent_storage<const TYPE&> {                                                                       \
    typedef typename ::vexil::detail::StorageFor<TYPE>::type type;                                            \
  };                                                                                                           \
  }                                                                                                            \
  namespace converter {                                                                                        \
  template <TEMPLATE_ARGS>                                                                                     \
  struct rvalue_from_python_data<TYPE&> : ::vexil::detail::StoredRvalueData<TYPE&> {                          \
    using ::vexil::detail::StoredRvalueData<TYPE&>::StoredRvalueData;                                          \
  };                                                                                                           \
  template <TEMPLATE_ARGS>                                                                                     \
  struct rvalue_from_python_data<const TYPE&> : ::vexil::detail::StoredRvalueData<const TYPE&> {              \
    using ::vexil::detail::StoredRvalueData<const TYPE&>::StoredRvalueData;                                    \
  };                                                                                                           \
  template <TEMPLATE_ARGS>                                                                                     \
  struct rvalue_from_python_data<TYPE> : ::vexil::detail::StoredRvalueData<TYPE> {                            \
    using ::vexil::detail::StoredRvalueData<TYPE>::StoredRvalueData;                                           \
  };                                                                                                           \
  template <TEMPLATE_ARGS>                                                                                     \
  struct rvalue_from_python_data<const TYPE> : ::vexil::detail::StoredRvalueData<const TYPE> {                \
    using ::vexil::detail::StoredRvalueData<const TYPE>::StoredRvalueData;                                     \
  };                                                                                                           \
  }                                                                                                            \
  }                                                                                                            \
  }

#define VEXIL_COMMA ,
VEXIL_STORAGE_SPECIALISATION(typename M, Eigen::MatrixBase<M>)
VEXIL_STORAGE_SPECIALISATION(typename M, Eigen::EigenBase<M>)
VEXIL_STORAGE_SPECIALISATION(typename M, Eigen::PlainObjectBase<M>)
VEXIL_STORAGE_SPECIALISATION(typename M VEXIL_COMMA int O VEXIL_COMMA typename S, Eigen::Ref<M VEXIL_COMMA O VEXIL_COMMA S>)
