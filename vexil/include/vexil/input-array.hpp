#pragma once
// A read-only dense argument received without a copy where that is safe.
//
// A bound function that takes `const Eigen::VectorXd&` gets a new vector for every call: an allocation and a
// copy, which on the calls made in loops costs as much as the rest of the conversion. InputArray<MatType>
// accepts exactly the arrays MatType accepts, and views the array in place when the array owns its memory
// and holds MatType's scalars, natively, densely in MatType's order; any other array is copied as MatType
// would copy it. An array that does not own its memory may be a view of a native object (data.M, say) that
// the function itself writes while it reads the argument: such an array is always copied, so the function
// sees the values the array had at the call, as with a by-value argument.

#include <boost/python.hpp>
#include <new>
#include <utility>

#include "vexil/eigen-from-python.hpp"

namespace vexil {

/// The argument as the function reads it: `ref()` (or the conversion to a constant Eigen::Ref) refers either
/// to the array's memory or to the copy held here. Lives in Boost.Python's converter storage for one call.
template <typename MatType>
class InputArray {
 public:
  typedef Eigen::Ref<const MatType> RefType;

  explicit InputArray(const Eigen::Map<const MatType>& view) : ref_(view) {}
  explicit InputArray(MatType&& copy) : copy_(std::move(copy)), ref_(copy_) {}
  InputArray(const InputArray&) = delete;
  InputArray& operator=(const InputArray&) = delete;

  const RefType& ref() const { return ref_; }
  operator const RefType&() const { return ref_; }

 private:
  MatType copy_;  // empty when the array is viewed
  RefType ref_;
};

/// Whether `array` can be viewed in place by InputArray<MatType>.
template <typename MatType>
bool canViewInputInPlace(PyArrayObject* array) {
  typedef DenseTraits<MatType> Traits;
  const int flags = PyArray_FLAGS(array);
  if (!(flags & NPY_ARRAY_OWNDATA) || !(flags & NPY_ARRAY_ALIGNED) || !PyArray_ISNOTSWAPPED(array)) return false;
  const int type_num = PyArray_TYPE(array), own = NumpyScalar<typename Traits::Scalar>::type;
  if (type_num != own && !sameElementType(type_num, own)) return false;
  if (Traits::IsVector) return (flags & (NPY_ARRAY_C_CONTIGUOUS | NPY_ARRAY_F_CONTIGUOUS)) != 0;
  return (flags & (Traits::IsRowMajor ? NPY_ARRAY_C_CONTIGUOUS : NPY_ARRAY_F_CONTIGUOUS)) != 0;
}

template <typename MatType>
void constructInputArray(PyObject* obj, boost::python::converter::rvalue_from_python_stage1_data* memory) {
  typedef InputArray<MatType> Argument;
  void* storage =
      reinterpret_cast<boost::python::converter::rvalue_from_python_storage<Argument>*>(memory)->storage.bytes;
  PyArrayObject* array = reinterpret_cast<PyArrayObject*>(obj);
  if (canViewInputInPlace<MatType>(array)) {
    // The same view a constant reference takes, with the sizes checked the same way.
    const ArrayView view = mapNumpyArray<MatType>(array, swapOneDimensional<MatType>(array));
    new (storage) Argument(Eigen::Map<const MatType>(
        reinterpret_cast<const typename MatType::Scalar*>(view.data), view.rows, view.cols));
  } else {
    MatType copy;
    copyNumpyToMatrix<MatType>(array, copy);
    new (storage) Argument(std::move(copy));
  }
  memory->convertible = storage;
}

/// Registers the from-Python conversion of InputArray<MatType> (a dynamic-size dense type).
template <typename MatType>
void registerInputArray() {
  boost::python::converter::registry::push_back(&isConvertibleToMatrix<MatType>, &constructInputArray<MatType>,
                                                boost::python::type_id<InputArray<MatType>>(), &getPyArrayTypeConst);
}

}  // namespace vexil
