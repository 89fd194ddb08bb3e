#pragma once
// Loaders that turn mesh files into BVH models.

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "ostrel/bvh/bvh-model.hpp"
#include "ostrel/mesh/load-mesh.hpp"

namespace ostrel {

/// The BVH model of `mesh` with nodes of kind `node_type`, built and ready; throws std::invalid_argument for
/// a node type that is no bounding volume or a mesh that cannot be built.
std::shared_ptr<BVHModelBase> buildBVHModel(const MeshGeometry& mesh, NODE_TYPE node_type);

/// Reads a mesh file (every format of loadMesh) into a BVH model whose nodes are of the loader's kind
/// (BV_AABB, BV_OBB, BV_RSS, BV_kIOS, BV_OBBRSS, BV_KDOP16/18/24), built and ready.
class MeshLoader {
 public:
  explicit MeshLoader(const NODE_TYPE& node_type = BV_OBBRSS);
  virtual ~MeshLoader() = default;

  /// Throws std::invalid_argument for an unreadable file or a node type that is no bounding volume.
  virtual std::shared_ptr<BVHModelBase> load(const std::string& filename, const Vec3s& scale = Vec3s::Ones());
  /// Reads an octree file (octomap binary or full format) into an OcTree; throws std::invalid_argument for
  /// an unreadable file or a malformed tree.
  virtual std::shared_ptr<CollisionGeometry> loadOctree(const std::string& filename);

  NODE_TYPE getNodeType() const { return node_type_; }

 private:
  NODE_TYPE node_type_;
};

/// A loader that hands out the same model again for the same file, scale and file modification time.
class CachedMeshLoader : public MeshLoader {
 public:
  explicit CachedMeshLoader(const NODE_TYPE& node_type = BV_OBBRSS) : MeshLoader(node_type) {}
  CachedMeshLoader(const CachedMeshLoader& other) = default;

  std::shared_ptr<BVHModelBase> load(const std::string& filename, const Vec3s& scale = Vec3s::Ones()) override;

 private:
  typedef std::tuple<std::string, Scalar, Scalar, Scalar> Key;
  struct Entry {
    std::shared_ptr<BVHModelBase> model;
    long long modified;
  };
  std::map<Key, Entry> cache_;
};

}  // namespace ostrel
