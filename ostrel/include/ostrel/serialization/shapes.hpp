#pragma once
// The archive registration of the collision geometries: every shape's layout, its export key (the name an
// archive gives the class of a geometry saved through a CollisionGeometry pointer, the same in every module)
// and its archive operations, all instantiated once in the collision library.

#include <boost/serialization/export.hpp>

#include "ostrel/serialization/collision-geometry.hpp"
#include "ostrel/serialization/convex.hpp"
#include "ostrel/serialization/geometric-shapes.hpp"

BOOST_CLASS_EXPORT_KEY2(ostrel::CollisionGeometry, "::ostrel::CollisionGeometry")
BOOST_CLASS_EXPORT_KEY2(ostrel::ShapeBase, "::ostrel::ShapeBase")
BOOST_CLASS_EXPORT_KEY2(ostrel::Box, "::ostrel::Box")
BOOST_CLASS_EXPORT_KEY2(ostrel::Capsule, "::ostrel::Capsule")
BOOST_CLASS_EXPORT_KEY2(ostrel::Cone, "::ostrel::Cone")
BOOST_CLASS_EXPORT_KEY2(ostrel::Cylinder, "::ostrel::Cylinder")
BOOST_CLASS_EXPORT_KEY2(ostrel::Sphere, "::ostrel::Sphere")
BOOST_CLASS_EXPORT_KEY2(ostrel::Ellipsoid, "::ostrel::Ellipsoid")
BOOST_CLASS_EXPORT_KEY2(ostrel::Plane, "::ostrel::Plane")
BOOST_CLASS_EXPORT_KEY2(ostrel::Halfspace, "::ostrel::Halfspace")
BOOST_CLASS_EXPORT_KEY2(ostrel::TriangleP, "::ostrel::TriangleP")
BOOST_CLASS_EXPORT_KEY2(ostrel::Convex<ostrel::Triangle>, "ostrel::Convex<ostrel::Triangle>")

OSTREL_DECLARE_ARCHIVE_OPERATIONS(ostrel::Box)
OSTREL_DECLARE_ARCHIVE_OPERATIONS(ostrel::Capsule)
OSTREL_DECLARE_ARCHIVE_OPERATIONS(ostrel::Cone)
OSTREL_DECLARE_ARCHIVE_OPERATIONS(ostrel::Cylinder)
OSTREL_DECLARE_ARCHIVE_OPERATIONS(ostrel::Sphere)
OSTREL_DECLARE_ARCHIVE_OPERATIONS(ostrel::Ellipsoid)
OSTREL_DECLARE_ARCHIVE_OPERATIONS(ostrel::Plane)
OSTREL_DECLARE_ARCHIVE_OPERATIONS(ostrel::Halfspace)
OSTREL_DECLARE_ARCHIVE_OPERATIONS(ostrel::TriangleP)
OSTREL_DECLARE_ARCHIVE_OPERATIONS(ostrel::Convex<ostrel::Triangle>)
