// Collision tests and distances over a geometry model.
#include "velkor/algorithm/geometry-collision.hpp"

#include <limits>
#include <sstream>

#include "velkor/macros.hpp"

namespace velkor {

namespace {

ostrel::Transform3s toTransform(const SE3& placement) {
  return ostrel::Transform3s(placement.rotation(), placement.translation());
}

void checkPairIndex(const GeometryModel& geom_model, const PairIndex pair_id) {
  VELKOR_CHECK_INPUT_ARGUMENT(pair_id < geom_model.collisionPairs.size());
}

// Compares with ngeoms, not with the object vector; checkSizes establishes that the two agree.
void checkPairObjects(const GeometryModel& geom_model, const CollisionPair& pair) {
  VELKOR_CHECK_INPUT_ARGUMENT(pair.first < geom_model.ngeoms);
  VELKOR_CHECK_INPUT_ARGUMENT(pair.second < geom_model.ngeoms);
}

// The leading space and the final newline let it be glued into a sentence: pair 3 joining objects
// 1 and 4 gives " of collision pair #3 (1,4)".
std::string pairText(const PairIndex pair_id, const CollisionPair& pair) {
  std::ostringstream ss;
  ss << " of collision pair #" << pair_id << " (" << pair.first << "," << pair.second << ")\n";
  return ss.str();
}

// File, function and line come in as arguments because the macros expand where they are written;
// used in here, they would name this helper and not the throwing function.
std::string wrappedCollisionMessage(const char* file, const char* function, int line, const PairIndex pair_id,
                                    const CollisionPair& pair, const char* what) {
  std::ostringstream ss;
  ss << "From file: " << file << "\n"
     << "in function: " << function << "\n"
     << "at line: " << line << "\n"
     << "message: Problem when trying to check the collision" << pairText(pair_id, pair)
     << "dorn-quib original error:\n"
     << what << "\n\n";
  return ss.str();
}

// Indexes the vectors without any bounds test, so it may run only after checkGeometryDataOf. One
// disabled object is enough to exclude each pair it belongs to.
bool eligible(const GeometryModel& geom_model, const GeometryData& geom_data, const std::size_t i) {
  const CollisionPair& pair = geom_model.collisionPairs[i];
  return geom_data.activeCollisionPairs[i] && !geom_model.geometryObjects[pair.first].disableCollision &&
         !geom_model.geometryObjects[pair.second].disableCollision;
}

const char* const kOtherModel =
    "The GeometryData was not built from this GeometryModel (or the model changed since): ";

// Establishes the sizes that the other helpers index by without testing. It looks at sizes only,
// so data built from another model with equal counts gets past it and is left to checkPair.
void checkSizes(const GeometryModel& geom_model, const GeometryData& geom_data) {
  const std::size_t npairs = geom_model.collisionPairs.size();
  // Both vectors must match ngeoms, so that an object index below ngeoms is valid for the
  // geometries as well as for the placements oMg.
  if (geom_model.geometryObjects.size() != geom_model.ngeoms || geom_data.oMg.size() != geom_model.ngeoms)
    throw std::invalid_argument(std::string(kOtherModel) + "it has " + std::to_string(geom_data.oMg.size()) +
                                " placements for " + std::to_string(geom_model.ngeoms) + " geometry objects");
  // A pair added to the model after the data was built shows up here: 5 pairs against vectors of 4
  // entries throws.
  if (geom_data.activeCollisionPairs.size() != npairs || geom_data.collisionRequests.size() != npairs ||
      geom_data.collisionResults.size() != npairs || geom_data.distanceRequests.size() != npairs ||
      geom_data.distanceResults.size() != npairs || geom_data.collision_functors.size() != npairs ||
      geom_data.distance_functors.size() != npairs)
    throw std::invalid_argument(std::string(kOtherModel) + "its per-pair vectors do not have " +
                                std::to_string(npairs) + " entries");
}

// The pair's geometries exist and its two functors query them (sizes already checked).
void checkPair(const GeometryModel& geom_model, const GeometryData& geom_data, const std::size_t i) {
  const CollisionPair& pair = geom_model.collisionPairs[i];
  // The indices are checked before refersTo receives them with the object vector.
  checkPairObjects(geom_model, pair);
  // The functors are bound to particular geometries when they are built. Without this test, a
  // model whose objects changed while the counts stayed equal would be queried with the former
  // shapes.
  if (!geom_data.collision_functors[i].refersTo(geom_model.geometryObjects, pair.first, pair.second) ||
      !geom_data.distance_functors[i].refersTo(geom_model.geometryObjects, pair.first, pair.second))
    throw std::invalid_argument(std::string(kOtherModel) + "the queries of pair " + std::to_string(i) +
                                " are bound to other geometry objects");
}

// The pair test proper, on a checked pair.
bool collidePair(const GeometryModel& geom_model, GeometryData& geom_data, const PairIndex pair_id,
                 ostrel::CollisionRequest& collision_request) {
  const CollisionPair& pair = geom_model.collisionPairs[pair_id];
  // Overwrites the bound in the caller's request, which is why that parameter is not const. The
  // bound follows the margin: a security margin of 0.02 gives 0.02 plus kCollisionDistanceMargin.
  collision_request.distance_upper_bound = collision_request.security_margin + kCollisionDistanceMargin;
  ostrel::CollisionResult& result = geom_data.collisionResults[pair_id];
  // The result object is reused from call to call, so contacts of an earlier query are dropped
  // before isCollision() is read.
  result.clear();
  // The placements are read from oMg as they stand, so they must have been updated for the current
  // configuration. Their order follows the pair's first and second objects, as the functor
  // expects.
  const ostrel::Transform3s tf1 = toTransform(geom_data.oMg[pair.first]);
  const ostrel::Transform3s tf2 = toTransform(geom_data.oMg[pair.second]);
  // invalid_argument is a subclass of logic_error, so its handler has to come first; in the
  // reverse order the more specific type would be lost to callers.
  try {
    geom_data.collision_functors[pair_id](tf1, tf2, collision_request, result);
  } catch (const std::invalid_argument& e) {
    throw std::invalid_argument(
        wrappedCollisionMessage(__FILE__, __PRETTY_FUNCTION__, __LINE__, pair_id, pair, e.what()));
  } catch (const std::logic_error& e) {
    throw std::logic_error(wrappedCollisionMessage(__FILE__, __PRETTY_FUNCTION__, __LINE__, pair_id, pair, e.what()));
  }
  return result.isCollision();
}

// The distance measure proper, on a checked pair.
ostrel::DistanceResult& measurePair(const GeometryModel& geom_model, GeometryData& geom_data,
                                    const PairIndex pair_id) {
  const CollisionPair& pair = geom_model.collisionPairs[pair_id];
  // The request is const here: unlike the collision test, measuring a distance leaves the stored
  // settings unchanged.
  const ostrel::DistanceRequest& request = geom_data.distanceRequests[pair_id];
  ostrel::DistanceResult& result = geom_data.distanceResults[pair_id];
  result.clear();
  const ostrel::Transform3s tf1 = toTransform(geom_data.oMg[pair.first]);
  const ostrel::Transform3s tf2 = toTransform(geom_data.oMg[pair.second]);
  // Only invalid_argument is given the pair's description; any other exception leaves as it was
  // thrown.
  try {
    geom_data.distance_functors[pair_id](tf1, tf2, request, result);
  } catch (const std::invalid_argument& e) {
    throw std::invalid_argument("Problem when trying to compute the distance" + pairText(pair_id, pair) +
                                "dorn-quib original error:\n" + e.what() + "\n");
  }
  return result;
}

}  // namespace

// Costs one pass over all pairs, so the functions that loop call it once up front and then use the
// unchecked helpers. Sizes go first because checkPair indexes the per-pair vectors.
void checkGeometryDataOf(const GeometryModel& geom_model, const GeometryData& geom_data) {
  checkSizes(geom_model, geom_data);
  for (std::size_t i = 0; i < geom_model.collisionPairs.size(); ++i) checkPair(geom_model, geom_data, i);
}

// Tests the pair even if it is inactive or one of its objects has collisions disabled; those flags
// count only in the functions that loop over pairs.
bool computeCollision(const GeometryModel& geom_model, GeometryData& geom_data, const PairIndex pair_id,
                      ostrel::CollisionRequest& collision_request) {
  VELKOR_CHECK_INPUT_ARGUMENT(geom_model.collisionPairs.size() == geom_data.collisionResults.size());
  // The index has to be validated before checkPair, which uses it directly.
  checkPairIndex(geom_model, pair_id);
  checkSizes(geom_model, geom_data);
  checkPair(geom_model, geom_data, pair_id);
  return collidePair(geom_model, geom_data, pair_id, collision_request);
}

bool computeCollision(const GeometryModel& geom_model, GeometryData& geom_data, const PairIndex pair_id) {
  checkPairIndex(geom_model, pair_id);
  // Guards the element access in the return statement, which happens before the called overload
  // can run its own checks.
  if (pair_id >= geom_data.collisionRequests.size())
    throw std::invalid_argument("The following check on the input argument has failed: "
                                "geom_model.collisionPairs.size() == geom_data.collisionRequests.size()");
  // The stored request is passed by reference, so its distance bound is updated in geom_data.
  return computeCollision(geom_model, geom_data, pair_id, geom_data.collisionRequests[pair_id]);
}

// Each pair is checked before the first query, so a bad pair throws even if it is inactive or
// would come after the first collision.
bool computeCollisions(const GeometryModel& geom_model, GeometryData& geom_data, const bool stopAtFirstCollision) {
  checkGeometryDataOf(geom_model, geom_data);
  bool isColliding = false;
  for (std::size_t i = 0; i < geom_model.collisionPairs.size(); ++i) {
    if (!eligible(geom_model, geom_data, i)) continue;
    const bool res = collidePair(geom_model, geom_data, i, geom_data.collisionRequests[i]);
    // Keeps the lowest colliding index. If pairs 1 and 3 collide, collisionPairIndex is 1 in both
    // modes, but stopping early leaves pairs 2 and 3 untested, with their former results. If
    // nothing collides, the index is not written.
    if (res && !isColliding) {
      isColliding = true;
      geom_data.collisionPairIndex = i;
      if (stopAtFirstCollision) return true;
    }
  }
  return isColliding;
}

// Returns a reference into geom_data.distanceResults, so the next measure of the same pair
// overwrites it. As with the single collision test, the active and disabled flags are not
// consulted.
ostrel::DistanceResult& computeDistance(const GeometryModel& geom_model, GeometryData& geom_data,
                                        const PairIndex pair_id) {
  checkPairIndex(geom_model, pair_id);
  VELKOR_CHECK_INPUT_ARGUMENT(geom_model.collisionPairs.size() == geom_data.collisionResults.size());
  checkSizes(geom_model, geom_data);
  checkPair(geom_model, geom_data, pair_id);
  return measurePair(geom_model, geom_data, pair_id);
}

std::size_t computeDistances(const GeometryModel& geom_model, GeometryData& geom_data) {
  checkGeometryDataOf(geom_model, geom_data);
  const std::size_t n = geom_model.collisionPairs.size();
  // The number of pairs stands for "none": it is returned when there is no eligible pair, so
  // callers must compare with it before indexing.
  std::size_t best = n;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < n; ++i) {
    if (!eligible(geom_model, geom_data, i)) continue;
    const double d = measurePair(geom_model, geom_data, i).min_distance;
    // Strictly less, so the first of equal distances wins: 0.5, 0.2, 0.2 gives index 1. An
    // infinite or NaN distance is never selected.
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

// These overloads also take the model, its data and a configuration, so placements can be brought
// up to date before the pairs are queried; the ones above use oMg as it is.
template bool computeCollisions(const Model&, Data&, const GeometryModel&, GeometryData&,
                                const Eigen::MatrixBase<Eigen::VectorXd>&, const bool);
template std::size_t computeDistances(const Model&, Data&, const GeometryModel&, GeometryData&,
                                      const Eigen::MatrixBase<Eigen::VectorXd>&);
// Takes neither Data nor a configuration: the radii depend on the model and its geometries, not on
// the current pose.
template void computeBodyRadius(const Model&, const GeometryModel&, GeometryData&);

}  // namespace velkor
