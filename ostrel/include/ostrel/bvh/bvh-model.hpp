#pragma once
// Bounding-volume hierarchies over triangle meshes and point clouds.

#include <Eigen/StdVector>
#include <cstdint>
#include <memory>
#include <vector>

#include "ostrel/bvh/bv-node.hpp"
#include "ostrel/collision-geometry.hpp"
#include "ostrel/math/triangle.hpp"
#include "ostrel/shape/convex-base.hpp"

namespace boost {
namespace serialization {
namespace internal {
template <typename BV>
struct BVHModelAccessor;
}
}  // namespace serialization
}  // namespace boost

namespace ostrel {

/// Status of a building call: 0 on success, a negative code otherwise (never thrown).
enum BVHReturnCode {
  BVH_OK = 0,
  BVH_ERR_MODEL_OUT_OF_MEMORY = -1,
  BVH_ERR_BUILD_OUT_OF_SEQUENCE = -2,  ///< the call does not fit the model's build state
  BVH_ERR_BUILD_EMPTY_MODEL = -3,      ///< endModel without vertices
  BVH_ERR_BUILD_EMPTY_PREVIOUS_FRAME = -4,
  BVH_ERR_UNSUPPORTED_FUNCTION = -5,
  BVH_ERR_UNUPDATED_MODEL = -6,        ///< endReplaceModel before every vertex was replaced
  BVH_ERR_INCORRECT_DATA = -7,         ///< a triangle names a vertex that does not exist, or too many vertices
  BVH_ERR_UNKNOWN = -8
};

/// A triangle mesh or a point cloud (vertices and triangles in the model's frame) and the hierarchy of
/// bounding volumes built over it.
///
/// Building: beginModel, then any addVertex/addVertices/addTriangle/addTriangles/addSubModel, then
/// endModel (EMPTY or PROCESSED -> BEGUN -> PROCESSED); moving the vertices of a built model:
/// beginReplaceModel, replaceVertex/replaceTriangle/replaceSubModel for every vertex in order, then
/// endReplaceModel (PROCESSED -> REPLACE_BEGUN -> PROCESSED), which refits or rebuilds the hierarchy.
///
/// A building call given a point that is not finite throws std::invalid_argument naming the vertex, and changes
/// nothing: no volume holds such a point and no query could answer for it (a mesh file or an archive with one
/// is refused alike).
///
/// The vertex and triangle lists are held by shared pointer and are copied before the model changes a list
/// that someone else (a view, another model, an archive) also holds: a list handed out never changes size
/// under its holder.
class BVHModelBase : public CollisionGeometry {
 public:
  typedef std::vector<Vec3s> Vertices;
  typedef std::vector<Triangle> Triangles;

  std::shared_ptr<Vertices> vertices;        ///< the model's vertices (at least num_vertices)
  std::shared_ptr<Triangles> tri_indices;    ///< the model's triangles (at least num_tris)
  std::shared_ptr<Vertices> prev_vertices;   ///< vertices before the last replacement, when kept
  unsigned int num_tris;
  unsigned int num_vertices;
  BVHBuildState build_state;
  std::shared_ptr<ConvexBase> convex;       ///< convex representation, empty until built

  BVHModelBase();
  BVHModelBase(const BVHModelBase& other);
  BVHModelBase& operator=(const BVHModelBase& other);
  ~BVHModelBase() override = default;

  OBJECT_TYPE getObjectType() const override { return OT_BVH; }
  BVHModelType getModelType() const;
  void computeLocalAABB() override;
  Scalar computeVolume() const override;
  Vec3s computeCOM() const override;
  Matrix3s computeMomentofInertia() const override;

  /// Bytes used by the model (clamped to the int range); with `msg`, also printed.
  virtual int memUsage(const bool msg) const = 0;
  /// Expresses each node's volume in its parent's frame (oriented volumes only).
  virtual void makeParentRelative() = 0;

  int beginModel(unsigned int num_tris = 0, unsigned int num_vertices = 0);
  int addVertex(const Vec3s& p);
  int addVertices(const Eigen::Matrix<Scalar, Eigen::Dynamic, 3, Eigen::RowMajor>& points);
  int addTriangle(const Vec3s& p1, const Vec3s& p2, const Vec3s& p3);
  int addTriangles(const Eigen::Matrix<std::int64_t, Eigen::Dynamic, 3, Eigen::RowMajor>& triangles);
  int addSubModel(const std::vector<Vec3s>& points, const std::vector<Triangle>& triangles);
  int addSubModel(const std::vector<Vec3s>& points);
  int endModel();

