// The occupied cells of an octree as a tree for the narrow-phase walk: each occupied leaf cell is a box,
// inner cells are descended only where some cell below them is occupied.
#include <stdexcept>
#include <vector>

#include "ostrel/octree/octree.hpp"
#include "ostrel/shape/box.hpp"
#include "tree.hpp"

namespace ostrel {
namespace details {

namespace {

/// The walk's view of an octree. Cells are numbered as the walk first opens them (node 0 is the root), so
/// only the part of the tree near the other geometry is ever visited. An inner cell's occupancy is the
/// largest of its children's (octomap keeps it so), hence a cell below the occupancy threshold has no
/// occupied cell beneath it and is never entered.
class OcTreeTree : public Tree {
 public:
  OcTreeTree(const OcTree& t, const Transform3s& tf_, const Transform3s& frame_) : Tree(tf_, frame_), octree(t) {
    const OcTree::OcTreeNode* root = t.getRoot();
    if (root && t.isNodeOccupied(root)) cells.push_back(Cell{root, t.getRootBV()});
  }
  bool empty() const override { return cells.empty(); }
  bool isLeaf(int node) const override { return !octree.nodeHasChildren(cells[node].node); }
  int children(int node, int* out) const override {
    if (cells[node].first < 0) open(node);
    const Cell& c = cells[node];
    for (int k = 0; k < c.count; ++k) out[k] = c.first + k;
    return c.count;
  }
  const WorldBox& box(int node) const override {
    const AABB& b = cells[node].box;
    last_box.c = frame.transform(b.center());
    last_box.R = frame.getRotation();
    last_box.e = (b.max_ - b.min_) / 2;
    return last_box;
  }
  Scalar size(int node) const override { return (cells[node].box.max_ - cells[node].box.min_).squaredNorm() / 4; }
  const ShapeBase& piece(int node, int) override {
    const AABB& b = cells[node].box;
    cell_box.halfSide = (b.max_ - b.min_) / 2;
    return cell_box;
  }
  Transform3s placement(int node) const override {
    return Transform3s(tf.getRotation(), tf.transform(cells[node].box.center()));
  }
  int primitive(int) const override { return -1; }

 private:
  struct Cell {
    const OcTree::OcTreeNode* node;
    AABB box;  // in the octree's frame
    int first = -1;
    int count = 0;
  };

  /// Numbers the occupied children of a cell, consecutively.
  void open(int node) const {
    const OcTree::OcTreeNode* n = cells[node].node;
    const AABB parent = cells[node].box;  // copied: the vector grows below
    const int first = static_cast<int>(cells.size());
    for (unsigned i = 0; i < 8; ++i) {
      if (!octree.nodeChildExists(n, i)) continue;
      const OcTree::OcTreeNode* child = octree.getNodeChild(n, i);
      if (octree.isNodeOccupied(child)) cells.push_back(Cell{child, OcTree::childBox(parent, i)});
    }
    cells[node].first = first;
    cells[node].count = static_cast<int>(cells.size()) - first;
  }

  const OcTree& octree;
  mutable std::vector<Cell> cells;
  Box cell_box;
  mutable WorldBox last_box;  // box() writes here: only c, R and e ever change
};

}  // namespace

std::unique_ptr<Tree> makeOcTreeTree(const CollisionGeometry& g, const Transform3s& tf, const Transform3s& frame) {
  const OcTree* octree = dynamic_cast<const OcTree*>(&g);
  if (!octree) return nullptr;
  return std::make_unique<OcTreeTree>(*octree, tf, frame);
}

}  // namespace details
}  // namespace ostrel
