#pragma once
// NumPy views of the elements of native vectors (see vexil/tracked-views.hpp for the scheme).
//
// - Elements that own separate storage (dense dynamic matrices, boolean vectors) are filed under the vector
//   and their storage block, and keep their views when the vector moves them; before the vector releases or
//   reallocates an element's storage (deletion, slice replacement, assignment of another size, a load) the
//   views of that element are detached.
// - Fixed-size elements (3-vectors, 6x6 matrices) live in the vector's buffer: their views are filed under
//   the buffer (vexil::bufferAnchor) and detached before the vector moves its elements (see
//   ElementReleaseHook).
// A view keeps the Python object that owns the vector alive; once detached it is read-only and shows the
// values the element had.

#include <Python.h>

#include <algorithm>
#include <cstddef>

#include "bindings/common/member-views.hpp"
#include "vexil/std-vector.hpp"
#include "vexil/tracked-views.hpp"
#include "vexil/vexil.hpp"

namespace velkor {
namespace python {

namespace internal {
template <typename Element>
struct OwnsSeparateStorage : HasDynamicStorage<Element> {};
}  // namespace internal

/// Element i of `container`, whose Python owner is `owner`, as a NumPy array: a tracked view when the
/// shared-memory switch is on, else a copy (new reference).
template <typename Container>
PyObject* elementToNumpy(Container& container, std::size_t i, PyObject* owner) {
  typedef typename Container::value_type Element;
  Element& element = container[i];
  if (!vexil::NumpyType::sharedMemory())
    return boost::python::incref(vexil::NumpyType::make(vexil::newArrayFromMatrix<Element>(element)).ptr());
  // Filed under the vector's buffer when the element lies in it, else under the vector and the element's
  // storage; then under what the vector is reached through.
  vexil::Anchors anchors;
  if (internal::OwnsSeparateStorage<Element>::value) {
    anchors.add(&container);
    anchors.add(element.data());
  } else {
    anchors.add(vexil::bufferAnchor(&container));
  }
  if (!vexil::referenceAnchors(owner, anchors)) return boost::python::incref(readOnlyArray<Element>(element).ptr());
  return boost::python::incref(trackedView<Element>(element, true, owner, anchors).ptr());
}

/// Detaches the views of the elements [from, to) of `container`, whose elements own separate storage.
template <typename Container>
void detachElementStorageViews(Container& container, std::size_t from, std::size_t to) {
  if (to > container.size()) to = container.size();
  for (std::size_t k = from; k < to; ++k) vexil::detachStorageViews(container[k]);
}

template <typename Container>
void detachAllElementViews(Container& container) {
  detachElementStorageViews(container, 0, container.size());
}

/// Call policy of a function that takes a vector of tracked elements (argument N, counted from 0) by
/// reference and may release element storage (clear, resize, reassign): detaches its views first.
template <typename Container, std::size_t N, class Base = boost::python::default_call_policies>
struct DetachElementViews : Base {
  template <class ArgumentPackage>
  static bool precall(const ArgumentPackage& args) {
    if (!Base::precall(args)) return false;
    void* vector = boost::python::converter::get_lvalue_from_python(
        PyTuple_GET_ITEM(args, N), boost::python::converter::registered<Container>::converters);
    if (vector) {
      detachAllElementViews(*static_cast<Container*>(vector));
      vexil::detachElementViews(*static_cast<Container*>(vector));
    }
    return true;
  }
};

/// Detaches the views that `target = value` would leave on moved, released or retyped storage: those of the
/// elements that their new values give another kind or size (vexil::internal::beforeAssign), and, when the
/// length changes, every view filed under an element.
template <typename Vector>
void detachBeforeAssign(Vector& target, const Vector& value) {
  typedef vexil::internal::ElementReleaseHook<Vector> Hook;
  const std::size_t kept = std::min(target.size(), value.size());
  for (std::size_t k = 0; k < kept; ++k) vexil::internal::beforeAssign(target, k, value[k]);
  if (target.size() != value.size()) {
    Hook::beforeRelease(target, kept, target.size());
    Hook::beforeMove(target);
  }
}

/// `target = value`, detaching the views first (see detachBeforeAssign). Counted as an in-place edit, so
/// that the tables that follow from it are checked again before the next call.
template <typename Vector>
void assignVector(Vector& target, const Vector& value) {
  detachBeforeAssign(target, value);
  target = value;
  vexil::internal::noteInPlaceEdit();
}

/// A setter of the vector member `member` of T (see assignVector).
template <typename T, typename Vector, Vector T::*member>
void setMemberVector(T& self, const Vector& value) {
  assignVector(self.*member, value);
}

/// Indexing-suite hook of vectors whose elements own separate storage handed out as tracked views.
template <typename Container>
struct TrackedElementReleaseHook {
  static void beforeMove(Container& c) { vexil::detachElementViews(c); }
  static void beforeRelease(Container& c, std::size_t from, std::size_t to) { detachElementStorageViews(c, from, to); }
  static bool reallocatesOnAssign(const typename Container::value_type& current,
                                  const typename Container::value_type& value) {
    return current.size() != value.size();
  }
};

}  // namespace python
}  // namespace velkor

namespace vexil {
namespace internal {
template <>
struct ElementReleaseHook<std::vector<Eigen::MatrixXd>>
    : velkor::python::TrackedElementReleaseHook<std::vector<Eigen::MatrixXd>> {};
template <>
struct ElementReleaseHook<std::vector<vexil::VectorXb>>
    : velkor::python::TrackedElementReleaseHook<std::vector<vexil::VectorXb>> {};
template <>
struct ElementReleaseHook<std::vector<Eigen::VectorXd>>
    : velkor::python::TrackedElementReleaseHook<std::vector<Eigen::VectorXd>> {};
}  // namespace internal
}  // namespace vexil
