#pragma once
// One broad-phase manager per joint of a model: the tree broad-phase manager.

#include <vector>

#include "velkor/algorithm/broadphase-manager.hpp"

namespace velkor {

/// Element j of `broadphase_managers` holds the geometry objects carried by joint j. Its passes offer the
/// pairs of objects of different joints only (two geometries of one joint are never tested against each
/// other) and drive the callback as one pass: init, then the per-joint calls in accumulate mode with `stop`
/// asked after each, then done.
template <typename Manager>
class TreeBroadPhaseManagerTpl : public BroadPhaseManagerBase<TreeBroadPhaseManagerTpl<Manager>> {
 public:
  typedef BroadPhaseManagerBase<TreeBroadPhaseManagerTpl<Manager>> Base;
  typedef typename Base::Model Model;
  typedef BroadPhaseManagerTpl<Manager> BroadPhaseManager;
  typedef std::vector<BroadPhaseManager> BroadPhaseManagerVector;

  TreeBroadPhaseManagerTpl(const Model* model, const GeometryModel* geometry_model, GeometryData* geometry_data);
  /// The same references and as many per-joint managers as `other`, built anew from the geometry model.
  TreeBroadPhaseManagerTpl(const TreeBroadPhaseManagerTpl& other);
  TreeBroadPhaseManagerTpl& operator=(const TreeBroadPhaseManagerTpl&) = delete;

  /// Every per-joint manager's check.
  bool check() const;
  /// The callback was made for the geometry model and data of every per-joint manager.
  bool check(const CollisionCallBackBase& callback) const;
  /// Every per-joint manager's update.
  void update(bool compute_local_aabb = false);
  /// The tree and every per-joint manager refer to `geometry_data`, then update(false).
  void update(GeometryData* geometry_data);

  /// The object against each per-joint manager.
  bool collide(CollisionObject& object, CollisionCallBackBase* callback) const;
  /// Each pair of distinct per-joint managers (i < j).
  bool collide(CollisionCallBackBase* callback) const;
  /// Each per-joint manager of this tree against each of the other's.
  bool collide(TreeBroadPhaseManagerTpl& other, CollisionCallBackBase* callback) const;

  BroadPhaseManagerVector& getBroadPhaseManagers() { return broadphase_managers; }
  const BroadPhaseManagerVector& getBroadPhaseManagers() const { return broadphase_managers; }

 protected:
  void buildManagers(std::size_t n);
  template <typename Calls>
  bool pass(CollisionCallBackBase* callback, const Calls& calls) const;

  using Base::geometry_data_ptr;
  using Base::geometry_model_ptr;
  using Base::model_ptr;

  BroadPhaseManagerVector broadphase_managers;  ///< (njoints at construction) element j serves joint j
};

}  // namespace velkor

#include "velkor/algorithm/tree-broadphase-manager.hxx"
