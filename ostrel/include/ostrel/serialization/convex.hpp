#pragma once
// Archive layouts of the convex polytopes.
//  ConvexBase: "base" (ShapeBase), "num_points", "num_normals_and_offsets", "num_warm_start_supports", then
//              only for non-zero counts the views "points" (3×N), "normals" (3×N), "offsets" (1×N),
//              "warm_start_support_points" (3×N), "warm_start_support_indices" (1×N), then "center".
//  Convex<Triangle>: "base" (ConvexBase), "num_polygons", then one "item" per triangle.
// A load checks every count against what the archive can still hold before allocating, gives the object
// arrays of its own (never writes into arrays it shares with other polytopes), checks that every point is
// finite (a save refuses one that is not, as the constructor does), that warm-start and triangle indices
// name a vertex and that the face planes bound the vertices, and rebuilds what the
// constructor derives from the vertices and triangles: the centre, the warm starts and the neighbour lists.

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_free.hpp>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "ostrel/serialization/collision-geometry.hpp"
#include "ostrel/serialization/eigen-views.hpp"
#include "ostrel/serialization/triangle.hpp"
#include "ostrel/shape/convex.hpp"
#include "skald/archive-traits.hpp"
#include "skald/load-budget.hpp"

namespace ostrel {
namespace serialization {
namespace internal {

typedef Eigen::Map<Eigen::Matrix<Scalar, 3, Eigen::Dynamic>> PointsView;
typedef Eigen::Map<Eigen::Matrix<Scalar, 1, Eigen::Dynamic, Eigen::RowMajor>> ScalarsView;
typedef Eigen::Map<Eigen::Matrix<int, 1, Eigen::Dynamic, Eigen::RowMajor>> IndicesView;

using skald::refuseArchive;

/// The first `count` entries of `list`, which must hold them (a polytope that breaks its own counts is
/// refused rather than read past its lists).
template <typename T>
const T* leading(const std::shared_ptr<std::vector<T>>& list, std::size_t count, const char* what) {
  if (count == 0) return nullptr;
  if (!list || list->size() < count) throw std::logic_error(std::string("ConvexBase: fewer ") + what + " than counted");
  return list->data();
}

inline PointsView pointsView(const Vec3s* points, std::size_t n) {
  return PointsView(const_cast<Scalar*>(points->data()), 3, static_cast<Eigen::DenseIndex>(n));
}

}  // namespace internal
}  // namespace serialization

/// Exchanges two polytopes member by member (polytopes are not assignable: their lists are shared).
template <typename PolygonT>
void swap(Convex<PolygonT>& a, Convex<PolygonT>& b) {
  using std::swap;
  swap(a.aabb_center, b.aabb_center);
  swap(a.aabb_radius, b.aabb_radius);
  swap(a.aabb_local, b.aabb_local);
  swap(a.cost_density, b.cost_density);
  swap(a.threshold_occupied, b.threshold_occupied);
  swap(a.threshold_free, b.threshold_free);
  swap(a.user_data, b.user_data);
  swap(a.swept_sphere_radius, b.swept_sphere_radius);
  swap(a.points, b.points);
  swap(a.num_points, b.num_points);
  swap(a.normals, b.normals);
  swap(a.offsets, b.offsets);
  swap(a.num_normals_and_offsets, b.num_normals_and_offsets);
  swap(a.neighbors, b.neighbors);
  swap(a.center, b.center);
  swap(a.support_warm_starts.points, b.support_warm_starts.points);
  swap(a.support_warm_starts.indices, b.support_warm_starts.indices);
  swap(a.neighbor_indices, b.neighbor_indices);
  swap(a.graph_bounds_hull, b.graph_bounds_hull);
  swap(a.polygons, b.polygons);
  swap(a.num_polygons, b.num_polygons);
}

}  // namespace ostrel

