#pragma once
// What the MJCF reader computes of a mesh: the volume integrals of a closed triangle mesh, its principal frame
// as MuJoCo 2.2 takes it, and the primitive (box, sphere, capsule, cylinder, ellipsoid) that MuJoCo 2.2.2
// fits to a mesh when a primitive geom names one.

#include <string>
#include <vector>

#include <Eigen/Core>

#include "ostrel/bvh/bvh-model.hpp"
#include "ostrel/mesh/load-mesh.hpp"
#include "velkor/spatial/se3.hpp"

namespace velkor {
namespace mjcf {
namespace details {

/// The vertices of the OBJ file `path`, scaled by `scale`, when it holds vertices and no faces (MuJoCo reads
/// such a file as the vertices' convex hull); empty for any other file.
std::vector<ostrel::Vec3s> objVerticesWithoutFaces(const std::string& path, const Eigen::Vector3d& scale);

/// The convex hull of `points` as a triangle mesh over all of them (points inside the hull are kept, as
/// MuJoCo keeps them, and no triangle uses them). Throws std::invalid_argument for points in one plane.
ostrel::MeshGeometry convexHullMesh(const std::vector<ostrel::Vec3s>& points);

/// Whether no plane holds all the first `count` of `points`, to within 1e-9 of their extent: MuJoCo finds no
/// convex hull of a flat mesh and refuses every geom that uses one.
bool spansVolume(const std::vector<ostrel::Vec3s>& points, std::size_t count);

/// Integrals over a closed triangle mesh (outward or inward faces alike), or over its surface: the measure
/// (volume or area), the first moment and the second moment (the integral of x x^T), about the mesh origin.
struct MeshMoments {
  double measure = 0;
  Eigen::Vector3d first = Eigen::Vector3d::Zero();
  Eigen::Matrix3d second = Eigen::Matrix3d::Zero();
};
MeshMoments meshMoments(const ostrel::BVHModelBase& mesh, bool shell);

/// A primitive fitted to a mesh: its first `count` sizes (MuJoCo's: radius, half-length, half-sides) and its
/// placement in the frame of the mesh's vertices.
struct FittedPrimitive {
  Eigen::Vector3d size = Eigen::Vector3d::Zero();
  int count = 0;
  SE3 placement = SE3::Identity();
};

/// The primitive `kind` fitted to `mesh` as MuJoCo 2.2.2 fits it, its sizes times `scale` (the geom's
/// fitscale). In the mesh's principal frame (centred on its centre of volume, the axes of decreasing
/// moments of inertia): by default to the box of the mesh's inertia (the box of equal mass and moments);
/// with `aabb`, to the vertices' bounding box in that frame, a sphere, cylinder or capsule then enclosing
/// every vertex. MuJoCo 2.2.2 places the bounding-box fit at the box's centre as written in the principal
/// frame, taken from the mesh's origin with the principal axes: where the mesh's centre of volume is not its
/// origin, the primitive is not where the mesh is. Throws std::invalid_argument naming `where` for a mesh that
/// encloses no volume or a kind that cannot be fitted.
FittedPrimitive fitPrimitive(const std::string& kind, const ostrel::BVHModelBase& mesh, bool aabb, double scale,
                             const std::string& where);

}  // namespace details
}  // namespace mjcf
}  // namespace velkor
