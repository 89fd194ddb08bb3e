/*
 * Keeps a broad-phase manager of the collision library in step with a geometry model and its data,
 * then runs callback passes over it. Both constructors end in one set-up step that fills the
 * object array and registers the active entries by address. Each update validates first, then
 * settles activity, margins and world boxes in that order, and touches the registrations last.
 * Every pass first compares the library's registrations with the stored statuses, so it refuses to
 * run on a list that was altered from outside.
 */
#pragma once

#include <algorithm>
#include <functional>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

namespace velkor {

// The two index tables are inverses of each other: with objects 1 and 3 selected out of 4,
// selected_geometry_indices is {1, 3} and geometry_to_object_index is {-1, 0, -1, 1}. They must be
// filled before setUpCollisionObjects, which reads the selection and the statuses.
template <typename Manager>
BroadPhaseManagerTpl<Manager>::BroadPhaseManagerTpl(const Model* model, const GeometryModel* geometry_model,
                                                    GeometryData* geometry_data,
                                                    const GeometryObjectFilterBase& filter)
    : Base(model, geometry_model, geometry_data), manager() {
  selected_geometry_indices = filter.apply(geometry_model->geometryObjects);
  const std::size_t n = selected_geometry_indices.size();
  geometry_to_object_index.assign(geometry_model->geometryObjects.size(), -1);
  collision_object_status.assign(n, true);
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint64_t g = selected_geometry_indices[k];
    geometry_to_object_index[g] = static_cast<std::int64_t>(k);
    collision_object_status[k] = !geometry_model->geometryObjects[g].disableCollision;
  }
  // Zero until the first update sets the margins.
  collision_object_inflation = VectorXs::Zero(static_cast<Eigen::Index>(n));
  setUpCollisionObjects();
}

// Copying the objects or the library manager would leave registrations pointing into the other
// instance, so both are built anew. Margins restart at zero, and the model and data pointers are
// shared with the source.
template <typename Manager>
BroadPhaseManagerTpl<Manager>::BroadPhaseManagerTpl(const BroadPhaseManagerTpl& other)
    : Base(other),
      manager(),
      collision_object_inflation(VectorXs::Zero(other.collision_object_inflation.size())),
      selected_geometry_indices(other.selected_geometry_indices),
      geometry_to_object_index(other.geometry_to_object_index),
      collision_object_status(other.collision_object_status) {
  const GeometryObjectVector& objects = geometry_model_ptr->geometryObjects;
  // The model may have shrunk since the source was built; this test must precede
  // setUpCollisionObjects, which indexes the geometry objects without a bound check.
  for (const std::uint64_t g : selected_geometry_indices)
    if (g >= objects.size()) {
      std::ostringstream ss;
      ss << "The geometry model no longer holds geometry object " << g
         << " that the broad-phase manager was built on (it holds " << objects.size()
         << "): build a new manager instead of a copy.";
      throw std::invalid_argument(ss.str());
    }
  setUpCollisionObjects();
}

template <typename Manager>
void BroadPhaseManagerTpl<Manager>::setUpCollisionObjects() {
  const std::size_t n = selected_geometry_indices.size();
  const GeometryObjectVector& objects = geometry_model_ptr->geometryObjects;
  // All geometries are tested before the first object is created, so a missing one is reported by
  // index and name with nothing registered yet.
  for (const std::uint64_t g : selected_geometry_indices)
    if (!objects[g].geometry) {
      std::ostringstream ss;
      ss << "Geometry object " << g << " (" << objects[g].name << ") has no geometry.";
      throw std::invalid_argument(ss.str());
    }
  // Every address handed to the collision-library manager stays valid: no reallocation after this.
  collision_objects.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint64_t g = selected_geometry_indices[k];
    collision_objects.push_back(CollisionObject(objects[g].geometry, g, true));
    // Inactive objects still take their place in the array, which keeps position k aligned with
    // selected_geometry_indices[k] and lets update register them later.
    if (collision_object_status[k]) library().registerObject(&collision_objects.back());
  }
}

