#pragma once
// NumPy views of the elements of a native vector whose elements own separate storage (dense dynamic
// matrices, boolean vectors). A view keeps the Python object that owns the vector alive, and before the
// vector releases or reallocates an element's storage (deletion, slice replacement, assignment of another
// size, a load) the views of that element are detached: the storage they show moves into their owner
// token and the element continues with a copy. A view therefore never reads or writes freed memory; once
// detached it shows the values the element had and no longer reaches the vector.

#include <Python.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "bindings/common/numpy-views.hpp"
#include "vexil/std-vector.hpp"
#include "vexil/vexil.hpp"

namespace velkor {
namespace python {
namespace internal {

/// What one outstanding view needs: the owner it keeps alive, where it points, and the storage it adopted
/// once detached.
struct ElementViewToken {
  PyObject* owner = nullptr;
  const void* container = nullptr;
  const void* data = nullptr;
  std::shared_ptr<void> adopted;
};

/// A Python object (a capsule) that owns `token`: registered while attached, released with the last view.
PyObject* newElementViewOwner(ElementViewToken* token);

/// The attached views of `container`, or null when it has none.
std::vector<void*>* attachedElementViews(const void* container);

/// Removes `token` from the attached views of its container.
void forgetElementView(ElementViewToken* token);

}  // namespace internal

/// Element i of `container`, whose Python owner is `owner`, as a NumPy array: a tracked view when the
/// shared-memory switch is on, else a copy (new reference).
template <typename Container>
PyObject* elementToNumpy(Container& container, std::size_t i, PyObject* owner) {
  typedef typename Container::value_type Element;
  Element& element = container[i];
  const bool view = vexil::NumpyType::sharedMemory();
  PyArrayObject* array = vexil::newArrayFromReference<Element>(element, true);
  boost::python::object wrapped = vexil::NumpyType::make(array);
  if (view && element.size() > 0) {
    std::unique_ptr<internal::ElementViewToken> token(new internal::ElementViewToken);
    token->container = &container;
    token->data = element.data();
    token->owner = owner;
    Py_INCREF(owner);
    PyObject* keeper = internal::newElementViewOwner(token.get());  // takes the token
    token.release();
    if (!keeper) boost::python::throw_error_already_set();
    vexil::setArrayOwner(array, keeper);
    Py_DECREF(keeper);
  }
  return boost::python::incref(wrapped.ptr());
}

/// Detaches the views of the elements [from, to) of `container` (see the header comment).
template <typename Container>
void detachElementViews(Container& container, std::size_t from, std::size_t to) {
  typedef typename Container::value_type Element;
  std::vector<void*>* views = internal::attachedElementViews(&container);
  if (!views || views->empty()) return;
  if (to > container.size()) to = container.size();
  for (std::size_t k = from; k < to; ++k) {
    const void* data = container[k].data();
    if (!data) continue;
    std::vector<internal::ElementViewToken*> matching;
    for (void* entry : *views) {
      internal::ElementViewToken* t = static_cast<internal::ElementViewToken*>(entry);
      if (t->data == data) matching.push_back(t);
    }
    if (matching.empty()) continue;
    Element fresh(container[k]);  // allocate first: a failure leaves everything attached
    std::shared_ptr<Element> kept = std::make_shared<Element>();
    kept->swap(container[k]);
    container[k].swap(fresh);
    for (internal::ElementViewToken* t : matching) {
      t->adopted = kept;
      internal::forgetElementView(t);
    }
    views = internal::attachedElementViews(&container);
    if (!views) return;
  }
}

template <typename Container>
void detachAllElementViews(Container& container) {
  detachElementViews(container, 0, container.size());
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
    if (vector) detachAllElementViews(*static_cast<Container*>(vector));
    return true;
  }
};

/// Indexing-suite hook of vectors whose elements are handed out as tracked views.
template <typename Container>
struct TrackedElementReleaseHook {
  static void beforeRelease(Container& c, std::size_t from, std::size_t to) { detachElementViews(c, from, to); }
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
}  // namespace internal
}  // namespace vexil
