// A near-convex block of a height field from the planes of its blocks of cells.
#include "height-field-block.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace ostrel {
namespace details {

namespace {

/// z = a + bx x + by y in the field's frame.
struct Plane {
  Scalar a, bx, by;
  Scalar at(Scalar x, Scalar y) const { return a + bx * x + by * y; }
};

/// A part of the rectangle whose heights lie within [plane - below, plane + above]: a rectangle (a block or a
/// cell, cut to the rectangle asked for) or a triangle of a cell; `group` the plane it is taken under.
struct Piece {
  Plane plane;
  Scalar above, below;
  int corners;
  Scalar x[4], y[4];
  std::size_t group;
};

/// Bounds on the work, beyond which the table tells nothing cheaply: pieces, distinct planes, their pairs.
constexpr std::size_t kMaxPieces = 512, kMaxPlanes = 64, kMaxPairs = std::size_t(1) << 14;
/// Up to this many planes, the block's corners come from the planes themselves (their least over the
/// rectangle); beyond, from the nodes, up to this many cells.
constexpr std::size_t kCornerPlanes = 4;
constexpr Eigen::DenseIndex kNodeCells = Eigen::DenseIndex(1) << 16;

/// The largest of f over a piece's corners (f linear: over the piece too).
template <typename F>
Scalar largestOver(const Piece& p, F&& f) {
  Scalar m = f(p.x[0], p.y[0]);
  for (int c = 1; c < p.corners; ++c) m = std::max(m, f(p.x[c], p.y[c]));
  return m;
}

/// The pieces of rows [i0, i1] and columns [j0, j1] of cells: the field's blocks that lie within `flat` of
/// their plane, from the largest down, and the cells beyond them (one piece where the cell's corners are
/// that near a plane, else its two triangles). False past kMaxPieces, or where a cell's own corners lie farther
/// than `tolerance` above the surface's triangles (no top within it exists).
bool piecesOf(const SurfaceGrid& field, Eigen::DenseIndex i0, Eigen::DenseIndex i1, Eigen::DenseIndex j0,
              Eigen::DenseIndex j1, Scalar flat, Scalar tolerance, std::vector<Piece>& pieces) {
  const MatrixXs& H = field.heights;
  const VecXs& X = field.x_grid;
  const VecXs& Y = field.y_grid;
  const HeightFieldPlanes& table = *field.planes;
  struct Task {
    std::int32_t index;  // the stored block, -1 for a cell
    Eigen::DenseIndex x_id, x_size, y_id, y_size;
  };
  std::vector<Task> stack{{0, 0, H.cols() - 1, 0, H.rows() - 1}};
  auto rectangle = [&](const Plane& plane, Scalar above, Scalar below, Eigen::DenseIndex c0, Eigen::DenseIndex c1,
                       Eigen::DenseIndex r0, Eigen::DenseIndex r1) {
    Piece p{plane, above, below, 4, {X[c0], X[c1], X[c1], X[c0]}, {Y[r0], Y[r0], Y[r1], Y[r1]}, 0};
    pieces.push_back(p);
  };
  while (!stack.empty()) {
    const Task t = stack.back();
    stack.pop_back();
    // The part of the task's cells within the rectangle asked for.
    const Eigen::DenseIndex c0 = std::max(t.x_id, j0), c1 = std::min(t.x_id + t.x_size - 1, j1);
    const Eigen::DenseIndex r0 = std::max(t.y_id, i0), r1 = std::min(t.y_id + t.y_size - 1, i1);
    if (c0 > c1 || r0 > r1) continue;
    if (pieces.size() >= kMaxPieces) return false;
    if (t.index < 0) {
      const Eigen::DenseIndex i = t.y_id, j = t.x_id;
      const Vec3s c00(X[j], Y[i], H(i, j)), c01(X[j + 1], Y[i], H(i, j + 1)), c10(X[j], Y[i + 1], H(i + 1, j)),
          c11(X[j + 1], Y[i + 1], H(i + 1, j + 1));
      // Across the diagonal (c00, c11) the surface lies (c01 + c10 - c00 - c11) / 2 under the hull of the
      // corners at the cell's centre, where that is positive: a valley deeper than the tolerance ends it.
      const Scalar across = c01[2] + c10[2] - c00[2] - c11[2];
      if (across > 2 * tolerance) return false;
      const Scalar twist = std::abs(across) / 4;
      if (2 * twist <= flat) {
        // The corners' least-squares plane, each corner `twist` off it.
        const Scalar bx = ((c01[2] + c11[2]) - (c00[2] + c10[2])) / (2 * (c01[0] - c00[0]));
        const Scalar by = ((c00[2] + c01[2]) - (c10[2] + c11[2])) / (2 * (c00[1] - c10[1]));
        const Scalar mean = (c00[2] + c01[2] + c10[2] + c11[2]) / 4;
        const Scalar xc = (c00[0] + c01[0]) / 2, yc = (c00[1] + c10[1]) / 2;
        rectangle({mean - bx * xc - by * yc, bx, by}, twist, twist, j, j + 1, i, i + 1);
        continue;
      }
      for (const auto& t3 : {std::array<Vec3s, 3>{c00, c01, c11}, std::array<Vec3s, 3>{c00, c11, c10}}) {
        const Vec3s n = (t3[1] - t3[0]).cross(t3[2] - t3[0]);
        const Plane plane{t3[0][2] + (n[0] * t3[0][0] + n[1] * t3[0][1]) / n[2], -n[0] / n[2], -n[1] / n[2]};
        Piece p{plane, 0, 0, 3, {t3[0][0], t3[1][0], t3[2][0], 0}, {t3[0][1], t3[1][1], t3[2][1], 0}, 0};
        pieces.push_back(p);
      }
      continue;
    }
    if (std::size_t(t.index) >= table.blocks.size()) return false;
    const HeightFieldPlanes::Block& b = table.blocks[std::size_t(t.index)];
    if (b.above + b.below <= flat) {
      const Scalar xc = (X[t.x_id] + X[t.x_id + t.x_size]) / 2, yc = (Y[t.y_id] + Y[t.y_id + t.y_size]) / 2;
      rectangle({b.z - b.gx * xc - b.gy * yc, b.gx, b.gy}, b.above, b.below, c0, c1 + 1, r0, r1 + 1);
      continue;
    }
    // The children as the table split them.
    if (t.x_size >= t.y_size) {
      const Eigen::DenseIndex half = t.x_size / 2;
      stack.push_back({b.child[0], t.x_id, half, t.y_id, t.y_size});
      stack.push_back({b.child[1], t.x_id + half, t.x_size - half, t.y_id, t.y_size});
    } else {
      const Eigen::DenseIndex half = t.y_size / 2;
      stack.push_back({b.child[0], t.x_id, t.x_size, t.y_id, half});
      stack.push_back({b.child[1], t.x_id, t.x_size, t.y_id + half, t.y_size - half});
    }
    // A child of one cell is stored as none; a stored child must be a block of more (a table of other heights).
    for (int k = 0; k < 2; ++k) {
      const Task& c = stack[stack.size() - 2 + k];
      if ((c.index < 0) != (c.x_size == 1 && c.y_size == 1)) return false;
    }
  }
  return true;
}

/// Cuts the convex polygon (x, y) to its part where a + bx x + by y <= 0.
void clip(std::vector<Scalar>& x, std::vector<Scalar>& y, const Plane& f) {
  std::vector<Scalar> cx, cy;
  const std::size_t n = x.size();
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t l = (k + 1) % n;
    const Scalar fk = f.at(x[k], y[k]), fl = f.at(x[l], y[l]);
    if (fk <= 0) {
      cx.push_back(x[k]);
      cy.push_back(y[k]);
    }
    if ((fk < 0 && fl > 0) || (fk > 0 && fl < 0)) {
      const Scalar t = fk / (fk - fl);
      cx.push_back(x[k] + t * (x[l] - x[k]));
      cy.push_back(y[k] + t * (y[l] - y[k]));
    }
  }
  x.swap(cx);
  y.swap(cy);
}

}  // namespace

