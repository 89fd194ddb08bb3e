/*
 * Keeps a set of the addresses of enlisted objects, guarded by a mutex, so that fromBase can tell
 * whether a base pointer may be downcast without reading the object behind it.
 */
#include "velkor/multibody/collision-object.hpp"

#include <mutex>
#include <unordered_set>

namespace velkor {

namespace {

struct Registry {
  std::mutex mutex;
  std::unordered_set<const ostrel::CollisionObject*> objects;
};

Registry& registry() {
  static Registry* instance = new Registry;  // never destroyed: objects may outlive static destruction
  return *instance;
}

}  // namespace

void CollisionObject::enlist(const CollisionObject* object) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  // Addresses are stored as base pointers because fromBase searches with one, and a derived
  // address may differ from it.
  r.objects.insert(static_cast<const ostrel::CollisionObject*>(object));
}

void CollisionObject::delist(const CollisionObject* object) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.objects.erase(static_cast<const ostrel::CollisionObject*>(object));
}

const CollisionObject* CollisionObject::fromBase(const ostrel::CollisionObject* object) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.objects.count(object) ? static_cast<const CollisionObject*>(object) : nullptr;
}

}  // namespace velkor
