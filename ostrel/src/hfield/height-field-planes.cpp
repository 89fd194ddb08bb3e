// The planes of a height field's blocks of cells.
#include "ostrel/hfield/height-field-planes.hpp"

#include <algorithm>

namespace ostrel {

// Builds a binary tree of blocks, each with a plane fitted to its corners and the largest
// distances of its heights above and below that plane. Sizes that do not match, or fewer than 2
// rows or columns, leave it empty.
void HeightFieldPlanes::build(const MatrixXs& H, const VecXs& X, const VecXs& Y) {
  blocks.clear();
  rows = H.rows();
  cols = H.cols();
  if (rows < 2 || cols < 2 || X.size() != cols || Y.size() != rows) {
    rows = cols = 0;
    return;
  }
  struct Task {
    std::int32_t index;  // where the block goes
    Eigen::DenseIndex x_id, x_size, y_id, y_size;
  };
  std::vector<Task> stack;
  auto store = [&](Eigen::DenseIndex x_id, Eigen::DenseIndex x_size, Eigen::DenseIndex y_id,
                   Eigen::DenseIndex y_size) -> std::int32_t {
    // A single cell gets no block, and -1 as child index marks it; a field of one cell therefore
    // has no blocks at all.
    if (x_size == 1 && y_size == 1) return -1;
    blocks.emplace_back();
    const std::int32_t index = static_cast<std::int32_t>(blocks.size() - 1);
    stack.push_back({index, x_id, x_size, y_id, y_size});
    return index;
  };
  blocks.reserve(std::size_t((cols - 1) * (rows - 1)));
  store(0, cols - 1, 0, rows - 1);
  while (!stack.empty()) {
    const Task t = stack.back();
    stack.pop_back();
    const Eigen::DenseIndex j0 = t.x_id, j1 = t.x_id + t.x_size, i0 = t.y_id, i1 = t.y_id + t.y_size;
    // The plane through the corners (exactly where they are coplanar; else their least-squares plane).
    const Scalar h00 = H(i0, j0), h01 = H(i0, j1), h10 = H(i1, j0), h11 = H(i1, j1);
    const Scalar xc = (X[j0] + X[j1]) / 2, yc = (Y[i0] + Y[i1]) / 2;
    Block b;
    b.z = (h00 + h01 + h10 + h11) / 4;
    // The slope is the mean rise of the two edges along x: corners 0 and 2 on both edges, 2 apart,
    // give (4 - 0) / 4 = 1.
    b.gx = ((h01 + h11) - (h00 + h10)) / (2 * (X[j1] - X[j0]));
    b.gy = ((h00 + h01) - (h10 + h11)) / (2 * (Y[i0] - Y[i1]));
    b.above = b.below = 0;
    // Both ends are included, since n cells have n + 1 grid lines.
    for (Eigen::DenseIndex j = j0; j <= j1; ++j) {
      const Scalar along = b.z + b.gx * (X[j] - xc);
      for (Eigen::DenseIndex i = i0; i <= i1; ++i) {
        const Scalar off = H(i, j) - (along + b.gy * (Y[i] - yc));
        b.above = std::max(b.above, off);
        b.below = std::max(b.below, -off);
      }
    }
    if (t.x_size >= t.y_size) {
      const Eigen::DenseIndex half = t.x_size / 2;
      b.child[0] = store(t.x_id, half, t.y_id, t.y_size);
      b.child[1] = store(t.x_id + half, t.x_size - half, t.y_id, t.y_size);
    } else {
      const Eigen::DenseIndex half = t.y_size / 2;
      b.child[0] = store(t.x_id, t.x_size, t.y_id, half);
      b.child[1] = store(t.x_id, t.x_size, t.y_id + half, t.y_size - half);
    }
    // Stored last, once both child indices are known; `store` has only reserved the place.
    blocks[std::size_t(t.index)] = b;
  }
}

}  // namespace ostrel
