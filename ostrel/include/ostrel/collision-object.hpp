#pragma once
// A collision geometry placed in the world.

#include <memory>
#include <stdexcept>

#include "ostrel/bv/aabb.hpp"
#include "ostrel/collision-geometry.hpp"
#include "ostrel/math/transform.hpp"

namespace ostrel {

/// A geometry (shared with its other holders), its placement in the world and its world-frame bounding
/// box. The box is computed by computeAABB, from the geometry's local box and the placement; it holds the
/// geometry wherever the placement puts it (the eight corners of the local box, moved).
class CollisionObject {
 public:
  explicit CollisionObject(const std::shared_ptr<CollisionGeometry>& geometry, bool compute_local_aabb = true)
      : geometry_(checked(geometry)) {
    init(compute_local_aabb);
  }
  CollisionObject(const std::shared_ptr<CollisionGeometry>& geometry, const Transform3s& tf,
                  bool compute_local_aabb = true)
      : geometry_(checked(geometry)), tf_(tf) {
    init(compute_local_aabb);
  }
  CollisionObject(const std::shared_ptr<CollisionGeometry>& geometry, const Matrix3s& R, const Vec3s& T,
                  bool compute_local_aabb = true)
      : geometry_(checked(geometry)), tf_(R, T) {
    init(compute_local_aabb);
  }

  OBJECT_TYPE getObjectType() const { return geometry_->getObjectType(); }
  NODE_TYPE getNodeType() const { return geometry_->getNodeType(); }

  /// World box of the geometry's local box under the placement; an empty local box gives an empty box.
  /// Halves are taken before differences so that unbounded boxes (largest finite corners) do not overflow.
  void computeAABB() {
    const AABB& local = geometry_->aabb_local;
    if ((local.min_.array() > local.max_.array()).any()) {
      aabb_ = AABB();
      return;
    }
    const Vec3s center = tf_.getRotation() * (local.min_ / 2 + local.max_ / 2) + tf_.getTranslation();
    const Vec3s half = tf_.getRotation().cwiseAbs() * (local.max_ / 2 - local.min_ / 2);
    aabb_.min_ = center - half;
    aabb_.max_ = center + half;
  }
  const AABB& getAABB() const { return aabb_; }
  AABB& getAABB() { return aabb_; }

  const Vec3s& getTranslation() const { return tf_.getTranslation(); }
  const Matrix3s& getRotation() const { return tf_.getRotation(); }
  const Transform3s& getTransform() const { return tf_; }
  void setTranslation(const Vec3s& T) { tf_.setTranslation(T); }
  void setRotation(const Matrix3s& R) { tf_.setRotation(R); }
  void setTransform(const Transform3s& tf) { tf_ = tf; }
  void setTransform(const Matrix3s& R, const Vec3s& T) { tf_ = Transform3s(R, T); }
  bool isIdentityTransform() const { return tf_.isIdentity(); }
  void setIdentityTransform() { tf_.setIdentity(); }

  void setCollisionGeometry(const std::shared_ptr<CollisionGeometry>& geometry, bool compute_local_aabb = true) {
    geometry_ = checked(geometry);
    init(compute_local_aabb);
  }
  const std::shared_ptr<CollisionGeometry>& collisionGeometry() const { return geometry_; }

 private:
  static const std::shared_ptr<CollisionGeometry>& checked(const std::shared_ptr<CollisionGeometry>& geometry) {
    if (!geometry) throw std::invalid_argument("CollisionObject: the geometry must not be None.");
    return geometry;
  }
  void init(bool compute_local_aabb) {
    if (compute_local_aabb) geometry_->computeLocalAABB();
    computeAABB();
  }

  std::shared_ptr<CollisionGeometry> geometry_;
  Transform3s tf_;
  AABB aabb_;
};

}  // namespace ostrel
