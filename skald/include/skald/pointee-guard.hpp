#pragma once
// The owner of an object that a pointer load is reading. The archive library allocates and constructs the
// object a pointer names, reads it, and only once the read has returned gives it to the pointer: a read that
// throws part-way leaves the object owned by nothing. SKALD_CLASS_EXPORT_KEY(T, key) gives a concrete class
// its export key (as BOOST_CLASS_EXPORT_KEY2) and has every pointer load that constructs a T hand it to the
// innermost PointeeGuard of the thread, which destroys it unless the read completed (the shared pointer loads
// of skald/shared-pointer.hpp read under one). A class exported otherwise is lost when its read fails.

#include <boost/archive/detail/iserializer.hpp>
#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>
#include <set>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "skald/load-budget.hpp"

namespace skald {

/// Owns the first object claimed after it was made, and destroys it with itself unless released. Guards
/// nest (a geometry that holds a pointer of its own); a pointer load claims for the innermost one.
class SKALD_API PointeeGuard {
 public:
  PointeeGuard();
  ~PointeeGuard();
  PointeeGuard(const PointeeGuard&) = delete;
  PointeeGuard& operator=(const PointeeGuard&) = delete;

  /// The read completed: the object now belongs to the pointer that named it.
  void release() { object_ = nullptr; }

  /// The object claimed and not released, or null.
  const void* object() const { return object_; }

  /// Hands `object`, just constructed by a pointer load, to the innermost guard of the thread when that
  /// guard holds nothing yet; `destroy` destroys and frees it as the load allocated it.
  static void claim(void* object, void (*destroy)(void*));

 private:
  PointeeGuard* outer_;
  void* object_ = nullptr;
  void (*destroy_)(void*) = nullptr;
};

/// The objects that the shared-pointer loads of one archive have read in full, each by its address as the
/// type that the pointer points to. The archive keeps it as one of its helpers, beside its shared-pointer
/// registry: a pointer that refers back to an earlier object may be handed on only if it is one of these.
class SKALD_API LoadedPointees {
 public:
  /// The helper's identity in an archive, one for the process.
  static void* key();
  void add(const void* object, const std::type_info& as);
  bool contains(const void* object, const std::type_info& as) const;

 private:
  std::set<std::pair<const void*, std::type_index>> objects_;
};

namespace internal {

/// Destroys and frees a T that the archive library's pointer load constructed, with the library's allocator.
template <typename T>
void destroyPointee(void* object) {
  T* t = static_cast<T*>(object);
  t->~T();
  boost::archive::detail::heap_allocation<T>::invoke_delete(t);
}

/// The archive library's construction of a pointer load (the default constructor), the object then claimed
/// by the innermost guard. A constructor that throws leaves nothing to claim: the memory is freed here.
template <typename T>
void constructPointee(T* t) {
  try {
    boost::serialization::access::construct(t);
  } catch (...) {
    boost::archive::detail::heap_allocation<T>::invoke_delete(t);
    throw;
  }
  PointeeGuard::claim(t, &destroyPointee<T>);
}

}  // namespace internal
}  // namespace skald

#define SKALD_CLASS_EXPORT_KEY(T, K)                                   \
  BOOST_CLASS_EXPORT_KEY2(T, K)                                        \
  namespace boost {                                                    \
  namespace serialization {                                            \
  template <class Archive>                                             \
  void load_construct_data(Archive&, T* t, const unsigned int) {       \
    skald::internal::constructPointee(t);                              \
  }                                                                    \
  }                                                                    \
  }