namespace boost {
namespace serialization {

template <class Archive>
void save(Archive& ar, const ostrel::ConvexBase& convex, const unsigned int) {
  namespace i = ostrel::serialization::internal;
  // A point written through a view: the load would refuse it.
  convex.checkValues();
  ar << make_nvp("base", base_object<ostrel::ShapeBase>(convex));
  const unsigned int num_points = convex.num_points;
  const unsigned int num_normals_and_offsets = convex.num_normals_and_offsets;
  const std::size_t warm_starts = convex.support_warm_starts.points.size();
  if (warm_starts > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
      convex.support_warm_starts.indices.size() != warm_starts)
    throw std::logic_error("ConvexBase: the warm-start points and indices do not match");
  const int num_warm_start_supports = static_cast<int>(warm_starts);
  ar << BOOST_SERIALIZATION_NVP(num_points);
  ar << BOOST_SERIALIZATION_NVP(num_normals_and_offsets);
  ar << BOOST_SERIALIZATION_NVP(num_warm_start_supports);
  if (num_points > 0) {
    const i::PointsView points = i::pointsView(i::leading(convex.points, num_points, "points"), num_points);
    ar << BOOST_SERIALIZATION_NVP(points);
  }
  if (num_normals_and_offsets > 0) {
    const i::PointsView normals =
        i::pointsView(i::leading(convex.normals, num_normals_and_offsets, "normals"), num_normals_and_offsets);
    ar << BOOST_SERIALIZATION_NVP(normals);
    const i::ScalarsView offsets(const_cast<ostrel::Scalar*>(i::leading(convex.offsets, num_normals_and_offsets, "offsets")),
                                 1, num_normals_and_offsets);
    ar << BOOST_SERIALIZATION_NVP(offsets);
  }
  if (num_warm_start_supports > 0) {
    const i::PointsView warm_start_support_points =
        i::pointsView(convex.support_warm_starts.points.data(), warm_starts);
    ar << BOOST_SERIALIZATION_NVP(warm_start_support_points);
    const i::IndicesView warm_start_support_indices(const_cast<int*>(convex.support_warm_starts.indices.data()), 1,
                                                    num_warm_start_supports);
    ar << BOOST_SERIALIZATION_NVP(warm_start_support_indices);
  }
  ar << make_nvp("center", convex.center);
}

template <class Archive>
void load(Archive& ar, ostrel::ConvexBase& convex, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::ConvexBase>(version);
  namespace i = ostrel::serialization::internal;
  using skald::checkArchiveCount;
  using skald::minItemBytes;
  ar >> make_nvp("base", base_object<ostrel::ShapeBase>(convex));
  unsigned int num_points = 0, num_normals_and_offsets = 0;
  int num_warm_start_supports = 0;
  ar >> BOOST_SERIALIZATION_NVP(num_points);
  ar >> BOOST_SERIALIZATION_NVP(num_normals_and_offsets);
  ar >> BOOST_SERIALIZATION_NVP(num_warm_start_supports);
  if (num_warm_start_supports < 0) i::refuseArchive("negative warm-start count");
  checkArchiveCount(3 * std::uint64_t(num_points), minItemBytes<Archive>(sizeof(ostrel::Scalar)));
  checkArchiveCount(4 * std::uint64_t(num_normals_and_offsets), minItemBytes<Archive>(sizeof(ostrel::Scalar)));
  checkArchiveCount(4 * std::uint64_t(num_warm_start_supports), minItemBytes<Archive>(sizeof(int)));

  // Fresh lists: arrays shared with other polytopes are never written through.
  std::shared_ptr<std::vector<ostrel::Vec3s>> points, normals;
  std::shared_ptr<std::vector<ostrel::Scalar>> offsets;
  ostrel::ConvexBase::SupportWarmStartPolytope warm_starts;
  if (num_points > 0) {
    points = std::make_shared<std::vector<ostrel::Vec3s>>(num_points, ostrel::Vec3s::Zero());
    i::PointsView view = i::pointsView(points->data(), num_points);
    ar >> make_nvp("points", view);
  }
  if (num_normals_and_offsets > 0) {
    normals = std::make_shared<std::vector<ostrel::Vec3s>>(num_normals_and_offsets, ostrel::Vec3s::Zero());
    offsets = std::make_shared<std::vector<ostrel::Scalar>>(num_normals_and_offsets, 0.);
    i::PointsView normals_view = i::pointsView(normals->data(), num_normals_and_offsets);
    ar >> make_nvp("normals", normals_view);
    i::ScalarsView offsets_view(offsets->data(), 1, num_normals_and_offsets);
    ar >> make_nvp("offsets", offsets_view);
  }
  if (num_warm_start_supports > 0) {
    warm_starts.points.assign(static_cast<std::size_t>(num_warm_start_supports), ostrel::Vec3s::Zero());
    warm_starts.indices.assign(static_cast<std::size_t>(num_warm_start_supports), 0);
    i::PointsView points_view = i::pointsView(warm_starts.points.data(), warm_starts.points.size());
    ar >> make_nvp("warm_start_support_points", points_view);
    i::IndicesView indices_view(warm_starts.indices.data(), 1, num_warm_start_supports);
    ar >> make_nvp("warm_start_support_indices", indices_view);
    for (int index : warm_starts.indices)
      if (index < 0 || static_cast<unsigned int>(index) >= num_points)
        i::refuseArchive("warm-start index beyond the points");
  }
  ostrel::Vec3s center;
  ar >> make_nvp("center", center);

  convex.points = std::move(points);
  convex.num_points = num_points;
  convex.normals = std::move(normals);
  convex.offsets = std::move(offsets);
  convex.num_normals_and_offsets = num_normals_and_offsets;
  convex.support_warm_starts = std::move(warm_starts);
  convex.center = center;
  // The centre and the warm starts are the vertices' own, whatever the archive says; the face planes cannot
  // be derived here, so they must bound the vertices.
  convex.checkValues();
  convex.deriveFromVertices();
  convex.checkFacePlanes();
}

template <class Archive>
void serialize(Archive& ar, ostrel::ConvexBase& convex, const unsigned int version) {
  split_free(ar, convex, version);
}

template <class Archive>
void save(Archive& ar, const ostrel::Convex<ostrel::Triangle>& convex, const unsigned int) {
  ar << make_nvp("base", base_object<ostrel::ConvexBase>(convex));
  const unsigned int num_polygons = convex.num_polygons;
  ar << BOOST_SERIALIZATION_NVP(num_polygons);
  const ostrel::Triangle* triangles = ostrel::serialization::internal::leading(convex.polygons, num_polygons, "polygons");
  for (unsigned int k = 0; k < num_polygons; ++k) ar << make_nvp("item", triangles[k]);
}

/// The triangles are read into a list of the object's own; every index must name a vertex, and the
/// neighbour lists are then rebuilt from them.
template <class Archive>
void load(Archive& ar, ostrel::Convex<ostrel::Triangle>& convex, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::Convex<ostrel::Triangle>>(version);
  ar >> make_nvp("base", base_object<ostrel::ConvexBase>(convex));
  unsigned int num_polygons = 0;
  ar >> BOOST_SERIALIZATION_NVP(num_polygons);
  skald::checkArchiveCount(3 * std::uint64_t(num_polygons),
                          skald::minItemBytes<Archive>(sizeof(ostrel::Triangle::index_type)));
  std::shared_ptr<std::vector<ostrel::Triangle>> polygons = std::make_shared<std::vector<ostrel::Triangle>>(num_polygons);
  for (ostrel::Triangle& triangle : *polygons) {
    ar >> make_nvp("item", triangle);
    for (int k = 0; k < 3; ++k)
      if (triangle[k] >= convex.num_points)
        ostrel::serialization::internal::refuseArchive("triangle index beyond the points");
  }
  convex.polygons = std::move(polygons);
  convex.num_polygons = num_polygons;
  convex.fillNeighbors();
}

template <class Archive>
void serialize(Archive& ar, ostrel::Convex<ostrel::Triangle>& convex, const unsigned int version) {
  split_free(ar, convex, version);
}

}  // namespace serialization
}  // namespace boost
