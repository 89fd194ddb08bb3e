#pragma once
// std::map in archives: the archive library's own layout ("count", "item_version", then one "item" per entry
// in key order, each a std::pair object with "first" and "second"). Loading clears the map and inserts the
// entries one by one, so nothing is allocated from the stored count; a name stored twice keeps its first
// value. The named dense vectors of a model (its reference configurations) travel this way; their names
// load through serializeString, with the length checked before the name is sized.

#include <boost/serialization/map.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/utility.hpp>

#include <Eigen/Core>
#include <string>
#include <utility>

#include "skald/eigen.hpp"
#include "skald/string.hpp"

namespace boost {
namespace serialization {

/// An entry of a map of named dense vectors: "first" (the name), "second" (the vector).
template <class Archive, typename Scalar, int Options>
void serialize(Archive& ar, std::pair<const std::string, Eigen::Matrix<Scalar, Eigen::Dynamic, 1, Options>>& entry,
               const unsigned int) {
  skald::serializeString(ar, "first", const_cast<std::string&>(entry.first));
  ar& make_nvp("second", entry.second);
}

}  // namespace serialization
}  // namespace boost
