// Registration of BVH models and height fields with the archive library, made once per process when the
// collision library loads, and their archive operations.
#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>

#include "ostrel/serialization/bvh-model.hpp"
#include "ostrel/serialization/height-field.hpp"
#include "ostrel/serialization/shapes.hpp"

BOOST_CLASS_EXPORT_IMPLEMENT(ostrel::BVHModel<ostrel::OBB>)
BOOST_CLASS_EXPORT_IMPLEMENT(ostrel::BVHModel<ostrel::OBBRSS>)
BOOST_CLASS_EXPORT_IMPLEMENT(ostrel::HeightField<ostrel::OBBRSS>)
BOOST_CLASS_EXPORT_IMPLEMENT(ostrel::HeightField<ostrel::AABB>)

OSTREL_INSTANTIATE_ARCHIVE_OPERATIONS(ostrel::BVHModel<ostrel::OBB>)
OSTREL_INSTANTIATE_ARCHIVE_OPERATIONS(ostrel::BVHModel<ostrel::OBBRSS>)
OSTREL_INSTANTIATE_ARCHIVE_OPERATIONS(ostrel::HeightField<ostrel::OBBRSS>)
OSTREL_INSTANTIATE_ARCHIVE_OPERATIONS(ostrel::HeightField<ostrel::AABB>)
