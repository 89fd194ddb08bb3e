#pragma once
// The archive registration of the collision geometries: every shape's layout, its export key (the name an
// archive gives the class of a geometry saved through a CollisionGeometry pointer, the same in every module)
// and its archive operations, all instantiated once in the collision library. A geometry read through a
// pointer belongs to the load until the read completes (skald/pointee-guard.hpp): a failed load loses none.

#include <boost/serialization/export.hpp>

#include "ostrel/serialization/collision-geometry.hpp"
#include "ostrel/serialization/convex.hpp"
#include "ostrel/serialization/geometric-shapes.hpp"
#include "skald/pointee-guard.hpp"

BOOST_CLASS_EXPORT_KEY2(ostrel::CollisionGeometry, "::ostrel::CollisionGeometry")
BOOST_CLASS_EXPORT_KEY2(ostrel::ShapeBase, "::ostrel::ShapeBase")
SKALD_CLASS_EXPORT_KEY(ostrel::Box, "::ostrel::Box")
SKALD_CLASS_EXPORT_KEY(ostrel::Capsule, "::ostrel::Capsule")
SKALD_CLASS_EXPORT_KEY(ostrel::Cone, "::ostrel::Cone")
SKALD_CLASS_EXPORT_KEY(ostrel::Cylinder, "::ostrel::Cylinder")
SKALD_CLASS_EXPORT_KEY(ostrel::Sphere, "::ostrel::Sphere")
SKALD_CLASS_EXPORT_KEY(ostrel::Ellipsoid, "::ostrel::Ellipsoid")
SKALD_CLASS_EXPORT_KEY(ostrel::Plane, "::ostrel::Plane")
SKALD_CLASS_EXPORT_KEY(ostrel::Halfspace, "::ostrel::Halfspace")
SKALD_CLASS_EXPORT_KEY(ostrel::TriangleP, "::ostrel::TriangleP")
SKALD_CLASS_EXPORT_KEY(ostrel::Convex<ostrel::Triangle>, "ostrel::Convex<ostrel::Triangle>")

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
