#pragma once
// Shared pointers in archives: the archive library's layout, unchanged (class version 1, "px", the pointer
// with its class information and object identifier). Loading reads that pointer item itself rather than
// through the library's pointer load, which trusts what the archive says:
// - a class key of a class that has no pointer loader for the archive kind (an abstract base, a type that is
//   never stored through a pointer) made the library call through the missing loader; it is refused;
// - a record that refers back to an earlier object gets from the library the address of whichever object the
//   archive numbered so (an object of another class, a member read in place, a temporary since destroyed),
//   taken as an object of the class the record names; the geometry handed on was then no object at all. A
//   loaded pointer is handed on only when it is an object that a shared-pointer load of the same archive
//   read in full, seen as a T through the registered casts; anything else is refused.
// Every object read is read under a PointeeGuard of its own, so that an object of a class exported with
// SKALD_CLASS_EXPORT_KEY whose read fails part-way, or that is refused, is destroyed instead of lost.

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/detail/archive_serializer_map.hpp>
#include <boost/archive/detail/basic_pointer_iserializer.hpp>
#include <boost/archive/detail/iserializer.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/shared_ptr_helper.hpp>
#include <boost/serialization/singleton.hpp>
#include <boost/serialization/traits.hpp>
#include <boost/serialization/type_info_implementation.hpp>
#include <boost/serialization/void_cast.hpp>
#include <memory>
#include <type_traits>
#include <typeinfo>

#include "skald/class-version.hpp"
#include "skald/pointee-guard.hpp"

namespace skald {
namespace internal {

[[noreturn]] inline void unregisteredClass() {
  throw boost::archive::archive_exception(boost::archive::archive_exception::unregistered_class);
}

/// The pointer loader of the class `type` for `Archive`; a class without one is refused.
template <class Archive>
const boost::archive::detail::basic_pointer_iserializer* findPointerLoader(
    const boost::serialization::extended_type_info& type) {
  const boost::archive::detail::basic_serializer* found =
      boost::archive::detail::archive_serializer_map<Archive>::find(type);
  if (found == nullptr) unregisteredClass();
  return static_cast<const boost::archive::detail::basic_pointer_iserializer*>(found);
}

/// The pointer item "px" of a shared pointer to T: written by the library's pointer save, read by `load`
/// under `guard`, which owns the object that the read creates. It carries no class information of its own and
/// is never tracked, so that it reads the same bytes and elements as the library's pointer load.
template <typename T>
struct PointerItem
    : boost::serialization::traits<PointerItem<T>, boost::serialization::object_serializable,
                                   boost::serialization::track_never> {
  const PointeeGuard& guard;
  T* loaded = nullptr;

  explicit PointerItem(const PointeeGuard& g) : guard(g) {}

  template <class Archive>
  void serialize(Archive& ar, const unsigned int) {
    using boost::archive::detail::basic_pointer_iserializer;
    typedef typename boost::serialization::type_info_implementation<T>::type TypeInfo;
    LoadedPointees& pointees = ar.template get_helper<LoadedPointees>(LoadedPointees::key());
    // The pointer of an abstract class: no loader of its own (a loader of a class that objects could have
    // would be registered here in the archive's table of classes without its class information, which the
    // input archives count the table by).
    static_assert(std::is_abstract<T>::value, "skald reads shared pointers to abstract classes");
    void* raw = nullptr;
    const basic_pointer_iserializer* loader = ar.load_pointer(raw, nullptr, &findPointerLoader<Archive>);
    if (raw == nullptr) return;
    const void* object = boost::serialization::void_upcast(
        loader->get_eti(), boost::serialization::singleton<TypeInfo>::get_const_instance(), raw);
    if (object == nullptr) unregisteredClass();
    if (guard.object() == raw)
      pointees.add(object, typeid(T));  // a new object, read in full
    else if (guard.object() != nullptr || !pointees.contains(object, typeid(T)))
      unregisteredClass();
    loaded = static_cast<T*>(const_cast<void*>(object));
  }
};

/// Reads a shared pointer: the pointer item, then the archive's shared-pointer registry makes the pointer
/// share ownership with every other shared pointer of that archive to the same object. The guard lets go
/// once the item has been read, before the registry gives the object to the shared pointer (whose
/// constructor deletes it if it fails).
template <class Archive, typename T>
void loadShared(Archive& ar, std::shared_ptr<T>& target, const unsigned int version) {
  checkClassVersion<Archive>(version, "std::shared_ptr", 1);
  PointeeGuard guard;
  PointerItem<T> item(guard);
  ar >> boost::serialization::make_nvp("px", item);
  guard.release();
  ar.template get_helper<boost::serialization::shared_ptr_helper<std::shared_ptr>>(
        boost::serialization::shared_ptr_helper_id)
      .reset(target, item.loaded);
}

}  // namespace internal
}  // namespace skald

namespace boost {
namespace serialization {

// More specialised than the archive library's load of a shared pointer, hence chosen for these archives.
template <typename T>
void load(boost::archive::text_iarchive& ar, std::shared_ptr<T>& target, const unsigned int version) {
  skald::internal::loadShared(ar, target, version);
}
template <typename T>
void load(boost::archive::xml_iarchive& ar, std::shared_ptr<T>& target, const unsigned int version) {
  skald::internal::loadShared(ar, target, version);
}
template <typename T>
void load(boost::archive::binary_iarchive& ar, std::shared_ptr<T>& target, const unsigned int version) {
  skald::internal::loadShared(ar, target, version);
}

}  // namespace serialization
}  // namespace boost
