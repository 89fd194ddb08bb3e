// Mesh files into BVH models, with and without a cache.
#include "ostrel/mesh/mesh-loader.hpp"

#include <fstream>
#include <stdexcept>
#include <sys/stat.h>

#include "ostrel/mesh/load-mesh.hpp"
#include "ostrel/octree/octree.hpp"

namespace ostrel {

namespace {

// Loading turns a mesh file into scaled geometry, then into a model whose bounding-volume type is
// picked at run time from a node type. The cached loader wraps the plain one, reusing a model
// while the file's modification time equals the one stored with it. Octree files bypass both the
// model building and the cache.
template <typename BV>
std::shared_ptr<BVHModelBase> buildModel(const MeshGeometry& mesh) {
  auto model = std::make_shared<BVHModel<BV>>();
  model->beginModel(unsigned(mesh.triangles.size()), unsigned(mesh.vertices.size()));
  // The short circuit means endModel runs only after the submodel was accepted; either failure
  // throws, so no half-built model is returned.
  if (model->addSubModel(mesh.vertices, mesh.triangles) != BVH_OK || model->endModel() != BVH_OK)
    throw std::invalid_argument("MeshLoader: the mesh cannot be built into a BVH model.");
  return model;
}

long long modificationTime(const std::string& filename) {
  struct stat info;
  if (stat(filename.c_str(), &info) != 0) return -1;
  // Whole nanoseconds, so 2 s and 5 ns give 2000000005 and two writes within one second can still
  // differ.
  return static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
}

}  // namespace

std::shared_ptr<BVHModelBase> buildBVHModel(const MeshGeometry& mesh, NODE_TYPE node_type) {
  switch (node_type) {
    case BV_AABB: return buildModel<AABB>(mesh);
    case BV_OBB: return buildModel<OBB>(mesh);
    case BV_RSS: return buildModel<RSS>(mesh);
    case BV_kIOS: return buildModel<kIOS>(mesh);
    case BV_OBBRSS: return buildModel<OBBRSS>(mesh);
    case BV_KDOP16: return buildModel<KDOP<16>>(mesh);
    case BV_KDOP18: return buildModel<KDOP<18>>(mesh);
    case BV_KDOP24: return buildModel<KDOP<24>>(mesh);
    default:
      throw std::invalid_argument("MeshLoader: the node type " + std::to_string(int(node_type)) +
                                  " is not a bounding-volume type.");
  }
}

MeshLoader::MeshLoader(const NODE_TYPE& node_type) : node_type_(node_type) {}

std::shared_ptr<BVHModelBase> MeshLoader::load(const std::string& filename, const Vec3s& scale) {
  // Checked before the file is read, so a NaN or infinite scale never reaches the vertices.
  if (!scale.allFinite()) throw std::invalid_argument("MeshLoader: the scale must be finite.");
  return buildBVHModel(loadMesh(filename, scale), node_type_);
}

std::shared_ptr<CollisionGeometry> MeshLoader::loadOctree(const std::string& filename) {
  std::ifstream in(filename, std::ios::binary);
  if (!in) throw std::invalid_argument(filename + " does not seem to be a valid file.");
  return readOctree(in);
}

std::shared_ptr<BVHModelBase> CachedMeshLoader::load(const std::string& filename, const Vec3s& scale) {
  const Key key(filename, scale[0], scale[1], scale[2]);
  // Taken before loading: if the file changes during the load, the entry keeps the older time and
  // the next call reloads.
  const long long modified = modificationTime(filename);
  auto found = cache_.find(key);
  // Callers share this one model, so a change made through one pointer shows in the others.
  if (found != cache_.end() && found->second.modified == modified) return found->second.model;
  std::shared_ptr<BVHModelBase> model = MeshLoader::load(filename, scale);
  // Replaces a stale entry under the same key; when load throws, this is not reached and the old
  // entry stays.
  cache_[key] = Entry{model, modified};
  return model;
}

}  // namespace ostrel
