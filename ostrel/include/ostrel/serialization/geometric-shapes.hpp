#pragma once
// Archive layouts of the primitive shapes: "base" (the ShapeBase part), then the shape's own members in
// the order the class declares them. Values are stored and loaded as they are (nothing normalised).

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/nvp.hpp>

#include "ostrel/serialization/class-version.hpp"
#include "ostrel/serialization/collision-geometry.hpp"
#include "ostrel/shape/geometric-shapes.hpp"

namespace boost {
namespace serialization {

template <class Archive>
void serialize(Archive& ar, ostrel::Box& s, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::Box>(version);
  ar& make_nvp("base", base_object<ostrel::ShapeBase>(s));
  ar& make_nvp("halfSide", s.halfSide);
}

template <class Archive>
void serialize(Archive& ar, ostrel::Sphere& s, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::Sphere>(version);
  ar& make_nvp("base", base_object<ostrel::ShapeBase>(s));
  ar& make_nvp("radius", s.radius);
}

template <class Archive>
void serialize(Archive& ar, ostrel::Ellipsoid& s, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::Ellipsoid>(version);
  ar& make_nvp("base", base_object<ostrel::ShapeBase>(s));
  ar& make_nvp("radii", s.radii);
}

template <class Archive>
void serialize(Archive& ar, ostrel::Capsule& s, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::Capsule>(version);
  ar& make_nvp("base", base_object<ostrel::ShapeBase>(s));
  ar& make_nvp("radius", s.radius);
  ar& make_nvp("halfLength", s.halfLength);
}

template <class Archive>
void serialize(Archive& ar, ostrel::Cone& s, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::Cone>(version);
  ar& make_nvp("base", base_object<ostrel::ShapeBase>(s));
  ar& make_nvp("radius", s.radius);
  ar& make_nvp("halfLength", s.halfLength);
}

template <class Archive>
void serialize(Archive& ar, ostrel::Cylinder& s, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::Cylinder>(version);
  ar& make_nvp("base", base_object<ostrel::ShapeBase>(s));
  ar& make_nvp("radius", s.radius);
  ar& make_nvp("halfLength", s.halfLength);
}

template <class Archive>
void serialize(Archive& ar, ostrel::Plane& s, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::Plane>(version);
  ar& make_nvp("base", base_object<ostrel::ShapeBase>(s));
  ar& make_nvp("n", s.n);
  ar& make_nvp("d", s.d);
}

template <class Archive>
void serialize(Archive& ar, ostrel::Halfspace& s, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::Halfspace>(version);
  ar& make_nvp("base", base_object<ostrel::ShapeBase>(s));
  ar& make_nvp("n", s.n);
  ar& make_nvp("d", s.d);
}

template <class Archive>
void serialize(Archive& ar, ostrel::TriangleP& s, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::TriangleP>(version);
  ar& make_nvp("base", base_object<ostrel::ShapeBase>(s));
  ar& make_nvp("a", s.a);
  ar& make_nvp("b", s.b);
  ar& make_nvp("c", s.c);
}

}  // namespace serialization
}  // namespace boost
