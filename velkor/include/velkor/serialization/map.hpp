#pragma once
// std::map in archives: the archive library's own layout ("count", "item_version", then one "item" per entry
// in key order, each a std::pair object with "first" and "second"). Loading clears the map and inserts the
// entries one by one, so nothing is allocated from the stored count; a name stored twice keeps its first
// value. The named dense vectors of a model (its reference configurations) travel this way.

#include <boost/serialization/map.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/utility.hpp>

#include "velkor/serialization/eigen.hpp"
