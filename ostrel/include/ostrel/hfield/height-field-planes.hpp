#pragma once
// How far a height field's heights lie from planes: for each block of cells that its hierarchy splits off, a
// plane and the heights' largest departure above and below it. A query then tells whether the surface under a
// shape lies within a tolerance of one plane, a ridge or a few planes from a few blocks, without reading the
// heights beneath.

#include <cstdint>
#include <vector>

#include "ostrel/math/types.hpp"

namespace ostrel {

/// Derived from a field's heights and grids alone (never archived): built with the field, again by
/// updateHeights and after a load. Blocks split as the field's hierarchy does (the longer side in two, x on a
/// tie); blocks of one cell are not stored (a cell's surface is its two triangles, planes of their own).
class HeightFieldPlanes {
 public:
  struct Block {
    Scalar z, gx, gy;       // the plane z + gx (x - xc) + gy (y - yc) through the block's corners, (xc, yc) its centre
    Scalar above, below;    // how far the heights at the block's nodes lie above and below it, at most (>= 0)
    std::int32_t child[2];  // the stored children, -1 for a child of one cell
  };

  /// The blocks of the heights (rows over y_grid, columns over x_grid); none for fewer than 2 x 2 heights.
  void build(const MatrixXs& heights, const VecXs& x_grid, const VecXs& y_grid);

  /// Whether the table was built from heights of this shape (else a query does without it).
  bool fits(const MatrixXs& heights) const {
    return !blocks.empty() && rows == heights.rows() && cols == heights.cols();
  }

  std::vector<Block> blocks;  // block 0 covers every cell, where there are at least two
  Eigen::DenseIndex rows = 0, cols = 0;
};

}  // namespace ostrel
