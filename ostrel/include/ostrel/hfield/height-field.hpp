#pragma once
// Height fields: a grid of heights over a rectangle, with a hierarchy of volumes over its cells.

#include <Eigen/StdVector>
#include <cstdint>
#include <limits>
#include <vector>

#include "ostrel/bvh/bv-node.hpp"
#include "ostrel/collision-geometry.hpp"
#include "ostrel/hfield/height-field-planes.hpp"

namespace ostrel {

/// Index part of a height-field node: the cells [x_id, x_id + x_size) × [y_id, y_id + y_size) it covers,
/// their highest point, and (inner nodes) its children at first_child and first_child + 1.
struct HFNodeBase {
  std::size_t first_child = 0;
  Eigen::DenseIndex x_id = -1, x_size = 0;
  Eigen::DenseIndex y_id = -1, y_size = 0;
  Scalar max_height = -std::numeric_limits<Scalar>::max();
  int contact_active_faces = 0;

  bool isLeaf() const { return x_size == 1 && y_size == 1; }
  std::size_t leftChild() const { return first_child; }
  std::size_t rightChild() const { return first_child + 1; }
};

template <typename BV>
struct HFNode : HFNodeBase {
  BV bv;
  virtual ~HFNode() = default;
};

/// A terrain over [-x_dim/2, x_dim/2] × [-y_dim/2, y_dim/2]: heights(i, j) is the height at
/// (x_grid[j], y_grid[i]); x_grid rises from -x_dim/2, y_grid falls from y_dim/2. The solid of a cell
/// reaches from min_height up to its surface, the two triangles (c00, c01, c11) and (c00, c11, c10) of its
/// corners c00 = (x_grid[j], y_grid[i]), c01 = (x_grid[j + 1], y_grid[i]), c10 = (x_grid[j], y_grid[i + 1]),
/// c11 = (x_grid[j + 1], y_grid[i + 1]). The solid lies below the surface: where heights reach below the
/// given min_height, the base goes down to the lowest height less the field's larger side (x_dim or y_dim),
/// so that min_height ≤ max_height always and the solid is thick under its lowest heights. The solid is
/// nothing outside [-x_dim/2, x_dim/2] × [-y_dim/2, y_dim/2]: contacts come from the surface, the walls at the
/// field's border and the base, never from the walls between two cells. Each cell is a leaf of the
/// hierarchy; inner nodes split their cell range along its longer side.
template <typename BV>
class HeightField : public CollisionGeometry {
 public:
  typedef HFNode<BV> Node;
  typedef std::vector<Node, Eigen::aligned_allocator<Node>> Nodes;

  HeightField();
  /// Throws std::invalid_argument unless x_dim, y_dim > 0 and heights has at least 2 rows and 2 columns,
  /// all finite. min_height is that of the solid's base, taken down under heights that lie below it.
  HeightField(Scalar x_dim, Scalar y_dim, const MatrixXs& heights, Scalar min_height = 0);
  HeightField(const HeightField& other) = default;
  HeightField& operator=(const HeightField& other) = default;

  HeightField* clone() const override { return new HeightField(*this); }
  OBJECT_TYPE getObjectType() const override { return OT_HFIELD; }
  NODE_TYPE getNodeType() const override;
  void computeLocalAABB() override;

  Scalar getXDim() const { return x_dim; }
  Scalar getYDim() const { return y_dim; }
  Scalar getMinHeight() const { return min_height; }
  Scalar getMaxHeight() const { return max_height; }
  const VecXs& getXGrid() const { return x_grid; }
  const VecXs& getYGrid() const { return y_grid; }
  const MatrixXs& getHeights() const { return heights; }
  unsigned int getNumBVs() const { return num_bvs; }

  /// Node i; throws std::out_of_range past the last node.
  const Node& getBV(unsigned int i) const;
  Node& getBV(unsigned int i);

  /// New heights of the same shape (else std::invalid_argument): the field becomes the one the constructor
  /// builds from its dimensions, the new heights and the min_height it was built with (requested_min_height),
  /// so that a base taken down under low heights earlier comes back up when the heights do.
  void updateHeights(const MatrixXs& new_heights);

  /// Checks that grids, heights, counts and nodes agree (a tree over every cell, children in range), and
  /// what the field stores twice: grids spanning the dimensions, max_height and min_height those of the
  /// heights, each node's max_height the highest height over its cells and its volume holding the solid
  /// below them (to rounding); throws std::invalid_argument naming what differs otherwise.
  void checkConsistency() const;
  /// Fits every node's volume and the field's box again from its heights and grids, as building fits them:
  /// a load's last step, after checkConsistency. A volume that holds the solid below its cells may still
  /// reach so far (1e20) that rounding loses what it holds when a query places it, so none is kept. The
  /// planes of the field's blocks are derived again too.
  void refitVolumes();

  Scalar x_dim, y_dim;
  MatrixXs heights;
  Scalar min_height, max_height;
  VecXs x_grid, y_grid;
  Nodes bvs;
  unsigned int num_bvs;
  /// The min_height the field was built with, before the base went down under lower heights (min_height is the
  /// base the heights took); a loaded field takes its stored base for it (archives hold the base alone).
  Scalar requested_min_height;
  /// Derived from heights and grids, never archived: how near planes the surface lies, block by block.
  HeightFieldPlanes planes;

 private:
  bool isEqual(const CollisionGeometry& other) const override;
  void buildHierarchy();
  /// The eight corners of the box holding the solid below the node's cells.
  void solidCorners(const HFNodeBase& node, std::vector<Vec3s>& corners) const;
  Scalar highestOver(const HFNodeBase& node) const;
  void fitNode(Node& node) const;
};

extern template class HeightField<OBBRSS>;
extern template class HeightField<AABB>;

}  // namespace ostrel