  int beginReplaceModel();
  int replaceVertex(const Vec3s& p);
  int replaceTriangle(const Vec3s& p1, const Vec3s& p2, const Vec3s& p3);
  int replaceSubModel(const std::vector<Vec3s>& points);
  /// refit: refit the volumes to the moved vertices (bottomup: merge children where the volume kind
  /// allows, else fit every node to its points); otherwise rebuild the hierarchy.
  int endReplaceModel(bool refit = true, bool bottomup = true);

  /// A convex polytope over the model's vertices and triangles (sharing the lists when share_memory).
  void buildConvexRepresentation(bool share_memory);
  /// The convex hull of the vertices; this build has no hull support, so it throws.
  bool buildConvexHull(bool keepTriangle, const char* qhullCommand = nullptr);

  /// Checks that the counts fit the lists and every triangle names a vertex; throws std::invalid_argument.
  void checkGeometry() const;
  /// Throws std::invalid_argument naming the first vertex in use that is not finite.
  void checkValues() const;
  /// Checks that the local box and sphere (aabb_local, aabb_center and aabb_radius) hold every vertex, to
  /// rounding. Throws std::invalid_argument naming the first vertex outside (or not finite).
  void checkLocalBounds() const;

 protected:
  virtual void buildTree() = 0;
  virtual void refitTree(bool bottomup) = 0;
  virtual void clearTree() = 0;
  bool isEqualBase(const BVHModelBase& other) const;

  Vertices& ownVertices();
  Triangles& ownTriangles();
  unsigned int num_vertex_updated;
};

/// A BVH model whose nodes carry bounding volumes of kind BV (OBB, RSS, OBBRSS, kIOS, KDOP or AABB).
/// The hierarchy is built top down, splitting each node's primitives on the longest axis of their centres
/// at the mean centre; each leaf holds one primitive.
template <typename BV>
class BVHModel : public BVHModelBase {
 public:
  typedef BVNode<BV> Node;
  typedef std::vector<Node, Eigen::aligned_allocator<Node>> Nodes;

  BVHModel();
  BVHModel(const BVHModel& other);
  BVHModel& operator=(const BVHModel& other);
  ~BVHModel() override = default;

  BVHModel* clone() const override { return new BVHModel(*this); }
  NODE_TYPE getNodeType() const override { return BVNodeType<BV>::value; }
  int memUsage(const bool msg) const override;
  void makeParentRelative() override;

  unsigned int getNumBVs() const { return num_bvs; }
  /// Node i; throws std::out_of_range past the last node.
  const Node& getBV(unsigned int i) const;
  Node& getBV(unsigned int i);
  /// Leaf order of the primitives (triangles, or vertices of a point cloud).
  const std::vector<unsigned int>& primitiveIndices() const { return primitive_indices; }

  /// Takes a node array (from an archive): checks that it is one tree over the model's primitives, each
  /// leaf naming a distinct primitive, child ranges adding up, then installs it. A built model with
  /// primitives must come with its tree. Throws std::invalid_argument, naming what differs, and keeps the
  /// present nodes otherwise. Every node's volume is then the one building fits to its primitives: a stored
  /// volume that is not (to rounding, in its own axes; grown, moved, merged from its children's or made
  /// parent-relative) is fitted again, as building fits it, so that the model answers queries as one built
  /// afresh from its vertices and triangles.
  void setNodes(std::shared_ptr<Nodes> nodes, unsigned int count);
  const std::shared_ptr<Nodes>& nodes() const { return bvs; }

  /// Points of the primitives in [begin, end) of the leaf order.
  void gatherPoints(unsigned int begin, unsigned int end, std::vector<Vec3s>& points) const;

 protected:
  void buildTree() override;
  void refitTree(bool bottomup) override;
  void clearTree() override;

 private:
  bool isEqual(const CollisionGeometry& other) const override;
  /// Fits again, as building fits it, each node's volume that is not the one building gives (setNodes).
  void fitStrayVolumes();
  template <typename>
  friend struct boost::serialization::internal::BVHModelAccessor;

  std::shared_ptr<Nodes> bvs;
  unsigned int num_bvs;
  std::vector<unsigned int> primitive_indices;
};

extern template class BVHModel<OBB>;
extern template class BVHModel<RSS>;
extern template class BVHModel<OBBRSS>;
extern template class BVHModel<kIOS>;
extern template class BVHModel<AABB>;
extern template class BVHModel<KDOP<16>>;
extern template class BVHModel<KDOP<18>>;
extern template class BVHModel<KDOP<24>>;

}  // namespace ostrel
