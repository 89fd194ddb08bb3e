#pragma once
// The workspace of a geometry model in archives: oMg, activeCollisionPairs, distanceRequests,
// distanceResults, collisionRequests, collisionResults, radius, collisionPairIndex, innerObjects,
// outerObjects, in that order. The functors are not stored: they belong to the geometry model the
// workspace was built from. A loaded workspace replaces the stored members of its target only when it fits
// the target's model (as many placements and pairs, geometry indices that exist); the target keeps its
// functors.

#include <boost/serialization/map.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/utility.hpp>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "ostrel/serialization/collision-data.hpp"
#include "skald/class-version.hpp"
#include "skald/validate-loaded.hpp"
#include "skald/vector.hpp"
#include "velkor/multibody/geometry-data.hpp"
#include "velkor/serialization/se3.hpp"

namespace velkor {
namespace serialization {

/// Refuses a loaded workspace that does not fit `target`'s geometry model (the functors of the target stay).
inline void checkGeometryDataFits(const GeometryData& target, const GeometryData& loaded) {
  const std::size_t ngeoms = target.oMg.size();
  const std::size_t npairs = target.collision_functors.size();
  const auto refuse = [](const std::string& what) {
    throw std::invalid_argument("The archive holds a GeometryData of another geometry model: " + what);
  };
  if (loaded.oMg.size() != ngeoms)
    refuse(std::to_string(loaded.oMg.size()) + " placements for " + std::to_string(ngeoms) + " geometries");
  if (loaded.activeCollisionPairs.size() != npairs || loaded.distanceRequests.size() != npairs ||
      loaded.distanceResults.size() != npairs || loaded.collisionRequests.size() != npairs ||
      loaded.collisionResults.size() != npairs)
    refuse("its per-pair vectors do not have " + std::to_string(npairs) + " entries");
  if (loaded.collisionPairIndex != 0 && loaded.collisionPairIndex >= npairs)
    refuse("collisionPairIndex " + std::to_string(loaded.collisionPairIndex) + " is past its " +
           std::to_string(npairs) + " pairs");
  for (const GeometryData::GeomIndexMap* map : {&loaded.innerObjects, &loaded.outerObjects})
    for (const auto& entry : *map)
      for (const GeomIndex index : entry.second)
        if (index >= ngeoms)
          refuse("its object maps name geometry " + std::to_string(index) + " of " + std::to_string(ngeoms));
}

}  // namespace serialization

inline void checkLoadedFits(const GeometryData& target, const GeometryData& loaded) {
  serialization::checkGeometryDataFits(target, loaded);
}

/// Moves the stored members in; a workspace bound to no model (default-constructed) takes any.
inline void acceptLoaded(GeometryData& target, GeometryData& loaded) {
  if (!target.oMg.empty() || !target.collision_functors.empty()) checkLoadedFits(target, loaded);
  target.oMg = std::move(loaded.oMg);
  target.activeCollisionPairs = std::move(loaded.activeCollisionPairs);
  target.distanceRequests = std::move(loaded.distanceRequests);
  target.distanceResults = std::move(loaded.distanceResults);
  target.collisionRequests = std::move(loaded.collisionRequests);
  target.collisionResults = std::move(loaded.collisionResults);
  target.radius = std::move(loaded.radius);
  target.collisionPairIndex = loaded.collisionPairIndex;
  target.innerObjects = std::move(loaded.innerObjects);
  target.outerObjects = std::move(loaded.outerObjects);
}

}  // namespace velkor

namespace boost {
namespace serialization {

template <class Archive>
void serialize(Archive& ar, velkor::GeometryData& data, const unsigned int version) {
  skald::checkClassVersion<Archive>(version, "velkor::GeometryData");
  ar& make_nvp("oMg", data.oMg);
  ar& make_nvp("activeCollisionPairs", data.activeCollisionPairs);
  ar& make_nvp("distanceRequests", data.distanceRequests);
  ar& make_nvp("distanceResults", data.distanceResults);
  ar& make_nvp("collisionRequests", data.collisionRequests);
  ar& make_nvp("collisionResults", data.collisionResults);
  ar& make_nvp("radius", data.radius);
  ar& make_nvp("collisionPairIndex", data.collisionPairIndex);
  ar& make_nvp("innerObjects", data.innerObjects);
  ar& make_nvp("outerObjects", data.outerObjects);
}

}  // namespace serialization
}  // namespace boost