// Returns the position of p in collision_objects, or their number n when p is not the address of
// one of them.
template <typename Manager>
std::size_t BroadPhaseManagerTpl<Manager>::positionOf(const ostrel::CollisionObject* p) const {
  // Addresses are compared only: a foreign object is never read.
  const std::size_t n = collision_objects.size();
  if (n == 0) return n;
  // std::less gives a total order even for pointers into unrelated arrays, which the built-in <
  // does not guarantee.
  const std::less<const void*> before;
  const CollisionObject* first = collision_objects.data();
  if (before(p, first) || !before(p, first + n)) return n;
  // The byte distance is divided down to a position, then the address of that element is compared
  // with p, which rejects a pointer into the middle of an object. If an object took 200 bytes, a p
  // 450 bytes in would give k = 2, whose address lies at 400, so n is returned.
  const std::size_t k = static_cast<std::size_t>(reinterpret_cast<const char*>(p) -
                                                 reinterpret_cast<const char*>(first)) / sizeof(CollisionObject);
  return k < n && static_cast<const ostrel::CollisionObject*>(&collision_objects[k]) == p ? k : n;
}

// Equal counts plus distinct, active entries prove that the two sets are the same. With objects 0
// and 2 active, a registered list {0, 0} has the right length but fails on the second 0 through
// `seen`. `statuses` needs one entry per collision object.
template <typename Manager>
bool BroadPhaseManagerTpl<Manager>::registrationsMatch(const std::vector<bool>& statuses) const {
  const std::vector<ostrel::CollisionObject*> registered = library().getObjects();
  const std::size_t active = static_cast<std::size_t>(std::count(statuses.begin(), statuses.end(), true));
  if (registered.size() != active) return false;
  std::vector<bool> seen(collision_objects.size(), false);
  for (const ostrel::CollisionObject* p : registered) {
    const std::size_t k = positionOf(p);
    if (k == collision_objects.size() || !statuses[k] || seen[k]) return false;
    seen[k] = true;
  }
  return true;
}

template <typename Manager>
void BroadPhaseManagerTpl<Manager>::checkRegistrations() const {
  if (!registrationsMatch(collision_object_status))
    throw std::logic_error(
        "The collision-library manager of the broad-phase manager does not hold exactly its active collision "
        "objects (it was changed through getManager()); call update() first.");
}

template <typename Manager>
bool BroadPhaseManagerTpl<Manager>::check() const {
  const GeometryModel& geometry_model = *geometry_model_ptr;
  // Comes first because the loop below indexes the geometry objects by the stored selection.
  if (geometry_to_object_index.size() != geometry_model.geometryObjects.size()) return false;
  const std::vector<ostrel::CollisionObject*> registered = library().getObjects();
  if (registered.size() > collision_objects.size()) return false;
  const std::size_t active =
      static_cast<std::size_t>(std::count(collision_object_status.begin(), collision_object_status.end(), true));
  if (active != registered.size()) return false;
  // Duplicates collapse in this set, yet cannot slip through: the list is as long as the number of
  // active objects, and each of those must be found in it.
  const std::unordered_set<const ostrel::CollisionObject*> listed(registered.begin(), registered.end());
  for (std::size_t k = 0; k < selected_geometry_indices.size(); ++k) {
    const CollisionObject& object = collision_objects[k];
    const bool in_list = listed.count(static_cast<const ostrel::CollisionObject*>(&object)) > 0;
    if (collision_object_status[k]) {
      if (!in_list) return false;
      const std::shared_ptr<ostrel::CollisionGeometry> geometry = object.collisionGeometry();
      const ostrel::AABB& box = geometry->aabb_local;
      const double volume = box.width() * box.height() * box.depth();
      if (volume <= -std::numeric_limits<double>::infinity()) return false;
      if (geometry.get() != geometry_model.geometryObjects[selected_geometry_indices[k]].geometry.get()) return false;
    } else if (in_list) {
      return false;
    }
  }
  return true;
}

