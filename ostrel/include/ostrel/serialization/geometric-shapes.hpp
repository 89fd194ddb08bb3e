/*
 * Reads and writes the primitive shapes with one function per shape that serves both directions.
 * Every function follows the same path: check the class version, check the values if saving, pass
 * the base and then the members through the archive, and settle the shape if loading. The two
 * helpers test the archive's direction themselves, so the shape functions need no branches. The
 * order of the steps matters: a refused save has written none of the shape's members, and settling
 * needs all of them read.
 */
#pragma once
// Archive layouts of the primitive shapes: "base" (the ShapeBase part), then the shape's own members in
// the order the class declares them. A save refuses a shape with a value that is not finite (written through
// a view); a load refuses one, and gives a plane or half-space the normal its constructor makes (of unit
// length, d scaled with it): an archive holds, and a load gives, only what the constructors make.

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/nvp.hpp>

#include "ostrel/serialization/class-version.hpp"
#include "ostrel/serialization/collision-geometry.hpp"
#include "ostrel/shape/geometric-shapes.hpp"

namespace ostrel {
namespace serialization {
namespace internal {

// The archive argument only lets the compiler deduce the direction. The test is a plain `if`, so
// the call is compiled for loading archives too, and every shape passed here needs a
// checkValues().
template <class Archive, typename Shape>
void checkBeforeSave(const Archive&, const Shape& shape) {
  if (Archive::is_saving::value) shape.checkValues();
}

// The general case changes nothing in the shape; it only lets checkValues() throw.
template <typename Shape>
void settleLoaded(Shape& shape) {
  shape.checkValues();
}
// Being an exact non-template match, this overload wins over the template above. It must stay
// declared before settleAfterLoad: argument-dependent lookup searches ostrel, not this nested
// namespace, so a later overload would be missed and the general case used silently.
inline void settleLoaded(Plane& plane) { plane.normalize(); }
inline void settleLoaded(Halfspace& halfspace) { halfspace.normalize(); }

// Runs on the shape already filled in place, so when it throws, the shape keeps the values just
// read.
template <class Archive, typename Shape>
void settleAfterLoad(const Archive&, Shape& shape) {
  if (Archive::is_loading::value) settleLoaded(shape);
}

}  // namespace internal
}  // namespace serialization
}  // namespace ostrel

namespace boost {
namespace serialization {

template <class Archive>
void serialize(Archive& ar, ostrel::Box& s, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::Box>(version);
  ostrel::serialization::internal::checkBeforeSave(ar, s);
  // base_object, unlike a plain cast, also registers the link between the two classes, which Boost
  // needs to load a derived shape through a base pointer.
  ar& make_nvp("base", base_object<ostrel::ShapeBase>(s));
  // The stored half goes through as it is: Box(2, 4, 6) writes (1, 2, 3), and a load assigns that
  // without halving again.
  ar& make_nvp("halfSide", s.halfSide);
  ostrel::serialization::internal::settleAfterLoad(ar, s);
}

template <class Archive>
void serialize(Archive& ar, ostrel::Sphere& s, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::Sphere>(version);
  ostrel::serialization::internal::checkBeforeSave(ar, s);
  ar& make_nvp("base", base_object<ostrel::ShapeBase>(s));
  ar& make_nvp("radius", s.radius);
  ostrel::serialization::internal::settleAfterLoad(ar, s);
}

template <class Archive>
void serialize(Archive& ar, ostrel::Ellipsoid& s, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::Ellipsoid>(version);
  ostrel::serialization::internal::checkBeforeSave(ar, s);
  ar& make_nvp("base", base_object<ostrel::ShapeBase>(s));
  ar& make_nvp("radii", s.radii);
  ostrel::serialization::internal::settleAfterLoad(ar, s);
}

template <class Archive>
void serialize(Archive& ar, ostrel::Capsule& s, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::Capsule>(version);
  ostrel::serialization::internal::checkBeforeSave(ar, s);
  ar& make_nvp("base", base_object<ostrel::ShapeBase>(s));
  ar& make_nvp("radius", s.radius);
  // Binary archives hold no names, so swapping this line with the one above would load older data
  // with the two values exchanged.
  ar& make_nvp("halfLength", s.halfLength);
  ostrel::serialization::internal::settleAfterLoad(ar, s);
}

template <class Archive>
void serialize(Archive& ar, ostrel::Cone& s, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::Cone>(version);
  ostrel::serialization::internal::checkBeforeSave(ar, s);
  ar& make_nvp("base", base_object<ostrel::ShapeBase>(s));
  ar& make_nvp("radius", s.radius);
  ar& make_nvp("halfLength", s.halfLength);
  ostrel::serialization::internal::settleAfterLoad(ar, s);
}

template <class Archive>
void serialize(Archive& ar, ostrel::Cylinder& s, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::Cylinder>(version);
  ostrel::serialization::internal::checkBeforeSave(ar, s);
  ar& make_nvp("base", base_object<ostrel::ShapeBase>(s));
  ar& make_nvp("radius", s.radius);
  ar& make_nvp("halfLength", s.halfLength);
  ostrel::serialization::internal::settleAfterLoad(ar, s);
}

template <class Archive>
void serialize(Archive& ar, ostrel::Plane& s, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::Plane>(version);
  ostrel::serialization::internal::checkBeforeSave(ar, s);
  ar& make_nvp("base", base_object<ostrel::ShapeBase>(s));
  ar& make_nvp("n", s.n);
  ar& make_nvp("d", s.d);
  // On loading this picks the Plane overload, which needs both n and d: a stored n of (0, 0, 2)
  // with d = 4 becomes (0, 0, 1) with d = 2.
  ostrel::serialization::internal::settleAfterLoad(ar, s);
}

template <class Archive>
void serialize(Archive& ar, ostrel::Halfspace& s, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::Halfspace>(version);
  ostrel::serialization::internal::checkBeforeSave(ar, s);
  ar& make_nvp("base", base_object<ostrel::ShapeBase>(s));
  ar& make_nvp("n", s.n);
  ar& make_nvp("d", s.d);
  ostrel::serialization::internal::settleAfterLoad(ar, s);
}

template <class Archive>
void serialize(Archive& ar, ostrel::TriangleP& s, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::TriangleP>(version);
  ostrel::serialization::internal::checkBeforeSave(ar, s);
  ar& make_nvp("base", base_object<ostrel::ShapeBase>(s));
  ar& make_nvp("a", s.a);
  ar& make_nvp("b", s.b);
  ar& make_nvp("c", s.c);
  ostrel::serialization::internal::settleAfterLoad(ar, s);
}

}  // namespace serialization
}  // namespace boost
