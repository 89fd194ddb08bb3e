#pragma once
// Dense members of a wrapped value handed to Python as NumPy arrays, written once for both modules.
//
// With the shared-memory switch on, a member is a view that writes through to the value, tied to the
// Python instance `self` that wraps it:
// - a fixed-size member of a value that stays at its address while `self` lives, a new `__init__` included
//   (keepsAddressOnReinit: a value that `self` holds alone, or reaches through a stable reference), cannot
//   move: the array's base is `self`;
// - any other member (one of a vector's element, reached through an element or member proxy; one with
//   dynamic storage, which its owner may resize; one of a value that is shared, or kept alive by a new
//   `__init__`) is a tracked view (see vexil/tracked-views.hpp), filed under the value it was read from,
//   the storage block of a dynamic member, the buffers of the vectors it is reached through and the holder
//   of the instance at the end of that chain: it is detached, and becomes read-only, before that storage
//   moves or that instance is initialised again;
// - a member reached through a vector that native functions refill without detaching views (the results
//   of a geometry data) gets a read-only copy.
// With the switch off the result is a new array holding a copy, the caller's own.
//
// A value that a property computes (a 6x6 matrix built from an inertia, the action matrix of a placement)
// or copies is no member: the getter returns it by value, a new writable array of the caller's own.

#include <boost/python.hpp>

#include "bindings/common/member-references.hpp"
#include "vexil/tracked-views.hpp"
#include "vexil/vexil.hpp"

namespace velkor {
namespace python {

namespace internal {
/// Whether a matrix type keeps its coefficients in storage of its own, which a resize reallocates (a
/// dynamic size with a bound, such as the six entries of a gain vector, is stored inline).
template <typename MatType>
struct HasDynamicStorage : std::integral_constant<bool, MatType::MaxSizeAtCompileTime == Eigen::Dynamic> {};

/// Whether a matrix type keeps a length of its own in inline storage (a gain vector of at most six
/// entries): its views are filed under that storage, and detached with a copy of their values before the
/// length changes (vexil::detachTrackedViewsCopying), so that a writable view always has the member's shape.
template <typename MatType>
struct HasInlineLength : std::integral_constant<bool, MatType::SizeAtCompileTime == Eigen::Dynamic &&
                                                          MatType::MaxSizeAtCompileTime != Eigen::Dynamic> {};

/// `array` (a new reference, stolen) with its writeable flag cleared.
inline boost::python::object readOnly(PyArrayObject* array) {
  PyArray_CLEARFLAGS(array, NPY_ARRAY_WRITEABLE);
  return vexil::NumpyType::make(array);
}
}  // namespace internal

/// `block` as a tracked view filed under `anchors` that keeps `owner` alive (an empty block, which shows no
/// memory, as a plain array).
template <typename MatType, typename Derived>
boost::python::object trackedView(const Eigen::MatrixBase<Derived>& block, bool writeable, PyObject* owner,
                                  const vexil::Anchors& anchors) {
  const bool empty = block.size() == 0;
  PyArrayObject* array =
      vexil::newArrayView<MatType>(block, writeable, empty ? vexil::getPyArrayType() : vexil::trackedArrayType());
  boost::python::object wrapped = vexil::NumpyType::make(array);
  if (!empty) vexil::trackView(array, owner, anchors);
  return wrapped;
}

/// A copy of `value` as a read-only array of MatType's shape (what a member of storage that moves unseen
/// gives).
template <typename MatType, typename Derived>
boost::python::object readOnlyArray(const Eigen::MatrixBase<Derived>& value) {
  return internal::readOnly(vexil::newArrayFromMatrix<MatType>(value));
}

/// `block`, a part of the T wrapped by `self` (or of storage that T owns), as a NumPy array of MatType's
/// shape; see the header comment. When MatType is dynamic, `block` is the whole member (its owner detaches
/// the views with vexil::detachStorageViews(member) before resizing it).
template <typename MatType, typename T, typename Derived>
boost::python::object memberToNumpy(PyObject* self, T& value, const Eigen::MatrixBase<Derived>& block,
                                    bool writeable = true) {
  if (!vexil::NumpyType::sharedMemory()) return vexil::NumpyType::make(vexil::newArrayFromMatrix<MatType>(block));
  const bool dynamic = internal::HasDynamicStorage<MatType>::value || internal::HasInlineLength<MatType>::value;
  if (!dynamic && keepsAddressOnReinit<T>(self)) {
    PyArrayObject* array = vexil::newArrayView<MatType>(block, writeable);
    boost::python::object wrapped = vexil::NumpyType::make(array);
    vexil::setArrayOwner(array, self);
    return wrapped;
  }
  vexil::Anchors anchors;
  if (!vexil::referenceAnchors(self, anchors, &value)) return readOnlyArray<MatType>(block);
  if (dynamic) anchors.add(block.derived().data());
  return trackedView<MatType>(block, writeable, self, anchors);
}

template <typename MatType, typename T, typename Derived>
boost::python::object memberToNumpy(boost::python::back_reference<T&> self, const Eigen::MatrixBase<Derived>& block,
                                    bool writeable = true) {
  return memberToNumpy<MatType>(self.source().ptr(), self.get(), block, writeable);
}

/// A getter of the dense data member `member` of T, as memberToNumpy gives it.
template <typename T, typename MatType, MatType T::*member>
boost::python::object getMemberArray(boost::python::back_reference<T&> self) {
  return memberToNumpy<MatType>(self, self.get().*member);
}

/// Detaches the views of `target`, a dense member, before it takes a value of `size` entries, when its
/// storage moves (dynamic storage of another size) or its length changes in place (inline storage).
template <typename MatType>
void detachBeforeResize(MatType& target, Eigen::Index size) {
  if (target.size() == size) return;
  if constexpr (internal::HasDynamicStorage<MatType>::value) vexil::detachStorageViews(target);
  if constexpr (internal::HasInlineLength<MatType>::value) vexil::detachTrackedViewsCopying(target.data());
}

/// A setter of the dense data member `member` of T that detaches the member's views before the member
/// changes size (and so storage, or its shape).
template <typename T, typename MatType, MatType T::*member>
void setMemberArray(T& self, const MatType& value) {
  MatType& target = self.*member;
  detachBeforeResize(target, value.size());
  target = value;
}

}  // namespace python
}  // namespace velkor
