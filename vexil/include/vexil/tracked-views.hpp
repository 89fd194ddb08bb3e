#pragma once
// NumPy views of native storage that can be released or moved while the view lives: an element of a
// std::vector (or anything stored inside one), a dynamically sized matrix. Each such view is filed under an
// anchor, the address of the native object it was read from (the element in its vector's buffer, or the
// object that owns the matrix). Before an operation releases or moves that storage, the code doing it
// detaches the views: the old storage moves into a holder that the views own, so that a view never shows
// freed memory, and each view becomes read-only, so that a write into a view that no longer reaches its
// object raises instead of being lost. Arrays that NumPy later makes from a view (slices) keep the flags
// they were made with.
//
// The registry is process-wide (both modules share it) and used only with the interpreter lock held.

#include <Python.h>

#include <boost/python/instance_holder.hpp>
#include <memory>
#include <type_traits>
#include <typeinfo>

#include "vexil/config.hpp"
#include "vexil/numpy.hpp"

namespace vexil {

/// The places a view is filed under: the value it was read from, then the vectors and values it is reached
/// through (a chain of references is short: a member of an element of a vector that is a member of an
/// element).
struct Anchors {
  static constexpr int capacity = 8;
  const void* at[capacity];
  int size = 0;

  Anchors() = default;
  explicit Anchors(const void* anchor) : size(1) { at[0] = anchor; }
  /// False when full: a chain that long is not followed (its value gets no view).
  bool add(const void* anchor) {
    if (size == capacity) return false;
    at[size++] = anchor;
    return true;
  }
  const void* back() const { return at[size - 1]; }
};

/// Files `view`, an array over native memory starting at `data`, under each of `anchors`. The view's base
/// becomes an object that keeps `owner` alive (and, once the view is detached, the storage it shows).
/// Throws error_already_set when Python refuses; the view is then unchanged.
VEXIL_DLLAPI void trackView(PyArrayObject* view, PyObject* owner, const Anchors& anchors, const void* data);
inline void trackView(PyArrayObject* view, PyObject* owner, const void* anchor, const void* data) {
  trackView(view, owner, Anchors(anchor), data);
}

/// What a holder of a reference (an element proxy, a member proxy) tells about the value it reaches: the
/// value's address (null for a proxy that holds a copy of its own), the address of the vector that stores
/// it (null for a member), and the Python object through which it is reached, when that object may refer
/// to storage that moves too (else null).
struct ReferenceLink {
  const void* value;
  const void* container;
  PyObject* through;
};
typedef ReferenceLink (*ReferenceLinkFunction)(boost::python::instance_holder* holder);

/// Registers the holder type `holder` (typeid of the holder object) as one whose value may move: where
/// every code path that moves it detaches the views first (`seen`), its views are tracked; else (a vector
/// that native functions refill) nothing may point into it.
VEXIL_DLLAPI void registerReferenceHolder(const std::type_info& holder, ReferenceLinkFunction link, bool seen = true);

/// Adds to `anchors` the places that a view of a value wrapped by the Python instance `self` is reached
/// through, following the registered reference holders from `self`. False when the chain passes a holder
/// whose storage moves unseen: such a value gets no view.
VEXIL_DLLAPI bool referenceAnchors(PyObject* self, Anchors& anchors);

/// Whether `object` is an instance of a Boost.Python class (the metatype looked up once).
VEXIL_DLLAPI bool isWrappedInstance(PyObject* object);

/// Whether a view is filed under an anchor in [begin, end) and shows storage starting at `data` (any
/// storage when `data` is null).
VEXIL_DLLAPI bool hasTrackedViews(const void* begin, const void* end, const void* data = nullptr);

/// Detaches the views that hasTrackedViews finds: each keeps `storage` alive and becomes read-only.
VEXIL_DLLAPI void detachTrackedViews(const void* begin, const void* end, const void* data,
                                     const std::shared_ptr<void>& storage);

namespace internal {
inline const void* pastAnchor(const void* anchor) { return static_cast<const char*>(anchor) + 1; }

/// Moves the content of `storage` into a new holder and gives `storage` a copy of it (allocated first, so
/// that a failure changes nothing): the holder keeps the memory that the views show.
template <typename Storage>
std::shared_ptr<Storage> keepStorage(Storage& storage) {
  Storage fresh(storage);
  std::shared_ptr<Storage> kept = std::make_shared<Storage>();
  kept->swap(storage);
  storage.swap(fresh);
  return kept;
}
}  // namespace internal

/// Detaches the views of `storage` (a dense Eigen object or a std::vector) filed under `anchor`, before
/// `storage` is resized or released: `storage` continues with a copy of its values, the views with the old
/// memory.
template <typename Storage>
void detachStorageViews(const void* anchor, Storage& storage) {
  const void* data = storage.data();
  if (!data || !hasTrackedViews(anchor, internal::pastAnchor(anchor), data)) return;
  std::shared_ptr<Storage> kept = internal::keepStorage(storage);
  detachTrackedViews(anchor, internal::pastAnchor(anchor), data, kept);
}

/// Detaches every view filed under an element of `vector`, or under anything stored inside one, before
/// the vector moves, inserts, removes or reallocates elements. The vector continues with a copy.
template <typename Vector>
void detachElementViews(Vector& vector) {
  typedef typename Vector::value_type T;
  if constexpr (!std::is_same<T, bool>::value) {
    if (vector.capacity() == 0) return;
    const char* begin = reinterpret_cast<const char*>(vector.data());
    const char* end = begin + vector.capacity() * sizeof(T);
    if (!hasTrackedViews(begin, end)) return;
    std::shared_ptr<Vector> kept = internal::keepStorage(vector);
    detachTrackedViews(begin, end, nullptr, kept);
  }
}

}  // namespace vexil
