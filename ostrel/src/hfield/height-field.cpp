// Height fields over OBBRSS and AABB cells.
#include "ostrel/hfield/height-field.hpp"

#include "ostrel/bv/volume-checks.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace ostrel {

namespace {

/// The base of a field's solid given the heights and the base asked for: that base, unless heights reach
/// below it; then as far under the lowest height as the field is wide, so that a shape sunk into the field
/// near its lowest heights is nearer the surface than the base (and pushed up). A loaded field's sides may
/// be anything: where they are no length, the base goes down to the lowest height.
Scalar solidBase(Scalar x_dim, Scalar y_dim, const MatrixXs& heights, Scalar min_height) {
  // For a field 4 by 2 with heights down to -1 and a base asked for at 0, the base becomes -1 - 4
  // = -5.
  const Scalar lowest = heights.minCoeff(), side = std::max(x_dim, y_dim);
  if (!(lowest < min_height)) return min_height;
  return std::isfinite(side) && side > 0 ? lowest - side : lowest;
}

}  // namespace

template <typename BV>
HeightField<BV>::HeightField()
    : x_dim(0), y_dim(0), min_height(0), max_height(0), num_bvs(0), requested_min_height(0) {}

template <typename BV>
HeightField<BV>::HeightField(Scalar x_dim_, Scalar y_dim_, const MatrixXs& heights_, Scalar min_height_)
    : x_dim(x_dim_),
      y_dim(y_dim_),
      heights(heights_),
      min_height(min_height_),
      max_height(0),
      num_bvs(0),
      requested_min_height(min_height_) {
  // The negated comparisons refuse NaN along with zero and negative sizes.
  if (!(x_dim > 0) || !(y_dim > 0) || !std::isfinite(x_dim) || !std::isfinite(y_dim))
    throw std::invalid_argument("HeightField: x_dim and y_dim must be positive and finite.");
  // Two rows and two columns make one cell, the least that buildHierarchy can take: with no cell
  // its node count 2 * nx * ny - 1 would be negative.
  if (heights.rows() < 2 || heights.cols() < 2)
    throw std::invalid_argument("HeightField: heights needs at least 2 rows and 2 columns.");
  if (!heights.allFinite() || !std::isfinite(min_height))
    throw std::invalid_argument("HeightField: heights and min_height must be finite.");
  // Only `min_height` is lowered. `requested_min_height` keeps the caller's value, so that
  // updateHeights can start from it again and the base can rise back once the low heights are
  // gone.
  min_height = solidBase(x_dim, y_dim, heights, min_height);
  x_grid = VecXs::LinSpaced(heights.cols(), -x_dim / 2, x_dim / 2);
  // Rows run from +y to -y while columns run from -x to +x: with 3 rows and y_dim = 2 the rows lie
  // at y = 1, 0 and -1.
  y_grid = VecXs::LinSpaced(heights.rows(), y_dim / 2, -y_dim / 2);
  buildHierarchy();
}

template <typename BV>
NODE_TYPE HeightField<BV>::getNodeType() const {
  return BVNodeType<BV>::value == BV_AABB ? HF_AABB : HF_OBBRSS;
}

template <typename BV>
void HeightField<BV>::computeLocalAABB() {
  // A field without heights has no extremes to take, so it gets a box of a single point at the
  // origin.
  if (heights.size() == 0 || x_grid.size() == 0 || y_grid.size() == 0) {
    setLocalAABB(AABB(Vec3s::Zero()));
    return;
  }
  const Vec3s lo(x_grid.minCoeff(), y_grid.minCoeff(), std::min(min_height, heights.minCoeff()));
  const Vec3s hi(x_grid.maxCoeff(), y_grid.maxCoeff(), std::max(min_height, max_height));
  setLocalAABB(AABB(lo, hi));
}

template <typename BV>
const typename HeightField<BV>::Node& HeightField<BV>::getBV(unsigned int i) const {
  // The count and the array are stored separately and may disagree until checkConsistency has
  // passed, so the index must satisfy both.
  if (i >= num_bvs || i >= bvs.size()) throw std::out_of_range("index is out of range");
  return bvs[i];
}

