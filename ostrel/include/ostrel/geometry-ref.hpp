#pragma once
// A reference from a query record (a contact, a distance result) to a collision geometry it names.

#include <memory>

#include "ostrel/collision-geometry.hpp"

namespace ostrel {

/// What a contact or a distance result keeps of a geometry it names. The narrow phase fills it with a plain
/// pointer (it reads and assigns like a `const CollisionGeometry*`), which the records compare and never
/// dereference. A caller that owns the geometry through a shared pointer may `bind` that owner: the
/// record then keeps the geometry alive, and `lock` hands it out. Without an owner, `lock` gives nothing:
/// nothing vouches that the geometry behind the address still lives.
class GeometryRef {
 public:
  GeometryRef() = default;
  GeometryRef(const CollisionGeometry* geometry) : ptr_(geometry) {}  // NOLINT: reads as a plain pointer
  /// Naming the same geometry again keeps its owner; another geometry drops it.
  GeometryRef& operator=(const CollisionGeometry* geometry) {
    if (geometry != ptr_) {
      ptr_ = geometry;
      owner_.reset();
    }
    return *this;
  }

  operator const CollisionGeometry*() const { return ptr_; }  // NOLINT
  const CollisionGeometry* get() const { return ptr_; }
  const CollisionGeometry* operator->() const { return ptr_; }

  /// Takes `owner` as the owner of the named geometry when it owns that very geometry; else nothing.
  void bind(const std::shared_ptr<const CollisionGeometry>& owner) {
    if (owner && owner.get() == ptr_) owner_ = owner;
  }
  /// The geometry with shared ownership when an owner was bound; empty otherwise.
  const std::shared_ptr<const CollisionGeometry>& lock() const { return owner_; }

 private:
  const CollisionGeometry* ptr_ = nullptr;
  std::shared_ptr<const CollisionGeometry> owner_;
};

}  // namespace ostrel
