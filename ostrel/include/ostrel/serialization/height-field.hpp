#pragma once
// Archive layouts of height fields.
//  HeightField<BV>: "base" (CollisionGeometry), "x_dim", "y_dim", "heights", "min_height", "max_height",
//                   "x_grid", "y_grid", "bvs" (node vector), "num_bvs".
//  HFNode<BV>: "base" (HFNodeBase), "bv";  HFNodeBase: "first_child", "x_id", "x_size", "y_id", "y_size",
//  "max_height", "contact_active_faces";  OBBRSS: "obb", "rss";  OBB: "axes", "To", "extent";
//  RSS: "axes", "Tr", "length" (two items), "radius".
// Sizes are checked against what the archive still holds before anything is allocated. After the load
// the height field is checked as a whole (grids against heights and dimensions, node count, a tree over the
// cells, the highest points and the nodes' volumes against the heights); the archive operations load into a
// fresh object, so a refused archive leaves the target unchanged.

#include <boost/serialization/array_wrapper.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_free.hpp>

#include "ostrel/hfield/height-field.hpp"
#include "ostrel/serialization/collision-geometry.hpp"
#include "skald/eigen.hpp"
#include "skald/vector.hpp"
#include "skald/pointee-guard.hpp"

namespace boost {
namespace serialization {

template <class Archive>
void serialize(Archive& ar, ostrel::HFNodeBase& node, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::HFNodeBase>(version);
  ar& make_nvp("first_child", node.first_child);
  ar& make_nvp("x_id", node.x_id);
  ar& make_nvp("x_size", node.x_size);
  ar& make_nvp("y_id", node.y_id);
  ar& make_nvp("y_size", node.y_size);
  ar& make_nvp("max_height", node.max_height);
  ar& make_nvp("contact_active_faces", node.contact_active_faces);
}

template <class Archive>
void serialize(Archive& ar, ostrel::OBB& bv, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::OBB>(version);
  ar& make_nvp("axes", bv.axes);
  ar& make_nvp("To", bv.To);
  ar& make_nvp("extent", bv.extent);
}

template <class Archive>
void serialize(Archive& ar, ostrel::RSS& bv, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::RSS>(version);
  ar& make_nvp("axes", bv.axes);
  ar& make_nvp("Tr", bv.Tr);
  ar& make_nvp("length", make_array(bv.length, 2));
  ar& make_nvp("radius", bv.radius);
}

template <class Archive>
void serialize(Archive& ar, ostrel::OBBRSS& bv, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::OBBRSS>(version);
  ar& make_nvp("obb", bv.obb);
  ar& make_nvp("rss", bv.rss);
}

template <class Archive, typename BV>
void serialize(Archive& ar, ostrel::HFNode<BV>& node, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::HFNode<BV>>(version);
  ar& make_nvp("base", base_object<ostrel::HFNodeBase>(node));
  ar& make_nvp("bv", node.bv);
}

template <class Archive, typename BV>
void serialize(Archive& ar, ostrel::HeightField<BV>& hf, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::HeightField<BV>>(version);
  ar& make_nvp("base", base_object<ostrel::CollisionGeometry>(hf));
  ar& make_nvp("x_dim", hf.x_dim);
  ar& make_nvp("y_dim", hf.y_dim);
  ar& make_nvp("heights", hf.heights);
  ar& make_nvp("min_height", hf.min_height);
  ar& make_nvp("max_height", hf.max_height);
  ar& make_nvp("x_grid", hf.x_grid);
  ar& make_nvp("y_grid", hf.y_grid);
  ar& make_nvp("bvs", hf.bvs);
  ar& make_nvp("num_bvs", hf.num_bvs);
  if (Archive::is_loading::value) {
    hf.checkConsistency();
    hf.requested_min_height = hf.min_height;
    hf.refitVolumes();
  }
}

}  // namespace serialization
}  // namespace boost

BOOST_CLASS_TRACKING(ostrel::HFNodeBase, boost::serialization::track_never)
BOOST_CLASS_TRACKING(ostrel::HFNode<ostrel::OBBRSS>, boost::serialization::track_never)
BOOST_CLASS_TRACKING(ostrel::HFNode<ostrel::AABB>, boost::serialization::track_never)
SKALD_CLASS_EXPORT_KEY(ostrel::HeightField<ostrel::OBBRSS>, "::ostrel::HeightField<::ostrel::OBBRSS>")
SKALD_CLASS_EXPORT_KEY(ostrel::HeightField<ostrel::AABB>, "::ostrel::HeightField<::ostrel::AABB>")

OSTREL_DECLARE_ARCHIVE_OPERATIONS(ostrel::HeightField<ostrel::OBBRSS>)
OSTREL_DECLARE_ARCHIVE_OPERATIONS(ostrel::HeightField<ostrel::AABB>)