template <typename BV>
typename HeightField<BV>::Node& HeightField<BV>::getBV(unsigned int i) {
  return const_cast<Node&>(static_cast<const HeightField&>(*this).getBV(i));
}

/// The box of the solid below the node's cells: the corners of their rectangle at min_height and at the
/// highest height over it.
template <typename BV>
void HeightField<BV>::solidCorners(const HFNodeBase& node, std::vector<Vec3s>& corners) const {
  // Rows (y) come first in the matrix. The + 1 takes in the far edge of the last cell: x_id = 2
  // with x_size = 3 reads columns 2 to 5.
  const auto block = heights.block(node.y_id, node.x_id, node.y_size + 1, node.x_size + 1);
  const Scalar top = std::max(block.maxCoeff(), min_height), bottom = std::min(block.minCoeff(), min_height);
  const Scalar x0 = x_grid[node.x_id], x1 = x_grid[node.x_id + node.x_size];
  const Scalar y0 = y_grid[node.y_id], y1 = y_grid[node.y_id + node.y_size];
  corners.clear();
  for (Scalar x : {x0, x1})
    for (Scalar y : {y0, y1})
      for (Scalar z : {bottom, top}) corners.emplace_back(x, y, z);
}

template <typename BV>
Scalar HeightField<BV>::highestOver(const HFNodeBase& node) const {
  return heights.block(node.y_id, node.x_id, node.y_size + 1, node.x_size + 1).maxCoeff();
}

// Reads the node's cell ranges, which must be set before the call, and the current heights and
// `min_height`. It does not look at the children, so nodes can be fitted in any order.
template <typename BV>
void HeightField<BV>::fitNode(Node& node) const {
  node.max_height = highestOver(node);
  std::vector<Vec3s> corners;
  solidCorners(node, corners);
  fitVolume(node.bv, corners);
}

// Splits the grid from the root down to the leaves, fitting each node from the heights over its
// cells, then builds the planes and the local box from the same data.
template <typename BV>
void HeightField<BV>::buildHierarchy() {
  const Eigen::DenseIndex nx = heights.cols() - 1, ny = heights.rows() - 1;
  max_height = heights.maxCoeff();
  // A binary tree with one leaf per cell has 2 * nx * ny - 1 nodes: 3 by 2 cells give 11.
  // Allocating them all at once also keeps the reference `node` valid in the loop below.
  bvs.assign(std::size_t(2 * nx * ny - 1), Node());
  std::size_t count = 1;
  struct Task {
    std::size_t node;
    Eigen::DenseIndex x_id, x_size, y_id, y_size;
  };
  std::vector<Task> stack{{0, 0, nx, 0, ny}};
  while (!stack.empty()) {
    const Task t = stack.back();
    stack.pop_back();
    Node& node = bvs[t.node];
    node.x_id = t.x_id;
    node.x_size = t.x_size;
    node.y_id = t.y_id;
    node.y_size = t.y_size;
    fitNode(node);
    if (node.isLeaf()) {
      // Index 0 is the root, which is nobody's child, so it can stand for "no children" in a leaf.
      node.first_child = 0;
      continue;
    }
    // Children take two neighbouring places, so one index is enough to find both, and they come
    // after their parent, as checkConsistency demands. The root's children are 1 and 2; node 2 is
    // popped first, so if it is split, its children are 3 and 4.
    node.first_child = count;
    if (t.x_size >= t.y_size) {
      const Eigen::DenseIndex half = t.x_size / 2;
      stack.push_back({count, t.x_id, half, t.y_id, t.y_size});
      stack.push_back({count + 1, t.x_id + half, t.x_size - half, t.y_id, t.y_size});
    } else {
      const Eigen::DenseIndex half = t.y_size / 2;
      stack.push_back({count, t.x_id, t.x_size, t.y_id, half});
      stack.push_back({count + 1, t.x_id, t.x_size, t.y_id + half, t.y_size - half});
    }
    count += 2;
  }
  num_bvs = static_cast<unsigned int>(count);
  planes.build(heights, x_grid, y_grid);
  computeLocalAABB();
}

