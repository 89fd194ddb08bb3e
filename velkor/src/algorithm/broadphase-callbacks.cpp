// The default collision callback over a geometry model.
#include "velkor/algorithm/broadphase-callbacks.hpp"

#include <sstream>
#include <stdexcept>

#include "velkor/algorithm/geometry-collision.hpp"
#include "velkor/multibody/collision-object.hpp"

namespace velkor {

namespace {

// The collision library's objects carry no type information: the broad-phase managers over a geometry model
// make sure that they hold nothing but their own collision objects before every pass.
const velkor::CollisionObject& geometryCollisionObject(ostrel::CollisionObject* o) {
  if (o == nullptr) throw std::invalid_argument("The collision callback was given no collision object.");
  // The cast is unchecked, so the object must really be a velkor::CollisionObject; any other kind
  // would be undefined behaviour.
  return *static_cast<const velkor::CollisionObject*>(o);
}

// One geometry index serves as a row of the pair mapping for the first object and as a column for
// the second, so both dimensions are tested along with the geometry list.
bool validIndex(const Eigen::DenseIndex index, const GeometryModel& model) {
  return index < (Eigen::DenseIndex)model.ngeoms && index >= 0 &&
         index < (Eigen::DenseIndex)model.geometryObjects.size() && index < model.collisionPairMapping.rows() &&
         index < model.collisionPairMapping.cols();
}

}  // namespace

void CollisionCallBackDefault::init() {
  // With accumulate set, the count and the first collision found carry over from one pass to the
  // next.
  if (accumulate) return;
  count = 0;
  collision = false;
  collisionPairIndex = -1;
}

bool CollisionCallBackDefault::collide(ostrel::CollisionObject* o1, ostrel::CollisionObject* o2) {
  const velkor::CollisionObject& object1 = geometryCollisionObject(o1);
  const velkor::CollisionObject& object2 = geometryCollisionObject(o2);
  const GeometryModel& geometry_model = getGeometryModel();
  GeometryData& geometry_data = getGeometryData();
  const Eigen::DenseIndex go1_index = static_cast<Eigen::DenseIndex>(object1.geometryObjectIndex);
  const Eigen::DenseIndex go2_index = static_cast<Eigen::DenseIndex>(object2.geometryObjectIndex);
  if (!validIndex(go1_index, geometry_model))
    throw std::invalid_argument("The following check on the input argument has failed: go1_index < "
                                "(Eigen::DenseIndex)geometry_model.ngeoms && go1_index >= 0");
  if (!validIndex(go2_index, geometry_model))
    throw std::invalid_argument("The following check on the input argument has failed: go2_index < "
                                "(Eigen::DenseIndex)geometry_model.ngeoms && go2_index >= 0");

  const int pair_value = geometry_model.collisionPairMapping(go1_index, go2_index);
  // A negative mapping value, or one past the pair list, means the two geometries form no
  // collision pair, which is skipped and not an error.
  if (pair_value < 0 || static_cast<std::size_t>(pair_value) >= geometry_model.collisionPairs.size()) return false;
  const PairIndex pair_index = static_cast<PairIndex>(pair_value);
  // The size test comes first so that a short activeCollisionPairs counts as inactive and is not
  // read out of range.
  if (pair_index >= geometry_data.activeCollisionPairs.size() || !geometry_data.activeCollisionPairs[pair_index])
    return false;
  const GeometryObject& go1 = geometry_model.geometryObjects[static_cast<std::size_t>(go1_index)];
  const GeometryObject& go2 = geometry_model.geometryObjects[static_cast<std::size_t>(go2_index)];
  if (go1.disableCollision || go2.disableCollision) return false;

  // Identity of the geometry pointers is compared, not shape. It is reached only for active,
  // enabled pairs, so a stale object in a skipped pair does not throw.
  if (object1.collisionGeometry().get() != go1.geometry.get() ||
      object2.collisionGeometry().get() != go2.geometry.get()) {
    std::ostringstream ss;
    ss << "The collision objects of collision pair #" << pair_index << " (" << go1_index << "," << go2_index
       << ") have not been updated and have missmatching pointers.";
    throw std::logic_error(ss.str());
  }

  // Counts the pairs handed to computeCollision, whether or not they collide.
  ++count;
  const bool res = computeCollision(geometry_model, geometry_data, pair_index);
  // Only the first hit is recorded: if pairs 3, 5 and 2 are tested in turn and 5 and 2 collide,
  // count grows by 3 and collisionPairIndex stays 5.
  if (res && !collision) {
    collision = true;
    collisionPairIndex = static_cast<std::int64_t>(pair_index);
  }
  return res && stopAtFirstCollision;
}

void CollisionCallBackDefault::done() {
  // The guard keeps the -1 set by init from being cast to a pair index; after a pass without
  // collision the geometry data keeps its earlier value.
  if (collision) getGeometryData().collisionPairIndex = static_cast<PairIndex>(collisionPairIndex);
}

}  // namespace velkor
