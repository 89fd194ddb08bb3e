#pragma once
// Archive layouts of the geometry bases.
//  AABB:              "min_", "max_".
//  CollisionGeometry: "aabb_center", "aabb_radius", "aabb_local", "cost_density", "threshold_occupied",
//                     "threshold_free"; the caller's user_data is never written and is null after a load.
//  ShapeBase:         "base" (CollisionGeometry), "swept_sphere_radius" (loaded through its setter, which
//                     refuses a radius that is not finite; a save refuses it too).
// The bounding box is stored and loaded as it is, not recomputed.

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_free.hpp>

#include "ostrel/bv/aabb.hpp"
#include "ostrel/collision-geometry.hpp"
#include "ostrel/serialization/archive.hpp"
#include "ostrel/serialization/class-version.hpp"
#include "ostrel/shape/shape-base.hpp"
#include "skald/eigen.hpp"

namespace boost {
namespace serialization {

template <class Archive>
void serialize(Archive& ar, ostrel::AABB& box, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::AABB>(version);
  ar& make_nvp("min_", box.min_);
  ar& make_nvp("max_", box.max_);
}

template <class Archive>
void save(Archive& ar, const ostrel::CollisionGeometry& geometry, const unsigned int) {
  ar << make_nvp("aabb_center", geometry.aabb_center);
  ar << make_nvp("aabb_radius", geometry.aabb_radius);
  ar << make_nvp("aabb_local", geometry.aabb_local);
  ar << make_nvp("cost_density", geometry.cost_density);
  ar << make_nvp("threshold_occupied", geometry.threshold_occupied);
  ar << make_nvp("threshold_free", geometry.threshold_free);
}

template <class Archive>
void load(Archive& ar, ostrel::CollisionGeometry& geometry, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::CollisionGeometry>(version);
  ar >> make_nvp("aabb_center", geometry.aabb_center);
  ar >> make_nvp("aabb_radius", geometry.aabb_radius);
  ar >> make_nvp("aabb_local", geometry.aabb_local);
  ar >> make_nvp("cost_density", geometry.cost_density);
  ar >> make_nvp("threshold_occupied", geometry.threshold_occupied);
  ar >> make_nvp("threshold_free", geometry.threshold_free);
  geometry.user_data = nullptr;
}

template <class Archive>
void serialize(Archive& ar, ostrel::CollisionGeometry& geometry, const unsigned int version) {
  split_free(ar, geometry, version);
}

template <class Archive>
void save(Archive& ar, const ostrel::ShapeBase& shape, const unsigned int) {
  const ostrel::Scalar swept_sphere_radius = shape.getSweptSphereRadius();
  // The load refuses what its setter refuses.
  ostrel::details::requireFinite("ShapeBase", "swept_sphere_radius", swept_sphere_radius);
  ar << make_nvp("base", base_object<ostrel::CollisionGeometry>(shape));
  ar << BOOST_SERIALIZATION_NVP(swept_sphere_radius);
}

template <class Archive>
void load(Archive& ar, ostrel::ShapeBase& shape, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::ShapeBase>(version);
  ar >> make_nvp("base", base_object<ostrel::CollisionGeometry>(shape));
  ostrel::Scalar swept_sphere_radius = shape.getSweptSphereRadius();
  ar >> BOOST_SERIALIZATION_NVP(swept_sphere_radius);
  shape.setSweptSphereRadius(swept_sphere_radius);
}

template <class Archive>
void serialize(Archive& ar, ostrel::ShapeBase& shape, const unsigned int version) {
  split_free(ar, shape, version);
}

}  // namespace serialization
}  // namespace boost

OSTREL_DECLARE_ARCHIVE_OPERATIONS(ostrel::AABB)