// The tree's shape depends on the grid's size alone, so heights of the same size need only a
// refit. The checks come before the first assignment: refused heights leave the field as it was.
template <typename BV>
void HeightField<BV>::updateHeights(const MatrixXs& new_heights) {
  if (new_heights.rows() != heights.rows() || new_heights.cols() != heights.cols())
    throw std::invalid_argument("HeightField::updateHeights: the new heights have " +
                                std::to_string(new_heights.rows()) + "x" + std::to_string(new_heights.cols()) +
                                " entries; expected " + std::to_string(heights.rows()) + "x" +
                                std::to_string(heights.cols()) + ".");
  if (!new_heights.allFinite()) throw std::invalid_argument("HeightField::updateHeights: heights must be finite.");
  if (heights.size() == 0) return;
  heights = new_heights;
  // The base must be settled before the refit, because solidCorners reads it for every node.
  // `max_height` must be current too, since refitVolumes does not set it and computeLocalAABB uses
  // it.
  min_height = solidBase(x_dim, y_dim, heights, requested_min_height);
  max_height = heights.maxCoeff();
  refitVolumes();
}

// Throws std::invalid_argument at the first contradiction. The order matters: sizes and node count
// are settled first, then the tree's shape, and only then are heights and volumes read through the
// nodes' cell ranges.
template <typename BV>
void HeightField<BV>::checkConsistency() const {
  auto fail = [](const std::string& what) { throw std::invalid_argument("HeightField: " + what); };
  if (x_grid.size() != heights.cols() || y_grid.size() != heights.rows())
    fail("the grids do not match the heights.");
  if (num_bvs != bvs.size()) fail("the node count does not match the nodes.");
  if (heights.size() == 0) {
    if (num_bvs != 0) fail("nodes without heights.");
    return;
  }
  const Eigen::DenseIndex nx = heights.cols() - 1, ny = heights.rows() - 1;
  if (nx < 1 || ny < 1) fail("heights needs at least 2 rows and 2 columns.");
  // Compared in 64 bits and with 1 added on the left, so that neither side can wrap around at
  // small or large counts: 11 nodes for 3 by 2 cells give 12 = 12.
  if (std::uint64_t(num_bvs) + 1 != 2 * std::uint64_t(nx) * std::uint64_t(ny))
    fail("the node count does not match the cells.");
  // Cells within the grid: the sums of ids and sizes below then stay far from the range of their type.
  const auto outside = [nx, ny](const Node& n) {
    // Sizes are tested first, and the bound is a subtraction, because x_id + x_size could overflow
    // on arbitrary values. With nx = 4 and x_size = 3, x_id may be 0 or 1.
    return n.x_id < 0 || n.y_id < 0 || n.x_size < 1 || n.y_size < 1 || n.x_id > nx - n.x_size ||
           n.y_id > ny - n.y_size;
  };
  std::vector<char> seen(num_bvs, 0);
  std::vector<std::size_t> stack{0};
  std::size_t visited = 0;
  const Node& root = bvs[0];
  if (root.x_id != 0 || root.y_id != 0 || root.x_size != nx || root.y_size != ny) fail("the root does not cover the grid.");
  while (!stack.empty()) {
    const std::size_t i = stack.back();
    stack.pop_back();
    if (seen[i]++) fail("a node is reached twice.");
    ++visited;
    const Node& n = bvs[i];
    if (n.isLeaf()) continue;
    // num_bvs >= 1 here: the last index a left child can have is num_bvs - 2.
    if (n.first_child <= i || n.first_child >= std::size_t(num_bvs) - 1) fail("a child index is out of range.");
    const Node &l = bvs[n.first_child], &r = bvs[n.first_child + 1];
    if (outside(l) || outside(r)) fail("a node's cells lie outside the grid.");
    // The right child must start where the left one ends, and together they must fill the parent:
    // 5 columns may be split as 2 and 3. The place of the split is free; it need not be the half
    // that buildHierarchy picks.
    const bool split_x = l.y_id == n.y_id && r.y_id == n.y_id && l.y_size == n.y_size && r.y_size == n.y_size &&
                         l.x_id == n.x_id && r.x_id == l.x_id + l.x_size && l.x_size + r.x_size == n.x_size;
    const bool split_y = l.x_id == n.x_id && r.x_id == n.x_id && l.x_size == n.x_size && r.x_size == n.x_size &&
                         l.y_id == n.y_id && r.y_id == l.y_id + l.y_size && l.y_size + r.y_size == n.y_size;
    if (!split_x && !split_y) fail("the children do not split their parent's cells.");
    stack.push_back(n.first_child);
    stack.push_back(n.first_child + 1);
  }
  if (visited != num_bvs) fail("some nodes are not in the tree.");

  // What the field stores twice must agree: its grids and dimensions, its highest and lowest points and its
  // heights, each node's highest point, volume and the solid below its cells.
  if (!(x_dim > 0) || !(y_dim > 0) || !std::isfinite(x_dim) || !std::isfinite(y_dim))
    fail("x_dim and y_dim must be positive and finite.");
  if (!heights.allFinite() || !std::isfinite(min_height)) fail("heights and min_height must be finite.");
  const auto spans = [](const VecXs& grid, Scalar from, Scalar to) {
    const VecXs expected = VecXs::LinSpaced(grid.size(), from, to);
    // The tolerance scales with the span, 1e-11 for a length of 10. A NaN in the grid fails the
    // comparison, so it is refused as well.
    return ((grid - expected).cwiseAbs().array() <= 1e-12 * std::abs(to - from)).all();
  };
  if (!spans(x_grid, -x_dim / 2, x_dim / 2)) fail("x_grid does not span x_dim.");
  if (!spans(y_grid, y_dim / 2, -y_dim / 2)) fail("y_grid does not span y_dim.");
  // Exact comparison is right here: the maximum is a copy of one of the heights, with no rounding
  // involved.
  if (max_height != heights.maxCoeff()) fail("max_height is not the highest height.");
  if (min_height > heights.minCoeff()) fail("min_height lies above the lowest height.");
  // Rounding in the fits leaves corners out of their volumes by a few units in the last place.
  const Scalar tolerance = 1e-9 * std::max({x_dim, y_dim, heights.cwiseAbs().maxCoeff(), std::abs(min_height)});
  std::vector<Vec3s> corners;
  for (unsigned int i = 0; i < num_bvs; ++i) {
    const Node& n = bvs[i];
    const auto node = [i] { return "node " + std::to_string(i); };
    if (n.max_height != highestOver(n)) fail("the max_height of " + node() + " is not the highest height over its cells.");
    // The volume's own form is checked before `holds` computes with it.
    if (!wellFormed(n.bv)) fail(node() + " holds no bounding volume of its kind.");
    solidCorners(n, corners);
    for (const Vec3s& corner : corners)
      if (!holds(n.bv, corner, tolerance)) fail("the bounding volume of " + node() + " does not hold the solid below its cells.");
  }
}