bool nearConvexBlock(const SurfaceGrid& field, Eigen::DenseIndex i0, Eigen::DenseIndex i1, Eigen::DenseIndex j0,
                     Eigen::DenseIndex j1, Scalar tolerance, std::vector<Vec3s>& points, Scalar& gap) {
  if (!field.planes || !(tolerance > 0)) return false;
  const VecXs& X = field.x_grid;
  const VecXs& Y = field.y_grid;
  // Pieces near a plane by a half of the tolerance, grouped under planes that part from theirs by an eighth:
  // the rest of it is for the raise of each plane onto the heights about it.
  std::vector<Piece> pieces;
  if (!piecesOf(field, i0, i1, j0, j1, tolerance / 2, tolerance, pieces)) return false;
  // Each plane raised onto the highest height above it over the rectangle: their least lies on or above the
  // surface (each one does), and is concave. A piece's top lies no farther above it than its plane's raise
  // less an eighth of the tolerance: a plane raised farther ends the search at once (where the surface
  // bends upwards, the first plane mostly does).
  std::vector<Plane> planes;
  std::vector<Scalar> raise;
  for (Piece& p : pieces) {
    p.group = planes.size();
    for (std::size_t m = 0; m < planes.size() && p.group == planes.size(); ++m) {
      const Plane& q = planes[m];
      if (largestOver(p, [&](Scalar x, Scalar y) { return std::abs(p.plane.at(x, y) - q.at(x, y)); }) <= tolerance / 8)
        p.group = m;
    }
    if (p.group < planes.size()) continue;
    if (planes.size() >= kMaxPlanes || planes.size() * pieces.size() >= kMaxPairs) return false;
    const Plane& q = p.plane;
    Scalar r = -std::numeric_limits<Scalar>::infinity();
    for (const Piece& o : pieces) {
      r = std::max(r, o.above + largestOver(o, [&](Scalar x, Scalar y) { return o.plane.at(x, y) - q.at(x, y); }));
      if (r > tolerance * 9 / 8) return false;
    }
    planes.push_back(q);
    raise.push_back(r);
  }
  // How far that least lies above the surface, over each piece no farther than its own plane raised.
  gap = 0;
  for (const Piece& p : pieces) {
    const Plane& q = planes[p.group];
    gap = std::max(gap, raise[p.group] + p.below +
                            largestOver(p, [&](Scalar x, Scalar y) { return q.at(x, y) - p.plane.at(x, y); }));
  }
  if (!(gap <= tolerance)) return false;
  points.clear();
  const Scalar x0 = X[j0], x1 = X[j1 + 1], y0 = Y[i0], y1 = Y[i1 + 1];
  if (planes.size() <= kCornerPlanes) {
    // The corners of the region where each raised plane is the least.
    for (std::size_t m = 0; m < planes.size(); ++m) {
      std::vector<Scalar> x{x0, x1, x1, x0}, y{y0, y0, y1, y1};
      for (std::size_t l = 0; l < planes.size() && !x.empty(); ++l)
        if (l != m)
          clip(x, y, {planes[m].a + raise[m] - planes[l].a - raise[l], planes[m].bx - planes[l].bx,
                      planes[m].by - planes[l].by});
      for (std::size_t k = 0; k < x.size(); ++k) points.emplace_back(x[k], y[k], planes[m].at(x[k], y[k]) + raise[m]);
    }
  } else {
    // The hull of the nodes: under each raised plane, so under their least, and on or above the surface.
    if ((i1 - i0 + 1) * (j1 - j0 + 1) > kNodeCells) return false;
    const MatrixXs& H = field.heights;
    for (Eigen::DenseIndex r = i0; r <= i1 + 1; ++r)
      for (Eigen::DenseIndex c = j0; c <= j1 + 1; ++c) points.emplace_back(X[c], Y[r], H(r, c));
  }
  for (const Scalar x : {x0, x1})
    for (const Scalar y : {y0, y1}) points.emplace_back(x, y, field.min_height);
  return true;
}

}  // namespace details
}  // namespace ostrel