// Guards every index that update uses afterwards. It only reads, so a throw from here leaves the
// manager as it was.
template <typename Manager>
void BroadPhaseManagerTpl<Manager>::checkModels() const {
  const GeometryModel& geometry_model = *geometry_model_ptr;
  const GeometryData& geometry_data = *geometry_data_ptr;
  const GeometryObjectVector& objects = geometry_model.geometryObjects;
  if (geometry_to_object_index.size() != objects.size() || geometry_model.ngeoms != objects.size()) {
    std::ostringstream ss;
    ss << "The geometry model changed since the broad-phase manager was built (it had "
       << geometry_to_object_index.size() << " geometry objects, it has " << objects.size()
       << "): build a new manager.";
    throw std::invalid_argument(ss.str());
  }
  for (const std::uint64_t g : selected_geometry_indices)
    if (!objects[g].geometry) {
      std::ostringstream ss;
      ss << "Geometry object " << g << " (" << objects[g].name << ") has no geometry.";
      throw std::invalid_argument(ss.str());
    }
  // update reads oMg by geometry index, and the active flags and requests by pair index, so these
  // lengths must agree with the model.
  const std::size_t npairs = geometry_model.collisionPairs.size();
  if (geometry_data.oMg.size() != objects.size() || geometry_data.activeCollisionPairs.size() != npairs ||
      geometry_data.collisionRequests.size() != npairs)
    throw std::invalid_argument(
        "The geometry data was not built from the broad-phase manager's geometry model (or the model changed "
        "since): its placements, active pairs or collision requests have other lengths.");
  // Both members of a pair are used as indices into geometry_to_object_index when the margins are
  // computed.
  for (const CollisionPair& pair : geometry_model.collisionPairs)
    if (pair.first >= objects.size() || pair.second >= objects.size())
      throw std::invalid_argument("The geometry model has a collision pair of a geometry object it does not hold.");
}

template <typename Manager>
void BroadPhaseManagerTpl<Manager>::update(bool compute_local_aabb) {
  checkModels();
  const GeometryModel& geometry_model = *geometry_model_ptr;
  const GeometryData& geometry_data = *geometry_data_ptr;
  const std::size_t n = selected_geometry_indices.size();
  // Kept because the loop below overwrites the statuses while the library still holds the old
  // registrations.
  const std::vector<bool> previous_status = collision_object_status;

  std::vector<std::size_t> removals, additions;
  for (std::size_t k = 0; k < n; ++k) {
    const GeometryObject& object = geometry_model.geometryObjects[selected_geometry_indices[k]];
    // A geometry new to this object is measured by its own local box: computed first when asked for, or
    // when it was never computed (shapes are built without it), else it would read as flat.
    if (object.geometry.get() != collision_objects[k].collisionGeometry().get() &&
        (compute_local_aabb || object.geometry->aabb_local.isEmpty()))
      object.geometry->computeLocalAABB();
    const ostrel::AABB& box = object.geometry->aabb_local;
    const double volume = box.width() * box.height() * box.depth();
    // An object without volume leaves the broad phase even when it is enabled: a 1 x 1 x 0 box
    // gives 0. It comes back through the comparison below once its box has volume.
    if (volume <= 0) {
      if (collision_object_status[k]) {
        collision_object_status[k] = false;
        removals.push_back(k);
      }
      continue;
    }
    const bool wanted = !object.disableCollision;
    if (collision_object_status[k] == wanted) continue;
    collision_object_status[k] = wanted;
    (wanted ? additions : removals).push_back(k);
  }

  collision_object_inflation.setZero();
  for (std::size_t p = 0; p < geometry_model.collisionPairs.size(); ++p) {
    const CollisionPair& pair = geometry_model.collisionPairs[p];
    const std::int64_t ia = geometry_to_object_index[pair.first];
    const std::int64_t ib = geometry_to_object_index[pair.second];
    if (ia == -1 && ib == -1) continue;
    if (!geometry_data.activeCollisionPairs[p]) continue;
    if (geometry_model.geometryObjects[pair.first].disableCollision ||
        geometry_model.geometryObjects[pair.second].disableCollision)
      continue;
    const ostrel::CollisionRequest& request = geometry_data.collisionRequests[p];
    // Each object of a pair takes half of the distance, so the two boxes together cover all of it.
    // A break distance of 0.002 and a margin of 0.02 give 0.011 per object. An object in several
    // pairs keeps the largest half, and the zero start means that a negative sum does not shrink a
    // box.
    const double d = (request.break_distance + request.security_margin) * 0.5;
    if (ia != -1) collision_object_inflation[ia] = std::max(collision_object_inflation[ia], d);
    if (ib != -1) collision_object_inflation[ib] = std::max(collision_object_inflation[ib], d);
  }

  // Runs after the statuses are settled, so an object activated in this call gets its current
  // placement and geometry before it is registered.
  for (std::size_t k = 0; k < n; ++k) {
    if (!collision_object_status[k]) continue;
    const std::uint64_t g = selected_geometry_indices[k];
    CollisionObject& object = collision_objects[k];
    const SE3& oMg = geometry_data.oMg[g];
    object.setTransform(ostrel::Transform3s(oMg.rotation(), oMg.translation()));
    const std::shared_ptr<ostrel::CollisionGeometry>& geometry = geometry_model.geometryObjects[g].geometry;
    if (geometry.get() != object.collisionGeometry().get()) object.setCollisionGeometry(geometry, compute_local_aabb);
    object.computeAABB();
    // The margin goes on after computeAABB, since it widens the world box obtained from the new
    // placement and geometry.
    object.getAABB().expand(collision_object_inflation[static_cast<Eigen::Index>(k)]);
  }

  // A manager changed from outside (through getManager) is rebuilt from the statuses; else only changes move.
  const bool restore = !registrationsMatch(previous_status);
  if (restore) {
    library().clear();
    for (std::size_t k = 0; k < n; ++k)
      if (collision_object_status[k]) library().registerObject(&collision_objects[k]);
  } else {
    for (const std::size_t k : removals) library().unregisterObject(&collision_objects[k]);
    for (const std::size_t k : additions) library().registerObject(&collision_objects[k]);
  }
  // Comes last, once the boxes and the registrations are both final.
  library().update();
}

