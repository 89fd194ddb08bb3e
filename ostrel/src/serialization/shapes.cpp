// Registration of the collision geometries with the archive library, made once per process when the
// collision library loads: type records with their export keys, base chains, and the serializers (by value
// and through a CollisionGeometry pointer) of the text, XML and binary archives.
#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>

#include "ostrel/serialization/shapes.hpp"

BOOST_CLASS_EXPORT_IMPLEMENT(ostrel::CollisionGeometry)
BOOST_CLASS_EXPORT_IMPLEMENT(ostrel::ShapeBase)
BOOST_CLASS_EXPORT_IMPLEMENT(ostrel::Box)
BOOST_CLASS_EXPORT_IMPLEMENT(ostrel::Capsule)
BOOST_CLASS_EXPORT_IMPLEMENT(ostrel::Cone)
BOOST_CLASS_EXPORT_IMPLEMENT(ostrel::Cylinder)
BOOST_CLASS_EXPORT_IMPLEMENT(ostrel::Sphere)
BOOST_CLASS_EXPORT_IMPLEMENT(ostrel::Ellipsoid)
BOOST_CLASS_EXPORT_IMPLEMENT(ostrel::Plane)
BOOST_CLASS_EXPORT_IMPLEMENT(ostrel::Halfspace)
BOOST_CLASS_EXPORT_IMPLEMENT(ostrel::TriangleP)
BOOST_CLASS_EXPORT_IMPLEMENT(ostrel::Convex<ostrel::Triangle>)

OSTREL_INSTANTIATE_ARCHIVE_OPERATIONS(ostrel::AABB)
OSTREL_INSTANTIATE_ARCHIVE_OPERATIONS(ostrel::Box)
OSTREL_INSTANTIATE_ARCHIVE_OPERATIONS(ostrel::Capsule)
OSTREL_INSTANTIATE_ARCHIVE_OPERATIONS(ostrel::Cone)
OSTREL_INSTANTIATE_ARCHIVE_OPERATIONS(ostrel::Cylinder)
OSTREL_INSTANTIATE_ARCHIVE_OPERATIONS(ostrel::Sphere)
OSTREL_INSTANTIATE_ARCHIVE_OPERATIONS(ostrel::Ellipsoid)
OSTREL_INSTANTIATE_ARCHIVE_OPERATIONS(ostrel::Plane)
OSTREL_INSTANTIATE_ARCHIVE_OPERATIONS(ostrel::Halfspace)
OSTREL_INSTANTIATE_ARCHIVE_OPERATIONS(ostrel::TriangleP)
OSTREL_INSTANTIATE_ARCHIVE_OPERATIONS(ostrel::Convex<ostrel::Triangle>)
