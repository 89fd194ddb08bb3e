/*
 * Splits collision queries over a model into calls on one manager per joint and merges their
 * outcome into a single callback result. Construction fills the vector of managers, and the checks
 * and updates simply visit its elements. The three collide overloads differ only in which managers
 * they pair up: each hands its loop as a lambda to pass, which prepares the callback, runs the
 * loop, closes the callback and returns its collision flag.
 */
#pragma once

#include <stdexcept>

namespace velkor {

template <typename Manager>
TreeBroadPhaseManagerTpl<Manager>::TreeBroadPhaseManagerTpl(const Model* model, const GeometryModel* geometry_model,
                                                            GeometryData* geometry_data)
    : Base(model, geometry_model, geometry_data) {
  // A negative joint count becomes 0 here, since the cast to std::size_t would otherwise turn it
  // into a huge reservation.
  buildManagers(model->njoints > 0 ? static_cast<std::size_t>(model->njoints) : 0);
}

template <typename Manager>
TreeBroadPhaseManagerTpl<Manager>::TreeBroadPhaseManagerTpl(const TreeBroadPhaseManagerTpl& other) : Base(other) {
  // The count comes from the other tree's vector rather than from the model, so the copy has the
  // same number of elements even if njoints has changed since.
  buildManagers(other.broadphase_managers.size());
}

template <typename Manager>
void TreeBroadPhaseManagerTpl<Manager>::buildManagers(const std::size_t n) {
  // With no managers the vector stays empty: check() then returns true and the passes make no
  // library call.
  if (n == 0) return;
  // Reserved first: a per-joint manager is never relocated.
  broadphase_managers.reserve(n);
  for (std::size_t j = 0; j < n; ++j) {
    const GeometryObjectFilterSelectByJoint filter(j);
    broadphase_managers.push_back(BroadPhaseManager(model_ptr, geometry_model_ptr, geometry_data_ptr, filter));
  }
}

template <typename Manager>
bool TreeBroadPhaseManagerTpl<Manager>::check() const {
  for (const BroadPhaseManager& m : broadphase_managers)
    if (!m.check()) return false;
  return true;
}

template <typename Manager>
bool TreeBroadPhaseManagerTpl<Manager>::check(const CollisionCallBackBase& callback) const {
  for (const BroadPhaseManager& m : broadphase_managers)
    if (!m.check(callback)) return false;
  return true;
}

template <typename Manager>
void TreeBroadPhaseManagerTpl<Manager>::update(bool compute_local_aabb) {
  for (BroadPhaseManager& m : broadphase_managers) m.update(compute_local_aabb);
}

template <typename Manager>
void TreeBroadPhaseManagerTpl<Manager>::update(GeometryData* geometry_data) {
  if (geometry_data == nullptr) throw std::invalid_argument("update needs a geometry data, not None.");
  // Each per-joint manager refuses a geometry data not made for the model before switching to it.
  for (BroadPhaseManager& m : broadphase_managers) m.update(geometry_data);
  // Assigned last, so the tree keeps its former pointer when the argument is null or a per-joint
  // update throws.
  geometry_data_ptr = geometry_data;
}

namespace internal {

/// Sets the callback's accumulate flag for the length of a tree pass and gives it back, also when a
/// callback or the collision library throws.
class AccumulateScope {
 public:
  // The old flag is read into saved_ before the body overwrites it, so a caller who had already
  // set accumulate gets it back set.
  explicit AccumulateScope(CollisionCallBackBase& callback) : callback_(callback), saved_(callback.accumulate) {
    callback_.accumulate = true;
  }
  ~AccumulateScope() { callback_.accumulate = saved_; }
  AccumulateScope(const AccumulateScope&) = delete;
  AccumulateScope& operator=(const AccumulateScope&) = delete;

 private:
  CollisionCallBackBase& callback_;
  bool saved_;
};

}  // namespace internal

template <typename Manager>
template <typename Calls>
bool TreeBroadPhaseManagerTpl<Manager>::pass(CollisionCallBackBase* callback, const Calls& calls) const {
  if (callback == nullptr) throw std::invalid_argument("A collision pass needs a callback, not None.");
  // Done before init, so a throw here leaves the callback as the caller left it.
  for (const BroadPhaseManager& m : broadphase_managers) m.checkRegistrations();
  callback->init();
  {
    // The inner block ends the scope before done() runs, so done() sees the caller's own
    // accumulate value. If a call throws, the flag is still restored but done() is skipped.
    internal::AccumulateScope scope(*callback);
    calls(static_cast<ostrel::CollisionCallBackBase*>(callback));
  }
  callback->done();
  return callback->collision;
}

template <typename Manager>
bool TreeBroadPhaseManagerTpl<Manager>::collide(CollisionObject& object, CollisionCallBackBase* callback) const {
  return pass(callback, [&](ostrel::CollisionCallBackBase* cb) {
    for (const BroadPhaseManager& m : broadphase_managers) {
      m.library().collide(static_cast<ostrel::CollisionObject*>(&object), cb);
      // Leaves the lambda only; pass still restores the flag, calls done() and returns the result.
      if (callback->stop()) return;
    }
  });
}

template <typename Manager>
bool TreeBroadPhaseManagerTpl<Manager>::collide(CollisionCallBackBase* callback) const {
  return pass(callback, [&](ostrel::CollisionCallBackBase* cb) {
    const std::size_t n = broadphase_managers.size();
    // Written as i + 1 < n because n - 1 would wrap around for an empty vector. Three managers
    // give the pairs (0,1), (0,2) and (1,2); a single one gives none.
    for (std::size_t i = 0; i + 1 < n; ++i)
      for (std::size_t j = i + 1; j < n; ++j) {
        // In a const method the elements are const, while the second manager is passed to the
        // library through a mutable pointer.
        BroadPhaseManager& other = const_cast<BroadPhaseManager&>(broadphase_managers[j]);
        broadphase_managers[i].library().collide(&other.library(), cb);
        if (callback->stop()) return;
      }
  });
}

template <typename Manager>
bool TreeBroadPhaseManagerTpl<Manager>::collide(TreeBroadPhaseManagerTpl& other,
                                                CollisionCallBackBase* callback) const {
  // pass checks only this tree's managers, so the other tree's are checked here, ahead of the
  // callback's null test.
  for (const BroadPhaseManager& m : other.broadphase_managers) m.checkRegistrations();
  return pass(callback, [&](ostrel::CollisionCallBackBase* cb) {
    // The full product, equal indices included: trees of 2 and 3 managers make up to 6 calls.
    for (const BroadPhaseManager& mine : broadphase_managers)
      for (BroadPhaseManager& theirs : other.broadphase_managers) {
        mine.library().collide(&theirs.library(), cb);
        if (callback->stop()) return;
      }
  });
}

}  // namespace velkor
