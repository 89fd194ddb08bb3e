#pragma once
// Occupancy octree geometry, stored in an octomap tree.

#include <cstdint>
#include <istream>
#include <memory>
#include <vector>

#include <octomap/OcTree.h>

#include "ostrel/collision-geometry.hpp"

namespace ostrel {

/// Six numbers per occupied cell: centre x, y, z, edge length, occupancy probability, occupancy threshold.
using Vector6s = Eigen::Matrix<Scalar, 6, 1>;

/// An occupancy map of space as an octree (octomap storage). Cells at or above the occupancy threshold are
/// occupied, cells at or below the free threshold are free, the others uncertain. In collision and distance
/// queries each occupied leaf cell is a box (the boxes of toBoxes); free and uncertain cells take no part. The octomap tree is
/// never changed once the geometry holds it, so copies and clones share it; the thresholds and the
/// default occupancy belong to each geometry.
///
/// The root cell is the cube centred at the origin of edge resolution · 2^depth. The local bounding box
/// (`aabb_local`) is the box of the cells that are not free, empty when there is none.
class OcTree : public CollisionGeometry {
 public:
  typedef octomap::OcTreeNode OcTreeNode;

  /// An empty tree. Throws std::invalid_argument unless the resolution is positive and finite (and not
  /// so large that the root cube overflows, nor so small that its inverse does).
  explicit OcTree(Scalar resolution);
  /// Takes a built tree (not null) whose inner cells hold the largest occupancy of their children
  /// (octomap's updateInnerOccupancy): collision and distance skip inner cells that are not occupied.
  explicit OcTree(const std::shared_ptr<const octomap::OcTree>& tree);
  OcTree(const OcTree& other) = default;

  OcTree* clone() const override { return new OcTree(*this); }
  OBJECT_TYPE getObjectType() const override { return OT_OCTREE; }
  NODE_TYPE getNodeType() const override { return GEOM_OCTREE; }
  void computeLocalAABB() override;

  /// Depth of the tree (cells at the finest level are at this depth below the root).
  std::uint32_t getTreeDepth() const { return tree_->getTreeDepth(); }
  /// Number of nodes of the tree (inner nodes and leaves).
  std::uint32_t size() const { return static_cast<std::uint32_t>(tree_->size()); }
  Scalar getResolution() const { return tree_->getResolution(); }
  Scalar getOccupancyThres() const { return occupancy_threshold_; }
  Scalar getFreeThres() const { return free_threshold_; }
  Scalar getDefaultOccupancy() const { return default_occupancy_; }
  void setCellDefaultOccupancy(Scalar d) { default_occupancy_ = d; }
  void setOccupancyThres(Scalar d) { occupancy_threshold_ = d; }
  void setFreeThres(Scalar d) { free_threshold_ = d; }

  /// The root cell (null for an empty tree).
  const OcTreeNode* getRoot() const { return tree_->getRoot(); }
  bool isNodeOccupied(const OcTreeNode* node) const { return node->getOccupancy() >= occupancy_threshold_; }
  bool isNodeFree(const OcTreeNode* node) const { return node->getOccupancy() <= free_threshold_; }
  bool isNodeUncertain(const OcTreeNode* node) const { return !isNodeOccupied(node) && !isNodeFree(node); }
  bool nodeHasChildren(const OcTreeNode* node) const { return tree_->nodeHasChildren(node); }
  bool nodeChildExists(const OcTreeNode* node, unsigned i) const { return tree_->nodeChildExists(node, i); }
  const OcTreeNode* getNodeChild(const OcTreeNode* node, unsigned i) const { return tree_->getNodeChild(node, i); }
  /// The box of child i of a cell whose box is `box` (octomap's child order: bit 0 x, bit 1 y, bit 2 z).
  static AABB childBox(const AABB& box, unsigned i);

  /// The root cell's box.
  AABB getRootBV() const;
  /// One entry per occupied leaf (see Vector6s), in the tree's leaf order.
  std::vector<Vector6s> toBoxes() const;
  /// The tree in octomap's full stream format (log-odds of every node), header included: what
  /// readOctree and the mesh loader's loadOctree read back.
  std::vector<std::uint8_t> tobytes() const;

  const std::shared_ptr<const octomap::OcTree>& tree() const { return tree_; }

 private:
  bool isEqual(const CollisionGeometry& other) const override;

  std::shared_ptr<const octomap::OcTree> tree_;
  Scalar default_occupancy_;
  Scalar occupancy_threshold_;
  Scalar free_threshold_;
};

/// An octree of the given resolution whose cells holding a point are occupied. Throws
/// std::invalid_argument for a bad resolution, a point that is not finite or a point outside the tree's
/// range (resolution · 2^15 from the origin on each axis).
std::shared_ptr<OcTree> makeOctree(const Matrixx3s& points, Scalar resolution);

/// Reads an octree in octomap's binary ("# Octomap OcTree binary file") or full ("# Octomap OcTree
/// file") format. The node stream is checked (depth, length, node kinds) before a tree is built from it;
/// a malformed stream throws std::invalid_argument.
std::shared_ptr<OcTree> readOctree(std::istream& in);

}  // namespace ostrel