// Refits every node in place and then renews the planes and the local box, which would otherwise
// still describe the old heights. Cell ranges and child indices stay untouched.
template <typename BV>
void HeightField<BV>::refitVolumes() {
  if (num_bvs == 0) return;  // an empty field keeps the box it was saved with
  for (unsigned int i = 0; i < num_bvs && i < bvs.size(); ++i) fitNode(bvs[i]);
  planes.build(heights, x_grid, y_grid);
  computeLocalAABB();
}

template <typename BV>
bool HeightField<BV>::isEqual(const CollisionGeometry& other) const {
  // The cast gives null for another kind of geometry and also for a height field over the other
  // volume type, so both compare unequal. Values are compared exactly; of the nodes, only their
  // number is.
  const HeightField* o = dynamic_cast<const HeightField*>(&other);
  return o && x_dim == o->x_dim && y_dim == o->y_dim && heights == o->heights && min_height == o->min_height &&
         max_height == o->max_height && x_grid == o->x_grid && y_grid == o->y_grid && num_bvs == o->num_bvs;
}

// The member templates are defined in this source file, so other sources can link only against the
// types instantiated here. Another volume type needs a line here and its own case in getNodeType,
// which reports everything but AABB as HF_OBBRSS.
template class HeightField<OBBRSS>;
template class HeightField<AABB>;

}  // namespace ostrel
