/*
 * Narrow-phase callback for a broad-phase traversal: it receives two candidate objects, finds the
 * collision pair that joins them, and tests that pair exactly. init() resets the tally, collide()
 * runs once per candidate couple, and done() publishes the first colliding pair to the geometry
 * data. The indices, the pair table and the geometry pointers are checked before use, because
 * model, data and broad-phase objects can drift apart. The value returned by collide() tells the
 * traversal whether to stop.
 */
#include "velkor/algorithm/geometry-callbacks.hpp"

#include <sstream>
#include <stdexcept>
#include <string>

#include "velkor/algorithm/geometry-collision.hpp"
#include "velkor/macros.hpp"
#include "velkor/multibody/collision-object.hpp"

namespace velkor {

namespace {

// Recovers the derived object that carries the geometry index; `which` only names the argument in
// the error text.
const CollisionObject& geometryCollisionObject(const ostrel::CollisionObject* object, const char* which) {
  // The null test comes first, so fromBase never sees a null pointer, and both failures end in the
  // same exception.
  const CollisionObject* go = object ? CollisionObject::fromBase(object) : nullptr;
  if (!go)
    throw std::invalid_argument(std::string("The collision object ") + which +
                                " is not a geometry collision object: it carries no geometry object index.");
  return *go;
}

std::string located(const char* file, const char* function, int line, const std::string& message) {
  std::ostringstream ss;
  ss << "From file: " << file << "\n"
     << "in function: " << function << "\n"
     << "at line: " << line << "\n"
     << "message: " << message << "\n";
  return ss.str();
}

}  // namespace

// In accumulate mode nothing is reset, so the count and the first colliding pair carry over from
// one traversal to the next.
void CollisionCallBackDefault::init() {
  if (accumulate) return;
  count = 0;
  collision = false;
  collisionPairIndex = kNoPair;
}

bool CollisionCallBackDefault::collide(ostrel::CollisionObject* o1, ostrel::CollisionObject* o2) {
  const CollisionObject& co1 = geometryCollisionObject(o1, "o1");
  const CollisionObject& co2 = geometryCollisionObject(o2, "o2");
  // Read as signed numbers, as the pair table indexes them: an index of 2^63 or more is refused too.
  const Eigen::DenseIndex go1_index = static_cast<Eigen::DenseIndex>(co1.geometryObjectIndex);
  const Eigen::DenseIndex go2_index = static_cast<Eigen::DenseIndex>(co2.geometryObjectIndex);
  VELKOR_CHECK_INPUT_ARGUMENT(go1_index < (Eigen::DenseIndex)geometry_model.ngeoms && go1_index >= 0);
  VELKOR_CHECK_INPUT_ARGUMENT(go2_index < (Eigen::DenseIndex)geometry_model.ngeoms && go2_index >= 0);
  const GeometryModel::MatrixXi& mapping = geometry_model.collisionPairMapping;
  // ngeoms is a separate counter from the table's dimensions, so passing the two checks above does
  // not yet make the lookup below in range.
  if (go1_index >= mapping.rows() || go2_index >= mapping.cols())
    throw std::invalid_argument("The GeometryModel is inconsistent: its pair table is smaller than ngeoms.");
  // A negative entry means that no pair joins the two objects: the couple is skipped without being
  // counted, and the traversal goes on.
  const int pair = mapping(go1_index, go2_index);
  if (pair < 0) return false;
  const std::size_t pair_index = static_cast<std::size_t>(pair);
  if (pair_index >= geometry_model.collisionPairs.size() || pair_index >= geometry_data.activeCollisionPairs.size())
    throw std::invalid_argument("The GeometryData was not built from this GeometryModel (or the model changed "
                                "since): pair " + std::to_string(pair_index) + " is past its pairs");
  if (!geometry_data.activeCollisionPairs[pair_index]) return false;
  const CollisionPair& cp = geometry_model.collisionPairs[pair_index];
  // The table is writable from Python: an entry that names another pair than the two objects is refused.
  const GeomIndex go1 = static_cast<GeomIndex>(go1_index), go2 = static_cast<GeomIndex>(go2_index);
  if (!((cp.first == go1 && cp.second == go2) || (cp.first == go2 && cp.second == go1)))
    throw std::invalid_argument("The GeometryModel is inconsistent: collisionPairMapping gives pair " +
                                std::to_string(pair_index) + " for the objects " + std::to_string(go1) + " and " +
                                std::to_string(go2) + ", which that pair does not join (its table was edited directly)");
  // Must precede the reads of geometryObjects below. Since the pair is known to join go1 and go2,
  // it also bounds the later lookups by those indices.
  if (cp.first >= geometry_model.geometryObjects.size() || cp.second >= geometry_model.geometryObjects.size())
    throw std::invalid_argument("The GeometryModel is inconsistent: pair " + std::to_string(pair_index) +
                                " names a geometry object past its objects.");
  if (geometry_model.geometryObjects[cp.first].disableCollision ||
      geometry_model.geometryObjects[cp.second].disableCollision)
    return false;

  // Counts the pairs that reach the exact test, whether or not they collide; inactive and disabled
  // ones have already returned.
  ++count;
  if (pair_index >= geometry_data.collisionRequests.size())
    throw std::invalid_argument("The GeometryData was not built from this GeometryModel (or the model changed "
                                "since): pair " + std::to_string(pair_index) + " has no collision request");
  // A copy: the stored request keeps its variant and distance bound.
  ostrel::CollisionRequest request = geometry_data.collisionRequests[pair_index];
  request.gjk_variant = ostrel::GJKVariant::NesterovAcceleration;

  // The broad-phase object holds its own geometry pointer. If the model's geometry was replaced
  // afterwards, the traversal used the old shape, so the mismatch is an error and not a missed
  // collision.
  if (co1.collisionGeometry().get() != geometry_model.geometryObjects[go1_index].geometry.get() ||
      co2.collisionGeometry().get() != geometry_model.geometryObjects[go2_index].geometry.get()) {
    std::ostringstream message;
    message << "go1: " << go1_index << " or go2: " << go2_index
            << " have not been updated and have missmatching pointers.";
    throw std::logic_error(located(__FILE__, __PRETTY_FUNCTION__, __LINE__, message.str()));
  }

  bool res;
  // std::invalid_argument derives from std::logic_error, so it is caught too and leaves as a plain
  // logic_error. Other exceptions pass through unchanged.
  try {
    res = computeCollision(geometry_model, geometry_data, pair_index, request);
  } catch (const std::logic_error& e) {
    std::ostringstream message;
    message << "Geometries with index go1: " << go1_index << " or go2: " << go2_index
            << " have produced an internal error within DORN-QUIB.\n what:\n"
            << e.what();
    throw std::logic_error(located(__FILE__, __PRETTY_FUNCTION__, __LINE__, message.str()));
  }
  // Only the first hit is recorded. If pairs 4 and 2 collide in that order, collisionPairIndex
  // stays 4.
  if (res && !collision) {
    collision = true;
    collisionPairIndex = pair_index;
  }
  // True ends the traversal, so a collision returns false when stopAtFirstCollision is off; the
  // outcome is to be read from `collision`.
  return res && stopAtFirstCollision;
}

// Without a collision, the index in geometry_data keeps its earlier value, so it has a meaning
// only when `collision` is true.
void CollisionCallBackDefault::done() {
  if (collision) geometry_data.collisionPairIndex = collisionPairIndex;
}

}  // namespace velkor
