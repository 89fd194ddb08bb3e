#pragma once
// NumPy views of native storage that can be released or moved while the view lives: an element of a
// std::vector (or anything stored inside one), a dynamically sized matrix, a list held by shared pointer, a
// member of a value that a new `__init__` replaces (vexil/reinit.hpp).
//
// Such a view is an array of trackedArrayType(), a subclass of numpy.ndarray, filed in a registry under
// anchors: keys that the code which moves or releases the storage asks for (the address of the value the
// view was read from, the storage block of a dynamic matrix, bufferAnchor(&vector) for anything inside a
// vector's buffer, holderAnchor for everything reached through a Python instance). Before an operation moves or releases that storage, the code doing it detaches the
// views filed under its anchor: the old storage moves into a holder that the views own, so that a view
// never shows freed memory, and the views become read-only, so that a write into a view that no longer
// reaches its object raises instead of being lost.
//
// The arrays NumPy derives from a tracked view while it is attached (slices, transposes, reshapes, views of
// it, and views of those) are of the same type: they are detached with it. Buffer exports of a tracked array
// (memoryview, np.frombuffer) are read-only, since the bridge cannot reach what is made from them. An array
// that NumPy makes as a plain ndarray over the view's memory (np.asarray(view), view.view(np.ndarray)) is out
// of the bridge's reach.
//
// The registry is a hash table of anchors: filing, removal on a view's death and the look-up of an anchor
// take constant time whatever the number of live views. It is process-wide (both modules share it) and used
// only with the interpreter lock held.

#include <Python.h>

#include <boost/python/instance_holder.hpp>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "vexil/config.hpp"
#include "vexil/numpy.hpp"

namespace vexil {

/// The places a view is filed under: the value it was read from, the storage it shows, then the vectors and
/// values it is reached through, and the holder of the instance at the end of that chain. A chain may be as
/// long as the nesting of its holders (a child of a composite joint inside a composite inside a model): the
/// first places are stored inline, the others on the heap.
class Anchors {
 public:
  static constexpr int inlineCapacity = 8;

  Anchors() = default;
  explicit Anchors(const void* anchor) { add(anchor); }

  void add(const void* anchor) {
    if (size_ < inlineCapacity)
      first_[size_] = anchor;
    else
      more_.push_back(anchor);
    ++size_;
  }
  int size() const { return size_; }
  const void* operator[](int k) const { return k < inlineCapacity ? first_[k] : more_[std::size_t(k - inlineCapacity)]; }
  const void* back() const { return (*this)[size_ - 1]; }

 private:
  const void* first_[inlineCapacity];
  int size_ = 0;
  std::vector<const void*> more_;
};

/// The anchor of the views of anything that lies in the buffer of `vector` (its elements and their members):
/// one byte past the vector's address, so that it differs from the anchor of the vector itself, under which
/// views of elements with storage of their own are filed (their storage stays put when the vector moves them).
inline const void* bufferAnchor(const void* vector) { return static_cast<const char*>(vector) + 1; }

/// The array type of tracked views (a subclass of numpy.ndarray, made ready on first use).
VEXIL_DLLAPI PyTypeObject* trackedArrayType();

/// Files `view`, a new array of trackedArrayType() over native memory, under each of `anchors` and makes
/// `owner` its base, so that the memory outlives the view; `storage`, when given, is kept with the view (the
/// memory it shows, when `owner` may give it up). Throws error_already_set or bad_alloc when that fails; the
/// view must then be discarded (it keeps nothing alive).
VEXIL_DLLAPI void trackView(PyArrayObject* view, PyObject* owner, const Anchors& anchors,
                            const std::shared_ptr<void>& storage = nullptr);

/// Whether a view is filed under `anchor`.
VEXIL_DLLAPI bool hasTrackedViews(const void* anchor);

/// Detaches the views filed under `anchor`: each keeps `storage` alive (when given, beside what it kept
/// already) and becomes read-only, with every array derived from it. Never throws.
VEXIL_DLLAPI void detachTrackedViews(const void* anchor, const std::shared_ptr<void>& storage);

/// Detaches the views filed under `anchor`, which show memory that stays alive but is about to be given
/// other values in place (a member of inline storage whose length changes, an alternative of a variant that
/// changes kind): each keeps a copy of the values it showed. Never throws.
VEXIL_DLLAPI void detachTrackedViewsCopying(const void* anchor);

/// Detaches the views filed under any anchor inside the object [begin, begin + size), an object whose value
/// is about to be replaced while its old value stays alive for the views (`storage`, when given, keeps it).
/// With `copying` the object keeps its address and takes the new value there: the views of its own memory
/// keep a copy of the values they showed.
VEXIL_DLLAPI void detachTrackedViewsInside(const void* begin, std::size_t size, bool copying = false,
                                           const std::shared_ptr<void>& storage = nullptr);

/// The number of live views in the registry (for tests and benchmarks).
VEXIL_DLLAPI std::size_t trackedViewCount();

/// What a holder of a reference (an element proxy, a member proxy) tells about the value it reaches: the
/// value's address (null for a proxy that holds a copy of its own), the address of the vector in whose
/// buffer it lies (null for a member), and the Python object through which it is reached, when that object
/// may refer to storage that moves too (else null).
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

/// The anchor of every tracked view reached through the Python instance whose first holder is `holder`
/// (the end of its chain of references), when its class has no handler of a new `__init__`: that `__init__`
/// detaches them (vexil/reinit.hpp).
inline const void* holderAnchor(const boost::python::instance_holder* holder) { return holder; }

/// Adds to `anchors` the places that a view of a value wrapped by the Python instance `self` is reached
/// through, following the registered reference holders from `self`, then the holder anchor of the instance
/// at the end of the chain; `value`, when given, is added first when `self` itself holds the value (it is
/// the end of the chain). False when the chain passes a holder whose storage moves unseen: such a value
/// gets no view.
VEXIL_DLLAPI bool referenceAnchors(PyObject* self, Anchors& anchors, const void* value = nullptr);

/// Whether `object` is an instance of a Boost.Python class (the metatype looked up once).
VEXIL_DLLAPI bool isWrappedInstance(PyObject* object);

namespace internal {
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

/// Detaches the views of `storage` (a dense Eigen object with storage of its own), which are filed under
/// its storage block, before `storage` is resized or released: `storage` continues with a copy of its
/// values, the views with the old memory.
template <typename Storage>
void detachStorageViews(Storage& storage) {
  const void* data = storage.data();
  if (!data || !hasTrackedViews(data)) return;
  std::shared_ptr<Storage> kept = internal::keepStorage(storage);
  detachTrackedViews(data, kept);
}

/// Detaches every view filed under an element of `vector`, or under anything stored inside one, before
/// the vector moves, inserts, removes or reallocates elements. The vector continues with a copy.
template <typename Vector>
void detachElementViews(Vector& vector) {
  typedef typename Vector::value_type T;
  if constexpr (!std::is_same<T, bool>::value) {
    const void* anchor = bufferAnchor(&vector);
    if (!hasTrackedViews(anchor)) return;
    std::shared_ptr<Vector> kept = internal::keepStorage(vector);
    detachTrackedViews(anchor, kept);
  }
}

}  // namespace vexil
