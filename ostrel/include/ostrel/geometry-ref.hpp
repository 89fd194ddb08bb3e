#pragma once
// A non-owning reference to a collision geometry that can tell whether the geometry still lives.

#include <memory>

#include "ostrel/collision-geometry.hpp"

namespace ostrel {

/// What a contact or a distance result keeps of a geometry it names: the address (compared, never
/// dereferenced by the records themselves) and a weak reference to the geometry's shared owners.
/// It reads and assigns like a `const CollisionGeometry*`, so the narrow phase fills it with a plain
/// pointer. `lock` gives the geometry only while it lives; a geometry that no shared pointer ever owned
/// (a local object of native code) is never handed out by `lock`, since nothing can vouch for it.
class GeometryRef {
 public:
  GeometryRef() = default;
  GeometryRef(const CollisionGeometry* geometry)  // NOLINT: reads as a plain pointer on purpose
      : ptr_(geometry), owner_(geometry ? geometry->weak_from_this() : std::weak_ptr<const CollisionGeometry>()) {}
  GeometryRef& operator=(const CollisionGeometry* geometry) { return *this = GeometryRef(geometry); }

  operator const CollisionGeometry*() const { return ptr_; }  // NOLINT
  const CollisionGeometry* get() const { return ptr_; }
  const CollisionGeometry* operator->() const { return ptr_; }

  /// The geometry with shared ownership while it lives; empty when null, destroyed or never shared.
  std::shared_ptr<const CollisionGeometry> lock() const {
    std::shared_ptr<const CollisionGeometry> alive = owner_.lock();
    return alive.get() == ptr_ ? alive : std::shared_ptr<const CollisionGeometry>();
  }

 private:
  const CollisionGeometry* ptr_ = nullptr;
  std::weak_ptr<const CollisionGeometry> owner_;
};

}  // namespace ostrel
