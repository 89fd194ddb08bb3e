// The archive operations of the query records, compiled once in the collision library.
#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/serialization/export.hpp>

#include "ostrel/serialization/collision-data.hpp"

OSTREL_INSTANTIATE_ARCHIVE_OPERATIONS(ostrel::CollisionRequest)
OSTREL_INSTANTIATE_ARCHIVE_OPERATIONS(ostrel::CollisionResult)
OSTREL_INSTANTIATE_ARCHIVE_OPERATIONS(ostrel::DistanceRequest)
OSTREL_INSTANTIATE_ARCHIVE_OPERATIONS(ostrel::DistanceResult)
