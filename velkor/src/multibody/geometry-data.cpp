// The workspace of a geometry model: construction, pair activation, printing.
#include "velkor/multibody/geometry-data.hpp"

#include <limits>
#include <stdexcept>
#include <vector>

#include "velkor/macros.hpp"

namespace velkor {

// Sizes oMg by the number of geometries and the other arrays by the number of collision pairs.
// Every pair starts active.
GeometryData::GeometryData(const GeometryModel& geometry_model)
    // The model is checked before anything is sized by it.
    : oMg((geometry_model.checkConsistency(), geometry_model.ngeoms), SE3::Identity()),
      activeCollisionPairs(geometry_model.collisionPairs.size(), true),
      distanceRequests(geometry_model.collisionPairs.size(), ostrel::DistanceRequest(true, 0, 0)),
      distanceResults(geometry_model.collisionPairs.size(),
                      ostrel::DistanceResult(std::numeric_limits<double>::max())),
      collisionRequests(geometry_model.collisionPairs.size(), ostrel::CollisionRequest(ostrel::NO_REQUEST, 1)),
      collisionResults(geometry_model.collisionPairs.size()),
      collisionPairIndex(0) {
  for (ostrel::CollisionRequest& request : collisionRequests) request.enable_cached_gjk_guess = true;
  for (ostrel::DistanceRequest& request : distanceRequests) request.enable_cached_gjk_guess = true;
  const std::size_t n = geometry_model.collisionPairs.size();
  collision_functors.reserve(n);
  distance_functors.reserve(n);
  // Functor k is built for pair k, in the model's order, so that one pair index serves the
  // functors, requests, results and activity flags alike.
  for (const CollisionPair& pair : geometry_model.collisionPairs) {
    collision_functors.emplace_back(geometry_model.geometryObjects, pair.first, pair.second);
    distance_functors.emplace_back(geometry_model.geometryObjects, pair.first, pair.second);
  }
  fillInnerOuterObjectMaps(geometry_model);
}

void GeometryData::activateCollisionPair(const PairIndex pair_id) {
  // Equality is rejected too: with 3 pairs the valid indices are 0 to 2, and with no pairs every
  // index throws.
  if (pair_id >= activeCollisionPairs.size())
    throw std::invalid_argument(
        "The input argument pair_id is larger than the number of collision pairs contained in "
        "activeCollisionPairs.");
  activeCollisionPairs[pair_id] = true;
}

void GeometryData::deactivateCollisionPair(const PairIndex pair_id) {
  if (pair_id >= activeCollisionPairs.size())
    throw std::invalid_argument(
        "The input argument pair_id is larger than the number of collision pairs contained in "
        "activeCollisionPairs.");
  activeCollisionPairs[pair_id] = false;
}

// Assigning the vector's own size clears the flags and keeps one per pair.
void GeometryData::deactivateAllCollisionPairs() { activeCollisionPairs.assign(activeCollisionPairs.size(), false); }

// Compares the model's pair count with the length of a per-pair array, so that the loops below can
// use one index k for both.
void GeometryData::checkPairCount(const GeometryModel& geometry_model, std::size_t count, const char* hint) const {
  VELKOR_CHECK_ARGUMENT_SIZE(geometry_model.collisionPairs.size(), count, hint);
}

// Sets every pair's flag from a square map indexed by geometry. Only one triangle of the map is
// read, chosen by upper.
void GeometryData::setActiveCollisionPairs(const GeometryModel& geometry_model, const MatrixXb& collision_map,
                                           const bool upper) {
  VELKOR_CHECK_ARGUMENT_SIZE(static_cast<GeomIndex>(collision_map.rows()), geometry_model.ngeoms,
                             "Input map does not have the correct number of rows.");
  VELKOR_CHECK_ARGUMENT_SIZE(static_cast<GeomIndex>(collision_map.cols()), geometry_model.ngeoms,
                             "Input map does not have the correct number of columns.");
  checkPairCount(geometry_model, activeCollisionPairs.size(),
                 "Current geometry data and the input geometry model are not conistent.");
  geometry_model.checkConsistency();
  for (std::size_t k = 0; k < geometry_model.collisionPairs.size(); ++k) {
    const CollisionPair& pair = geometry_model.collisionPairs[k];
    // Sorting the indices makes the order within a pair irrelevant. For the pair (5, 2), i is 2
    // and j is 5: upper reads entry (2, 5), otherwise entry (5, 2) is read.
    const GeomIndex i = std::min(pair.first, pair.second), j = std::max(pair.first, pair.second);
    activeCollisionPairs[k] = upper ? collision_map(i, j) : collision_map(j, i);
  }
}

// Uses the same triangle convention as setActiveCollisionPairs, but writes to the collision
// requests. Inactive pairs get their margin too, so it is already in place if they are activated
// later.
void GeometryData::setSecurityMargins(const GeometryModel& geometry_model, const MatrixXd& security_margin_map,
                                      const bool upper, const bool sync_distance_upper_bound) {
  VELKOR_CHECK_ARGUMENT_SIZE(static_cast<GeomIndex>(security_margin_map.rows()), geometry_model.ngeoms,
                             "Input map does not have the correct number of rows.");
  VELKOR_CHECK_ARGUMENT_SIZE(static_cast<GeomIndex>(security_margin_map.cols()), geometry_model.ngeoms,
                             "Input map does not have the correct number of columns.");
  checkPairCount(geometry_model, collisionRequests.size(),
                 "Current geometry data and the input geometry model are not consistent.");
  geometry_model.checkConsistency();
  for (std::size_t k = 0; k < geometry_model.collisionPairs.size(); ++k) {
    const CollisionPair& pair = geometry_model.collisionPairs[k];
    const GeomIndex i = std::min(pair.first, pair.second), j = std::max(pair.first, pair.second);
    ostrel::CollisionRequest& request = collisionRequests[k];
    request.security_margin = upper ? security_margin_map(i, j) : security_margin_map(j, i);
    // Without the flag, distance_upper_bound keeps its previous value. With it, a margin of 0.02
    // also sets the bound to 0.02.
    if (sync_distance_upper_bound) request.distance_upper_bound = request.security_margin;
  }
}

// Changes just the pairs that contain geom_id. The last call wins for a shared pair: disabling
// geometry 1 and then enabling geometry 2 leaves the pair (1, 2) active.
void GeometryData::setGeometryCollisionStatus(const GeometryModel& geom_model, const GeomIndex geom_id,
                                              bool enable_collision) {
  if (geom_id >= geom_model.ngeoms) throw std::invalid_argument("The index of the geometry is not valid");
  checkPairCount(geom_model, activeCollisionPairs.size(),
                 "Current geometry data and the input geometry model are not conistent.");
  for (std::size_t k = 0; k < geom_model.collisionPairs.size(); ++k) {
    const CollisionPair& pair = geom_model.collisionPairs[k];
    if (pair.first == geom_id || pair.second == geom_id) activeCollisionPairs[k] = enable_collision;
  }
}

// Rebuilds both maps from the model, whatever the activity flags say. It has to be called again
// for the maps to follow later changes to the model's objects or pairs.
void GeometryData::fillInnerOuterObjectMaps(const GeometryModel& geometry_model) {
  geometry_model.checkConsistency();
  // Filling fresh maps and swapping them in at the end means that a repeated call replaces the old
  // lists instead of extending them, and that a throw on the way leaves the members unchanged.
  GeomIndexMap inner, outer;
  for (GeomIndex g = 0; g < geometry_model.geometryObjects.size(); ++g)
    inner[geometry_model.geometryObjects[g].parentJoint].push_back(g);
  // Keyed by the joint of the pair's first geometry, listing the second, so the order within a
  // pair matters here. There is one entry per pair: if geometries 0 and 1 hang on joint 3, the
  // pairs (0, 2) and (1, 2) give joint 3 the list 2, 2.
  for (const CollisionPair& pair : geometry_model.collisionPairs)
    outer[geometry_model.geometryObjects[pair.first].parentJoint].push_back(pair.second);
  innerObjects.swap(inner);
  outerObjects.swap(outer);
}

namespace {

// The geometries a query result names are where the pair's geometries were when the query ran: archives leave
// them out (a loaded result names none) and the workspace of a clone of the model names other addresses. Two
// workspaces compare by what their results say of their pairs; the collision library's equality of the
// results, which also compares those addresses, is kept for the results themselves.
ostrel::DistanceResult namingNoGeometry(ostrel::DistanceResult result) {
  // The result was passed by value, so the pointers are cleared in a copy and the stored result
  // keeps its own.
  result.o1 = result.o2 = nullptr;
  return result;
}

ostrel::CollisionResult namingNoGeometry(ostrel::CollisionResult result) {
  // Each contact carries its own pair of geometry pointers, so all of them are cleared.
  for (ostrel::Contact& contact : result.contacts) contact.o1 = contact.o2 = nullptr;
  return result;
}

template <typename Result>
bool sameResults(const std::vector<Result>& a, const std::vector<Result>& b) {
  // The sizes are compared first because the loop reads b at the indices of a.
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (namingNoGeometry(a[k]) != namingNoGeometry(b[k])) return false;
  return true;
}

}  // namespace

// Compares the placements, flags, requests, results, radii, pair index and object maps. The
// functors take no part in it.
bool GeometryData::operator==(const GeometryData& other) const {
  if (oMg.size() != other.oMg.size()) return false;
  for (std::size_t i = 0; i < oMg.size(); ++i) {
    // Exact comparison: a NaN is a difference.
    if (!(oMg[i].rotation().array() == other.oMg[i].rotation().array()).all()) return false;
    if (!(oMg[i].translation().array() == other.oMg[i].translation().array()).all()) return false;
  }
  if (activeCollisionPairs != other.activeCollisionPairs) return false;
  if (distanceRequests != other.distanceRequests || !sameResults(distanceResults, other.distanceResults) ||
      collisionRequests != other.collisionRequests || !sameResults(collisionResults, other.collisionResults))
    return false;
  // The radii follow the same rule as the placements: a NaN equals nothing, so a workspace that
  // holds one differs even from itself.
  if (radius.size() != other.radius.size()) return false;
  for (std::size_t i = 0; i < radius.size(); ++i)
    if (!(radius[i] == other.radius[i])) return false;
  return collisionPairIndex == other.collisionPairIndex && innerObjects == other.innerObjects &&
         outerObjects == other.outerObjects;
}

// Prints the number of pairs, one line per pair with its activity, and the number of geometries,
// which is taken from the length of oMg.
std::ostream& operator<<(std::ostream& os, const GeometryData& data) {
  os << "Number of collision pairs = " << data.activeCollisionPairs.size() << std::endl;
  for (std::size_t i = 0; i < data.activeCollisionPairs.size(); ++i)
    os << "Pairs " << i << (data.activeCollisionPairs[i] ? " active" : " inactive") << std::endl;
  os << "Number of geometry objects = " << data.oMg.size() << std::endl;
  return os;
}

}  // namespace velkor
