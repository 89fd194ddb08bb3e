#include "vexil/tracked-views.hpp"

#include <boost/python.hpp>
#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <typeindex>
#include <unordered_map>

#include "holder-types.hpp"
#include "vexil/reinit.hpp"

namespace vexil {

namespace {

/// Blocks of one size kept for reuse once freed: views are made and dropped by the thousand, and a block from
/// this list costs a few instructions where the general allocator costs a hundred. At most 4096 freed blocks
/// are kept. Constant-initialised and trivially destructible, so that it serves until the process ends.
template <std::size_t Size>
class BlockPool {
 public:
  constexpr BlockPool() = default;
  void* take() {
    if (Free* block = free_) {
      free_ = block->next;
      --count_;
      return block;
    }
    return ::operator new(Size);
  }
  void give(void* memory) {
    if (count_ == 4096) return ::operator delete(memory);
    Free* block = static_cast<Free*>(memory);
    block->next = free_;
    free_ = block;
    ++count_;
  }

 private:
  struct Free {
    Free* next;
  };
  static_assert(Size >= sizeof(Free), "a block holds the link of the list");
  Free* free_ = nullptr;
  std::size_t count_ = 0;
};

template <std::size_t Size>
BlockPool<Size> g_pool;

/// The allocator of the registry's nodes: single objects from the pool of their size.
template <typename T>
struct PoolAllocator {
  typedef T value_type;
  PoolAllocator() = default;
  template <typename U>
  PoolAllocator(const PoolAllocator<U>&) {}
  T* allocate(std::size_t n) {
    return static_cast<T*>(n == 1 ? g_pool<sizeof(T)>.take() : ::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) {
    if (n == 1)
      g_pool<sizeof(T)>.give(p);
    else
      ::operator delete(p);
  }
  template <typename U>
  bool operator==(const PoolAllocator<U>&) const {
    return true;
  }
  template <typename U>
  bool operator!=(const PoolAllocator<U>&) const {
    return false;
  }
};

struct Record;

/// What a tracked array holds past NumPy's own fields: the record of the view it belongs to (its own, for
/// the view the bridge made; that view's, for an array NumPy derived from it) and its place in the record's
/// list of arrays while the view is attached.
struct Links {
  Record* record;
  PyObject* prev;
  PyObject* next;
  bool linked;
};

/// One place of a view in the registry: a member of the list of views filed under one anchor.
struct Bucket;
struct Slot {
  Record* record;
  Bucket* bucket;
  Slot* prev;
  Slot* next;
  const void* anchor;
};

struct Bucket {
  Slot* head = nullptr;
  bool used = false;  // has had a view: counted among the empty buckets whenever it has none
};

/// A tracked view: the array the bridge made (`root`, the base of every array derived from it, so that it
/// dies last), the arrays that write into its storage while it is attached, its places in the registry while
/// attached (inline, or on the heap for a view filed under more anchors than that), the storage it was made
/// with and, once detached, what keeps the storage it shows.
struct Record {
  PyObject* root;
  PyObject* arrays = nullptr;
  Slot inlineSlots[Anchors::inlineCapacity];
  Slot* slots = inlineSlots;
  int filed = 0;
  bool attached = false;
  std::shared_ptr<void> storage;
  std::shared_ptr<void> released;
};

typedef std::unordered_map<const void*, Bucket, std::hash<const void*>, std::equal_to<const void*>,
                           PoolAllocator<std::pair<const void* const, Bucket>>>
    Registry;

Registry& registry() {
  static Registry buckets;
  return buckets;
}

Record* newRecord() { return new (g_pool<sizeof(Record)>.take()) Record; }

void deleteRecord(Record* record) {
  if (record->slots != record->inlineSlots) delete[] record->slots;
  record->~Record();
  g_pool<sizeof(Record)>.give(record);
}

std::size_t g_liveViews = 0;

PyTypeObject g_trackedType{};
Py_ssize_t g_linksOffset = 0;

bool isTrackedArray(PyObject* object) { return Py_TYPE(object) == &g_trackedType; }

Links& links(PyObject* array) { return *reinterpret_cast<Links*>(reinterpret_cast<char*>(array) + g_linksOffset); }

void link(Record* record, PyObject* array) {
  Links& l = links(array);
  l.record = record;
  l.prev = nullptr;
  l.next = record->arrays;
  if (record->arrays) links(record->arrays).prev = array;
  record->arrays = array;
  l.linked = true;
}

void unlink(PyObject* array) {
  Links& l = links(array);
  if (l.prev)
    links(l.prev).next = l.next;
  else
    l.record->arrays = l.next;
  if (l.next) links(l.next).prev = l.prev;
  l.prev = l.next = nullptr;
  l.linked = false;
}

/// Buckets left empty by their last view stay in the table, so that the next view of the same member finds its
/// bucket instead of making one; they are swept out when they outnumber the others (and 1024).
std::size_t g_emptyBuckets = 0;

void sweepEmptyBuckets() {
  Registry& buckets = registry();
  if (g_emptyBuckets <= 1024 || 2 * g_emptyBuckets <= buckets.size()) return;
  for (auto it = buckets.begin(); it != buckets.end();) it = it->second.head ? std::next(it) : buckets.erase(it);
  g_emptyBuckets = 0;
}

void unfile(Slot& slot) {
  Bucket* bucket = slot.bucket;
  if (slot.prev)
    slot.prev->next = slot.next;
  else
    bucket->head = slot.next;
  if (slot.next) slot.next->prev = slot.prev;
  if (!bucket->head) ++g_emptyBuckets;
}

void forget(Record* record) {
  if (!record->attached) return;
  record->attached = false;
  --g_liveViews;
  for (int k = record->filed - 1; k >= 0; --k) unfile(record->slots[k]);
  record->filed = 0;
}

/// Files `record` under each anchor; on failure nothing stays filed.
void file(Record* record, const Anchors& anchors) {
  sweepEmptyBuckets();  // here only: detaching walks buckets, which a sweep would remove
  if (anchors.size() > Anchors::inlineCapacity) record->slots = new Slot[std::size_t(anchors.size())];
  try {
    for (int k = 0; k < anchors.size(); ++k) {
      Bucket& bucket = registry()[anchors[k]];
      if (!bucket.head && bucket.used) --g_emptyBuckets;
      bucket.used = true;
      Slot& slot = record->slots[k];
      slot = Slot{record, &bucket, nullptr, bucket.head, anchors[k]};
      if (bucket.head) bucket.head->prev = &slot;
      bucket.head = &slot;
      record->filed = k + 1;
    }
  } catch (...) {
    for (int k = record->filed - 1; k >= 0; --k) unfile(record->slots[k]);
    record->filed = 0;
    throw;
  }
  record->attached = true;
  ++g_liveViews;
}

void detach(Record* record, const std::shared_ptr<void>& storage) {
  forget(record);
  if (storage) record->released = storage;
  while (PyObject* array = record->arrays) {
    PyArray_CLEARFLAGS(reinterpret_cast<PyArrayObject*>(array), NPY_ARRAY_WRITEABLE);
    unlink(array);
  }
}

/// The bytes [first, last) that `array` shows (first == last when it has no element).
void extent(PyArrayObject* array, char*& first, char*& last) {
  first = last = static_cast<char*>(PyArray_DATA(array));
  const npy_intp* shape = PyArray_DIMS(array);
  const npy_intp* strides = PyArray_STRIDES(array);
  npy_intp low = 0, high = 0;
  for (int k = 0; k < PyArray_NDIM(array); ++k) {
    if (shape[k] == 0) return;
    const npy_intp span = (shape[k] - 1) * strides[k];
    (span < 0 ? low : high) += span;
  }
  first += low;
  last += high + PyArray_ITEMSIZE(array);
}

/// Detaches `record`, whose memory lies in an object that stays alive and is about to be given other values
/// in place (a member of inline storage given another length, an object that takes a new value at the same
/// address): its arrays move to a copy of the values they show. Buffer exports made before (read-only) go on
/// showing the object's memory. Out of memory for the copy, the arrays only become read-only.
void detachCopying(Record* record) {
  PyArrayObject* root = reinterpret_cast<PyArrayObject*>(record->root);
  char *first, *last;
  extent(root, first, last);
  std::shared_ptr<char> copy(new (std::nothrow) char[std::size_t(last - first) + 1], std::default_delete<char[]>());
  if (copy) {
    std::memcpy(copy.get(), first, std::size_t(last - first));
    for (PyObject* array = record->arrays; array; array = links(array).next) {
      PyArrayObject_fields* fields = reinterpret_cast<PyArrayObject_fields*>(array);
      if (fields->data >= first && fields->data < last) fields->data = copy.get() + (fields->data - first);
    }
  }
  detach(record, copy);
}

// The tracked array type.

void deallocate(PyObject* self) {
  Links& l = links(self);
  if (l.linked) unlink(self);
  Record* record = l.record;
  if (record && record->root == self) {  // derived arrays hold the root: it goes last
    forget(record);
    deleteRecord(record);
  }
  PyArray_Type.tp_dealloc(self);
}

/// NumPy made `array` from `obj`: a view of the same storage stays a tracked array of the same view; any
/// other array (a copy, a result) becomes a plain one. Called by NumPy through the capsule that the type's
/// __array_finalize__ gives it (with no `obj` when the bridge makes the array, which files it).
int finalize(PyArrayObject* array, PyObject* obj) {
  if (!obj || obj == Py_None) return 0;
  PyObject* self = reinterpret_cast<PyObject*>(array);
  PyObject* base = PyArray_BASE(array);
  Record* record = base && isTrackedArray(base) ? links(base).record : nullptr;
  if (record && !PyArray_CHKFLAGS(array, NPY_ARRAY_OWNDATA)) {
    links(self).record = record;
    if (record->attached) link(record, self);
  } else {
    Py_SET_TYPE(self, &PyArray_Type);  // same allocator; the fields past NumPy's are left unused
  }
  return 0;
}

/// The same, called from Python on an array that NumPy made, as the helpers that keep subclasses
/// (np.broadcast_to, np.broadcast_arrays with subok=True) do: an array that belongs to a view already (all
/// that NumPy made of the type) is left as it is.
PyObject* finalizeFromPython(PyObject* self, PyObject* obj) {
  if (isTrackedArray(self) && !links(self).record && finalize(reinterpret_cast<PyArrayObject*>(self), obj) < 0)
    return nullptr;
  Py_RETURN_NONE;
}

PyMethodDef g_finalizeMethod = {"__array_finalize__", &finalizeFromPython, METH_O, nullptr};
PyObject* g_finalizeCapsule = nullptr;

/// The type's __array_finalize__: looked up on the type (as NumPy does when it makes an array) it is the
/// capsule of `finalize`, which NumPy calls directly; looked up on an array it is a method of the array.
PyObject* getFinalize(PyObject*, PyObject* array, PyObject*) {
  if (!array || array == Py_None) {
    Py_INCREF(g_finalizeCapsule);
    return g_finalizeCapsule;
  }
  return PyCFunction_New(&g_finalizeMethod, array);
}

PyTypeObject g_finalizeDescriptorType{};

/// Results that NumPy computes from tracked arrays are plain arrays, as from plain ones (0-d results become
/// scalars); an output array given by the caller is returned as it is.
PyObject* arrayWrap(PyObject*, PyObject* args) {
  if (PyTuple_GET_SIZE(args) < 1 || !PyArray_Check(PyTuple_GET_ITEM(args, 0))) {
    PyErr_SetString(PyExc_TypeError, "__array_wrap__ takes an array");
    return nullptr;
  }
  PyObject* result = PyTuple_GET_ITEM(args, 0);
  Py_INCREF(result);
  if (isTrackedArray(result)) return result;
  return PyArray_Return(reinterpret_cast<PyArrayObject*>(result));
}

PyObject* arrayPrepare(PyObject*, PyObject* args) {
  if (PyTuple_GET_SIZE(args) < 1 || !PyArray_Check(PyTuple_GET_ITEM(args, 0))) {
    PyErr_SetString(PyExc_TypeError, "__array_prepare__ takes an array");
    return nullptr;
  }
  PyObject* result = PyTuple_GET_ITEM(args, 0);
  Py_INCREF(result);
  return result;
}

PyObject* plainView(PyObject* self) {
  return PyArray_View(reinterpret_cast<PyArrayObject*>(self), nullptr, &PyArray_Type);
}

/// Printed, pickled and reduced as the plain array it shows.
PyObject* repr(PyObject* self) {
  PyObject* plain = plainView(self);
  if (!plain) return nullptr;
  PyObject* text = PyObject_Repr(plain);
  Py_DECREF(plain);
  return text;
}

PyObject* reduce(PyObject* self, PyObject*) {
  PyObject* plain = plainView(self);
  if (!plain) return nullptr;
  PyObject* result = PyObject_CallMethod(plain, "__reduce__", nullptr);
  Py_DECREF(plain);
  return result;
}

PyObject* reduceEx(PyObject* self, PyObject* protocol) {
  PyObject* plain = plainView(self);
  if (!plain) return nullptr;
  PyObject* result = PyObject_CallMethod(plain, "__reduce_ex__", "O", protocol);
  Py_DECREF(plain);
  return result;
}

/// Buffer exports are read-only: the bridge cannot reach a memoryview, or an array made from one, when the
/// storage moves.
int getBuffer(PyObject* self, Py_buffer* view, int flags) {
  if ((flags & PyBUF_WRITABLE) == PyBUF_WRITABLE) {
    PyErr_SetString(PyExc_BufferError,
                    "a view of native storage exports read-only buffers: write through the array itself");
    return -1;
  }
  if (PyArray_Type.tp_as_buffer->bf_getbuffer(self, view, flags) < 0) return -1;
  view->readonly = 1;
  return 0;
}

PyBufferProcs g_bufferProcs = {&getBuffer, nullptr};

PyMethodDef g_methods[] = {{"__array_wrap__", reinterpret_cast<PyCFunction>(&arrayWrap), METH_VARARGS, nullptr},
                           {"__array_prepare__", reinterpret_cast<PyCFunction>(&arrayPrepare), METH_VARARGS, nullptr},
                           {"__reduce__", reinterpret_cast<PyCFunction>(&reduce), METH_NOARGS, nullptr},
                           {"__reduce_ex__", reinterpret_cast<PyCFunction>(&reduceEx), METH_O, nullptr},
                           {nullptr, nullptr, 0, nullptr}};

struct ReferenceHolder {
  ReferenceLinkFunction link;
  bool seen;
};

std::map<std::type_index, ReferenceHolder>& referenceHolders() {
  static std::map<std::type_index, ReferenceHolder> holders;
  return holders;
}

}  // namespace

PyTypeObject* trackedArrayType() {
  static PyTypeObject* const type = [] {
    PyTypeObject& t = g_trackedType;
    Py_SET_REFCNT(reinterpret_cast<PyObject*>(&t), 1);  // a static type: never freed
    const Py_ssize_t align = alignof(Links);
    g_linksOffset = (PyArray_Type.tp_basicsize + align - 1) / align * align;
    t.tp_name = "vexil.TrackedView";
    t.tp_basicsize = g_linksOffset + static_cast<Py_ssize_t>(sizeof(Links));
    t.tp_dealloc = &deallocate;
    t.tp_repr = &repr;
    t.tp_as_buffer = &g_bufferProcs;
    t.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION;
    t.tp_doc =
        "A NumPy view of native storage: writes reach the object it was read from until that storage moves, "
        "after which it keeps the values it showed and is read-only.";
    t.tp_methods = g_methods;
    t.tp_base = &PyArray_Type;
    g_bufferProcs.bf_releasebuffer = PyArray_Type.tp_as_buffer->bf_releasebuffer;
    if (PyType_Ready(&t) < 0) boost::python::throw_error_already_set();
    PyTypeObject& descriptor = g_finalizeDescriptorType;
    Py_SET_REFCNT(reinterpret_cast<PyObject*>(&descriptor), 1);
    descriptor.tp_name = "vexil.ArrayFinalize";
    descriptor.tp_basicsize = sizeof(PyObject);
    descriptor.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION;
    descriptor.tp_descr_get = &getFinalize;
    if (PyType_Ready(&descriptor) < 0) boost::python::throw_error_already_set();
    PyArray_FinalizeFunc* function = &finalize;
    g_finalizeCapsule = PyCapsule_New(reinterpret_cast<void*>(function), nullptr, nullptr);
    PyObject* get = g_finalizeCapsule ? PyType_GenericAlloc(&descriptor, 0) : nullptr;
    if (!get || PyDict_SetItemString(t.tp_dict, "__array_finalize__", get) < 0) {
      Py_XDECREF(get);
      boost::python::throw_error_already_set();
    }
    Py_DECREF(get);
    PyType_Modified(&t);
    return &t;
  }();
  return type;
}

void trackView(PyArrayObject* array, PyObject* owner, const Anchors& anchors, const std::shared_ptr<void>& storage) {
  PyObject* self = reinterpret_cast<PyObject*>(array);
  Record* record = newRecord();
  record->root = self;
  record->storage = storage;
  links(self).record = record;  // from here on the array's deallocation frees the record
  file(record, anchors);
  link(record, self);
  setArrayOwner(array, owner);
}

bool hasTrackedViews(const void* anchor) {
  auto found = registry().find(anchor);
  return found != registry().end() && found->second.head;
}

void detachTrackedViews(const void* anchor, const std::shared_ptr<void>& storage) {
  // Each detach takes every place of one view, the first under the anchor among them; the bucket stays (only
  // filing sweeps). Nothing here allocates or throws.
  auto found = registry().find(anchor);
  if (found == registry().end()) return;
  const Bucket& bucket = found->second;
  while (bucket.head) detach(bucket.head->record, storage);
}

void detachTrackedViewsCopying(const void* anchor) {
  auto found = registry().find(anchor);
  if (found == registry().end()) return;
  const Bucket& bucket = found->second;
  while (bucket.head) detachCopying(bucket.head->record);
}

void detachTrackedViewsInside(const void* begin, std::size_t size, bool copying,
                              const std::shared_ptr<void>& storage) {
  // Anchors are addresses of objects that hold pointers or doubles (so 8-aligned), or one byte past one.
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(begin) & ~std::uintptr_t(7);
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(begin) + size;
  for (std::uintptr_t at = first; at < end; at += 8) {
    for (const void* anchor : {reinterpret_cast<const void*>(at), bufferAnchor(reinterpret_cast<const void*>(at))}) {
      auto found = registry().find(anchor);
      if (found == registry().end()) continue;
      const Bucket& bucket = found->second;
      while (Slot* slot = bucket.head) {
        // A view of the object's own memory shows its new value next: it keeps a copy of the old one.
        char *shown, *past;
        extent(reinterpret_cast<PyArrayObject*>(slot->record->root), shown, past);
        const bool inside = reinterpret_cast<std::uintptr_t>(shown) >= reinterpret_cast<std::uintptr_t>(begin) &&
                            reinterpret_cast<std::uintptr_t>(past) <= end;
        if (copying && inside)
          detachCopying(slot->record);
        else
          detach(slot->record, storage);
      }
    }
  }
}

std::size_t trackedViewCount() { return g_liveViews; }

bool isWrappedInstance(PyObject* object) {
  static PyTypeObject* const instances = boost::python::objects::class_type().get();
  return PyObject_TypeCheck(object, instances);
}

void registerReferenceHolder(const std::type_info& holder, ReferenceLinkFunction link, bool seen) {
  referenceHolders().emplace(std::type_index(holder), ReferenceHolder{link, seen});
  internal::forgetHolderTypes();
}

const void* internal::referenceHolderOf(const std::type_info& type) {
  auto found = referenceHolders().find(std::type_index(type));
  return found == referenceHolders().end() ? nullptr : &found->second;
}

namespace {

/// The object that keeps `reference` alive, when `reference` is an instance holding a plain pointer (what
/// `return_internal_reference`, `reference_existing_object` with a custodian, or a nurse-and-patient link
/// make): Boost.Python keeps the patient in a life-support object, the callback of a weak reference to the
/// nurse. Null when there is not exactly one such patient.
PyObject* custodianOf(PyObject* reference) {
  struct LifeSupport {  // Boost.Python's own layout of that object
    PyObject_HEAD
    PyObject* patient;
  };
  static PyTypeObject* lifeSupportType = nullptr;
  if (!Py_TYPE(reference)->tp_weaklistoffset) return nullptr;
  PyObject* custodian = nullptr;
  for (PyObject* ref = *PyObject_GET_WEAKREFS_LISTPTR(reference); ref;
       ref = reinterpret_cast<PyObject*>(reinterpret_cast<PyWeakReference*>(ref)->wr_next)) {
    PyObject* callback = reinterpret_cast<PyWeakReference*>(ref)->wr_callback;
    if (!callback) continue;
    if (!lifeSupportType && std::strcmp(Py_TYPE(callback)->tp_name, "Boost.Python.life_support") == 0)
      lifeSupportType = Py_TYPE(callback);
    if (Py_TYPE(callback) != lifeSupportType) continue;
    if (custodian) return nullptr;
    custodian = reinterpret_cast<LifeSupport*>(callback)->patient;
  }
  return custodian;
}

}  // namespace

PyObject* internal::valueOwner(PyObject* self) {
  namespace bo = boost::python::objects;
  for (int step = 0; self && step < 1 << 16; ++step) {
    if (!isWrappedInstance(self)) return nullptr;
    boost::python::instance_holder* holder = reinterpret_cast<bo::instance<>*>(self)->objects;
    if (!holder) return nullptr;
    const internal::HolderType& kind = internal::holderType(holder);
    if (const ReferenceHolder* found = static_cast<const ReferenceHolder*>(kind.reference)) {
      // A proxy that cannot reach its value now (past the end of a shrunk vector, an alternative that changed
      // kind) hands no address out: nothing to keep.
      try {
        const ReferenceLink link = found->link(holder);
        if (!link.value) return nullptr;  // a copy of its own
        self = link.through;
      } catch (...) {
        PyErr_Clear();
        return nullptr;
      }
    } else if (kind.holds == internal::Holds::Reference) {
      self = custodianOf(self);
    } else {
      return self;
    }
  }
  return nullptr;
}

bool referenceAnchors(PyObject* self, Anchors& anchors, const void* value) {
  namespace bo = boost::python::objects;
  // Whether the value lies in the buffer of a vector whose moves are all seen, held (through members) by an
  // element of the vector reached next: a vector that moves its elements unseen then moves that buffer along.
  bool inSeenBuffer = false;
  // A chain is as long as the nesting of its holders; one that does not end (references that keep each other
  // alive) gets no view.
  for (int step = 0; self; ++step) {
    if (step == 1 << 16) return false;
    const bool first = step == 0;
    if (!isWrappedInstance(self)) return true;
    boost::python::instance_holder* holder = reinterpret_cast<bo::instance<>*>(self)->objects;
    if (!holder) return true;
    const internal::HolderType& kind = internal::holderType(holder);
    const ReferenceHolder* found = static_cast<const ReferenceHolder*>(kind.reference);
    const ReferenceLink link = found ? found->link(holder) : ReferenceLink{nullptr, nullptr, nullptr};
    if (!link.value) {
      if (first && value) anchors.add(value);
      // A plain reference into a value of another object goes on through that object.
      PyObject* custodian = found || kind.holds != internal::Holds::Reference ? nullptr : custodianOf(self);
      if (custodian) {
        self = custodian;
        continue;
      }
      // The end of the chain: an instance that holds its value itself (or a copy of its own). A new
      // __init__ of it detaches what is filed under its holder, and what is filed inside its old value when
      // its class has a handler (every view reached through it is filed inside: under the value, a member
      // or a buffer of a vector in it), which spares the holder anchor.
      if (!kind.handler) anchors.add(holderAnchor(holder));
      return true;
    }
    if (!found->seen && !inSeenBuffer) return false;
    if (link.container) inSeenBuffer = found->seen;
    if (link.container)  // an element: found through the vector's buffer
      anchors.add(bufferAnchor(link.container));
    else if (anchors.size() == 0 || link.value != anchors.back())
      anchors.add(link.value);
    self = link.through;
  }
  return true;
}

}  // namespace vexil
