#pragma once
// The spatial-hashing manager: objects filed in the grid cells of a scene box.

#include <map>

#include "ostrel/broadphase/broadphase-collision-manager.hpp"
#include "ostrel/broadphase/detail/spatial-hash.hpp"

namespace ostrel {

/// Files every object under the grid cells that the part of its box inside the scene box covers, in a hash
/// table of a fixed number of buckets; objects reaching outside the scene box are also kept in lists. A
/// collision search offers the objects of the buckets the query box covers (objects sharing a bucket
/// with it included: the callback filters), and the listed objects when the box reaches outside. A
/// distance search grows a box around the object until the bound drops, then searches the box of that
/// bound once more; it also ends once a search box has covered the whole scene.
///
/// Values and the table are held by value: a copy has its own table.
class SpatialHashingCollisionManager : public BroadPhaseCollisionManager {
 public:
  SpatialHashingCollisionManager(Scalar cell_size, const Vec3s& scene_min, const Vec3s& scene_max,
                                 unsigned int default_table_size = 1000);
  SpatialHashingCollisionManager(const SpatialHashingCollisionManager& other) = default;

  using BroadPhaseCollisionManager::registerObjects;
  using BroadPhaseCollisionManager::update;
  using BroadPhaseCollisionManager::getObjects;
  using BroadPhaseCollisionManager::collide;
  using BroadPhaseCollisionManager::distance;

  /// Registering an object twice counts it twice (size, self passes); its filing follows its current box.
  void registerObject(CollisionObject* obj) override;
  /// Removes every registration, from where the object was filed at its last registration or update.
  void unregisterObject(CollisionObject* obj) override;
  void setup() override {}
  void update(CollisionObject* obj) override;
  void update() override;
  void clear() override;
  void getObjects(std::vector<CollisionObject*>& objs) const override { objs = registered_objects_; }
  bool empty() const override { return registered_objects_.empty(); }
  std::size_t size() const override { return registered_objects_.size(); }

  bool collideObject(CollisionObject* obj, CollisionCallBackBase* callback) const override;
  bool selfCollide(CollisionCallBackBase* callback) const override;
  bool distanceObject(CollisionObject* obj, DistanceCallBackBase* callback, Scalar& bound) const override;
  bool selfDistance(DistanceCallBackBase* callback, Scalar& bound) const override;

  const AABB& sceneBox() const { return scene_box_; }
  std::size_t bucketCount() const { return table_.bucketCount(); }
  bool isPartiallyInside(const CollisionObject* obj) const;
  bool isOutside(const CollisionObject* obj) const;

 private:
  void file(CollisionObject* obj, const AABB& box);
  void unfile(CollisionObject* obj, const AABB& box);
  std::vector<CollisionObject*> collisionCandidates(const AABB& box) const;
  bool distancePass(CollisionObject* obj, const std::vector<CollisionObject*>& candidates,
                    DistanceCallBackBase* callback, Scalar& bound) const;

  std::vector<CollisionObject*> registered_objects_;
  std::vector<CollisionObject*> partially_inside_objects_;
  std::vector<CollisionObject*> outside_objects_;
  AABB scene_box_;
  Scalar cell_size_;
  std::map<CollisionObject*, AABB> object_boxes_;  // each object's box when last filed
  detail::SimpleHashTable<CollisionObject*> table_;
};

}  // namespace ostrel
