#pragma once
// Reading mesh files (STL, OBJ, DAE, PLY, OFF and every other format the import library reads) into one
// list of vertices and one list of triangles. A bounding-volume model or a convex polytope is then built
// from these two lists.

#include <string>
#include <vector>

#include "ostrel/math/triangle.hpp"
#include "ostrel/math/types.hpp"

namespace ostrel {

/// The triangles of every mesh of a file, in the file's root frame.
struct MeshGeometry {
  std::vector<Vec3s> vertices;
  std::vector<Triangle> triangles;  // indices into `vertices`
};

/// Reads `filename`: every mesh of its scene, placed by the transforms of the nodes that hold it, then
/// scaled coordinate by coordinate by `scale` (x by scale[0], ...). Faces with more than three corners are
/// split into triangles; points and lines are left out; identical vertices of one mesh are merged.
/// Throws std::invalid_argument naming the file when it cannot be opened or parsed, or when a vertex, placed
/// and scaled, is not finite.
MeshGeometry loadMesh(const std::string& filename, const Vec3s& scale = Vec3s::Ones());

}  // namespace ostrel
