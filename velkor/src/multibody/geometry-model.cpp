// Geometry models: objects, collision pairs and the pair table kept in step.
#include "velkor/multibody/geometry-model.hpp"

#include <sstream>
#include <stdexcept>
#include <string>

#include "velkor/macros.hpp"

namespace velkor {

// Keeps three things in step: the object list, the pair list and a square table that gives, for
// two object indices in either order, the position of their pair in the pair list, or -1. Because
// the lists and the table can be edited from outside, the methods that change or query pairs, or
// add or remove objects, run this check before they use the table. Adding objects grows the table,
// removing one rebuilds it, and adding or removing a pair edits single entries. A broken model is
// refused with a message that names the first mismatch found.
void GeometryModel::checkConsistency() const {
  std::ostringstream ss;
  // The tests are chained because each relies on the one before: the pairs are looked up only once
  // the table is known to be ngeoms by ngeoms.
  if (geometryObjects.size() != ngeoms)
    ss << "geometryObjects holds " << geometryObjects.size() << " objects while ngeoms is " << ngeoms;
  else if (static_cast<GeomIndex>(collisionPairMapping.rows()) != ngeoms ||
           static_cast<GeomIndex>(collisionPairMapping.cols()) != ngeoms)
    ss << "collisionPairMapping is " << collisionPairMapping.rows() << " x " << collisionPairMapping.cols()
       << " while ngeoms is " << ngeoms;
  else
    for (std::size_t k = 0; k < collisionPairs.size(); ++k) {
      const CollisionPair& p = collisionPairs[k];
      // The range test must come before the table is read below, since it keeps that read inside
      // the table.
      if (p.first >= ngeoms || p.second >= ngeoms) {
        ss << "collision pair " << k << " (" << p.first << "," << p.second << ") names a geometry not below ngeoms ("
           << ngeoms << ")";
        break;
      }
      // This also catches a pair listed twice: if (1,3) stands at positions 0 and 2, its table
      // entry can match only one of them.
      if (collisionPairMapping(p.first, p.second) != static_cast<int>(k)) {
        ss << "collision pair " << k << " (" << p.first << "," << p.second
           << ") is not where collisionPairMapping says";
        break;
      }
    }
  if (!ss.str().empty())
    throw std::invalid_argument("The GeometryModel is inconsistent: " + ss.str() +
                                " (its vectors were edited directly)");
}

// Refuses an index equal to ngeoms as well as a larger one. Two equal indices pass here;
// addCollisionPair tests for those itself.
void GeometryModel::checkPairIndices(const CollisionPair& pair) const {
  if (pair.first >= ngeoms)
    throw std::invalid_argument(
        "The input pair.first is larger than the number of geometries contained in the GeometryModel");
  if (pair.second >= ngeoms)
    throw std::invalid_argument(
        "The input pair.second is larger than the number of geometries contained in the GeometryModel");
}

// Needs both indices below ngeoms and a table in step with the list; callers see to both. A known
// pair is ignored whichever way round it comes, so (5,2) after (2,5) adds nothing and the first
// order stays in the list.
void GeometryModel::appendPair(const CollisionPair& pair) {
  if (collisionPairMapping(pair.first, pair.second) != -1) return;
  // Taken before the push, so it is the position the new pair is about to get.
  const int k = static_cast<int>(collisionPairs.size());
  collisionPairs.push_back(pair);
  collisionPairMapping(pair.second, pair.first) = k;
  collisionPairMapping(pair.first, pair.second) = k;
}

// Derives the whole table from the pair list, resizing it to the current ngeoms. The count and the
// indices inside the pairs must already have their final values.
void GeometryModel::rebuildMapping() {
  collisionPairMapping.setConstant(static_cast<Eigen::Index>(ngeoms), static_cast<Eigen::Index>(ngeoms), -1);
  for (std::size_t k = 0; k < collisionPairs.size(); ++k) {
    collisionPairMapping(collisionPairs[k].first, collisionPairs[k].second) = static_cast<int>(k);
    collisionPairMapping(collisionPairs[k].second, collisionPairs[k].first) = static_cast<int>(k);
  }
}

GeomIndex GeometryModel::addGeometryObject(const GeometryObject& object) {
  // Objects go at the end, so the count before the call is the new object's index.
  const GeomIndex index = ngeoms;
  addGeometryObjects(GeometryObjectVector(1, object));
  return index;
}

void GeometryModel::addGeometryObjects(const GeometryObjectVector& objects) {
  checkConsistency();
  const Eigen::Index before = static_cast<Eigen::Index>(ngeoms);
  geometryObjects.insert(geometryObjects.end(), objects.begin(), objects.end());
  ngeoms = geometryObjects.size();
  const Eigen::Index n = static_cast<Eigen::Index>(ngeoms);
  // The resize keeps the old entries but leaves the new ones unset, so the new rows and columns
  // are filled with -1. Going from 3 to 5 objects fills the last 2 rows and last 2 columns; an
  // empty input fills nothing.
  collisionPairMapping.conservativeResize(n, n);
  collisionPairMapping.bottomRows(n - before).setConstant(-1);
  collisionPairMapping.rightCols(n - before).setConstant(-1);
}

// Adds the object only if its joint agrees with the joint of its parent frame. An object whose
// parent frame is not among the model's frames is added without that comparison.
GeomIndex GeometryModel::addGeometryObject(const GeometryObject& object, const Model& model) {
  checkConsistency();
  // Clamped at zero before the cast, since a negative count would turn into a huge unsigned one,
  // and capped by the vector's size so that the frame read below stays inside it.
  const std::size_t nframes = std::min<std::size_t>(static_cast<std::size_t>(std::max(model.nframes, 0)),
                                                    model.frames.size());
  if (object.parentFrame >= nframes) return addGeometryObject(object);
  const JointIndex frame_joint = model.frames[object.parentFrame].parentJoint;
  if (frame_joint != object.parentJoint)
    throw std::invalid_argument("The object joint parent and its frame joint parent do not match.");
  return addGeometryObject(object);
}

// Removes the first object of that name with the pairs that use it, then renumbers the rest.
// Removing object 2 from (0,2), (1,3), (3,4) leaves (1,2), (2,3).
void GeometryModel::removeGeometryObject(const std::string& name) {
  checkConsistency();
  const GeomIndex i = getGeometryId(name);
  if (i >= geometryObjects.size()) throw std::invalid_argument("Object " + name + " does not belong to model");
  for (auto it = collisionPairs.begin(); it != collisionPairs.end();) {
    if (it->first == i || it->second == i) {
      // erase returns the element after the removed one, so the iterator must not be advanced
      // again.
      it = collisionPairs.erase(it);
      continue;
    }
    // Objects behind the removed one move down by one place, and the indices stored in the pairs
    // must follow.
    if (it->first > i) --it->first;
    if (it->second > i) --it->second;
    ++it;
  }
  geometryObjects.erase(geometryObjects.begin() + static_cast<std::ptrdiff_t>(i));
  --ngeoms;
  // Both the positions of pairs and the indices in them may have changed, so the table is rebuilt,
  // after ngeoms has its new value.
  rebuildMapping();
}

// Linear search returning the first match, or the number of objects if there is none; callers test
// for that value.
GeomIndex GeometryModel::getGeometryId(const std::string& name) const {
  for (std::size_t i = 0; i < geometryObjects.size(); ++i)
    if (geometryObjects[i].name == name) return i;
  return geometryObjects.size();
}

bool GeometryModel::existGeometryName(const std::string& name) const {
  return getGeometryId(name) < geometryObjects.size();
}

void GeometryModel::addCollisionPair(const CollisionPair& pair) {
  checkPairIndices(pair);
  if (pair.first == pair.second) throw std::invalid_argument("The index of collision objects must not be equal.");
  checkConsistency();
  appendPair(pair);
}

// Replaces the current pairs. Two objects on the same joint are left out: for parent joints 1, 1,
// 2, 3, five of the six possible pairs are added, all but (0,1).
void GeometryModel::addAllCollisionPairs() {
  checkConsistency();
  removeAllCollisionPairs();
  for (GeomIndex i = 0; i < ngeoms; ++i)
    for (GeomIndex j = i + 1; j < ngeoms; ++j)
      if (geometryObjects[i].parentJoint != geometryObjects[j].parentJoint) appendPair(CollisionPair(i, j));
}

// Replaces the pairs by those marked in one triangle of the map, the upper or the lower; the
// diagonal and the other triangle are ignored. Pairs are stored with the smaller index first in
// both cases.
void GeometryModel::setCollisionPairs(const MatrixXb& collision_map, const bool upper) {
  VELKOR_CHECK_ARGUMENT_SIZE(static_cast<GeomIndex>(collision_map.rows()), ngeoms,
                             "Input map does not have the correct number of rows.");
  VELKOR_CHECK_ARGUMENT_SIZE(static_cast<GeomIndex>(collision_map.cols()), ngeoms,
                             "Input map does not have the correct number of columns.");
  checkConsistency();
  removeAllCollisionPairs();
  for (GeomIndex i = 0; i < ngeoms; ++i)
    for (GeomIndex j = i + 1; j < ngeoms; ++j)
      if (upper ? collision_map(i, j) : collision_map(j, i)) appendPair(CollisionPair(i, j));
}

// Does nothing if the pair is absent. Otherwise it clears both table entries, erases the pair and
// closes the gap in the stored positions.
void GeometryModel::removeCollisionPair(const CollisionPair& pair) {
  checkPairIndices(pair);
  checkConsistency();
  const int k = collisionPairMapping(pair.first, pair.second);
  if (k == -1) return;
  // The table is writable from outside: an entry that names no pair, or another pair, is refused.
  if (k < 0 || static_cast<std::size_t>(k) >= collisionPairs.size() || collisionPairs[k] != pair)
    throw std::invalid_argument("The GeometryModel is inconsistent: collisionPairMapping gives " + std::to_string(k) +
                                " for the pair (" + std::to_string(pair.first) + "," + std::to_string(pair.second) +
                                "), which is not where that pair is (its table was edited directly)");
  // Both entries must be cleared here: the loop below lowers only values above k, so an entry left
  // at k would point to the pair that moves into its place.
  collisionPairMapping(pair.second, pair.first) = -1;
  collisionPairMapping(pair.first, pair.second) = -1;
  collisionPairs.erase(collisionPairs.begin() + k);
  // Pairs behind position k move forward by one. With four pairs and k = 1, entries 2 and 3 become
  // 1 and 2. The upper triangle is scanned and each change copied to the lower one.
  const Eigen::Index n = collisionPairMapping.rows();
  for (Eigen::Index i = 0; i < n; ++i)
    for (Eigen::Index j = i + 1; j < n; ++j)
      if (collisionPairMapping(i, j) > k) {
        --collisionPairMapping(i, j);
        collisionPairMapping(j, i) = collisionPairMapping(i, j);
      }
}

void GeometryModel::removeAllCollisionPairs() {
  collisionPairs.clear();
  collisionPairMapping.setConstant(-1);
}

bool GeometryModel::existCollisionPair(const CollisionPair& pair) const {
  checkPairIndices(pair);
  checkConsistency();
  return collisionPairMapping(pair.first, pair.second) != -1;
}

// Returns the size of the pair list when the pair is absent. A position found earlier may shift
// once a pair or an object is removed.
PairIndex GeometryModel::findCollisionPair(const CollisionPair& pair) const {
  checkPairIndices(pair);
  checkConsistency();
  const int k = collisionPairMapping(pair.first, pair.second);
  return k == -1 ? collisionPairs.size() : static_cast<PairIndex>(k);
}

// Objects go through their own clone(), in the same order, so the copied pairs and table still
// refer to the right ones.
GeometryModel GeometryModel::clone() const {
  GeometryModel result;
  result.ngeoms = ngeoms;
  result.collisionPairs = collisionPairs;
  result.collisionPairMapping = collisionPairMapping;
  result.geometryObjects.reserve(geometryObjects.size());
  for (const GeometryObject& object : geometryObjects) result.geometryObjects.push_back(object.clone());
  return result;
}

// Order counts: the same objects or pairs listed in another order compare unequal.
bool GeometryModel::operator==(const GeometryModel& other) const {
  if (ngeoms != other.ngeoms) return false;
  if (geometryObjects.size() != other.geometryObjects.size()) return false;
  for (std::size_t i = 0; i < geometryObjects.size(); ++i)
    if (geometryObjects[i] != other.geometryObjects[i]) return false;
  if (collisionPairs.size() != other.collisionPairs.size()) return false;
  for (std::size_t k = 0; k < collisionPairs.size(); ++k)
    if (collisionPairs[k] != other.collisionPairs[k]) return false;
  // Tables of other sizes are unequal: nothing outside either one is read.
  if (collisionPairMapping.rows() != other.collisionPairMapping.rows() ||
      collisionPairMapping.cols() != other.collisionPairMapping.cols())
    return false;
  return collisionPairMapping == other.collisionPairMapping;
}

std::ostream& operator<<(std::ostream& os, const GeometryModel& model) {
  os << "Nb geometry objects = " << model.ngeoms << std::endl;
  // Never past the vector's end, even when it was edited directly.
  const std::size_t n = std::min<std::size_t>(model.ngeoms, model.geometryObjects.size());
  for (std::size_t i = 0; i < n; ++i) os << model.geometryObjects[i] << std::endl;
  return os;
}

}  // namespace velkor