template <typename Manager>
void BroadPhaseManagerTpl<Manager>::update(GeometryData* geometry_data) {
  if (geometry_data == nullptr) throw std::invalid_argument("update needs a geometry data, not None.");
  GeometryData* previous = geometry_data_ptr;
  // checkModels reads the member pointer, so the new data is installed before it is tested and the
  // previous pointer is put back if the test throws.
  geometry_data_ptr = geometry_data;
  try {
    checkModels();
  } catch (...) {
    geometry_data_ptr = previous;
    throw;
  }
  update(false);
}

template <typename Manager>
ostrel::CollisionCallBackBase* BroadPhaseManagerTpl<Manager>::requiredCallback(CollisionCallBackBase* callback) {
  if (callback == nullptr) throw std::invalid_argument("A collision pass needs a callback, not None.");
  return callback;
}

// The result is the callback's own flag after the pass. Neither init nor done is called here, so a
// caller that needs them has to wrap the pass, as computeCollisions does.
template <typename Manager>
bool BroadPhaseManagerTpl<Manager>::collide(CollisionObject& object, CollisionCallBackBase* callback) const {
  ostrel::CollisionCallBackBase* cb = requiredCallback(callback);
  checkRegistrations();
  library().collide(static_cast<ostrel::CollisionObject*>(&object), cb);
  return callback->collision;
}

template <typename Manager>
bool BroadPhaseManagerTpl<Manager>::collide(CollisionCallBackBase* callback) const {
  ostrel::CollisionCallBackBase* cb = requiredCallback(callback);
  checkRegistrations();
  library().collide(cb);
  return callback->collision;
}

// Both managers take part with their registered objects, so the registrations of both are verified
// before the pass.
template <typename Manager>
bool BroadPhaseManagerTpl<Manager>::collide(BroadPhaseManagerTpl& other, CollisionCallBackBase* callback) const {
  ostrel::CollisionCallBackBase* cb = requiredCallback(callback);
  checkRegistrations();
  other.checkRegistrations();
  library().collide(&other.library(), cb);
  return callback->collision;
}

}  // namespace velkor
