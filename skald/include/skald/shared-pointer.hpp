#pragma once
// Shared pointers in archives: the archive library's layout, unchanged ("px", the pointer with its class
// information and object identifier). Every shared pointer read from a text, XML or binary archive is read
// under a PointeeGuard of its own, so an object of a class exported with SKALD_CLASS_EXPORT_KEY whose read
// fails part-way is destroyed instead of lost (each failed load of a geometry model lost the geometry it was
// reading, a mesh's vertices, triangles and tree with it).

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/shared_ptr_helper.hpp>
#include <memory>

#include "skald/pointee-guard.hpp"

namespace skald {
namespace internal {

/// The archive library's load of a shared pointer, the read under a guard. The guard lets go once the read
/// has returned, before the shared pointer takes the object (whose constructor deletes it if it fails).
template <class Archive, typename T>
void loadShared(Archive& ar, std::shared_ptr<T>& target) {
  T* loaded = nullptr;
  {
    PointeeGuard guard;
    ar >> boost::serialization::make_nvp("px", loaded);
    guard.release();
  }
  ar.template get_helper<boost::serialization::shared_ptr_helper<std::shared_ptr>>(
        boost::serialization::shared_ptr_helper_id)
      .reset(target, loaded);
}

}  // namespace internal
}  // namespace skald

namespace boost {
namespace serialization {

// More specialised than the archive library's load of a shared pointer, hence chosen for these archives.
template <typename T>
void load(boost::archive::text_iarchive& ar, std::shared_ptr<T>& target, const unsigned int) {
  skald::internal::loadShared(ar, target);
}
template <typename T>
void load(boost::archive::xml_iarchive& ar, std::shared_ptr<T>& target, const unsigned int) {
  skald::internal::loadShared(ar, target);
}
template <typename T>
void load(boost::archive::binary_iarchive& ar, std::shared_ptr<T>& target, const unsigned int) {
  skald::internal::loadShared(ar, target);
}

}  // namespace serialization
}  // namespace boost
