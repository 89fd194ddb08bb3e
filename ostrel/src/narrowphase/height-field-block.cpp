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

/// Bounds on the work, beyond which the table tells nothing cheaply: pieces, and the planes a piece is
/// compared with (all while there are few, else the first and the last few).
constexpr std::size_t kMaxPieces = 1024, kComparedPlanes = 8;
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

/// What the walk of the table meets: a stored block (`block`) or a cell (`block` null), of cells
/// [x_id, x_id + x_size) x [y_id, y_id + y_size), and its part within the rectangle asked for, the cells
/// [c0, c1] x [r0, r1], a rectangle of the field's frame (its corners `corner(k)`).
struct Part {
  const HeightFieldPlanes::Block* block;
  Eigen::DenseIndex x_id, x_size, y_id, y_size;
  Eigen::DenseIndex c0, c1, r0, r1;
};

enum class Next { Skip, Descend, Stop };

/// Walks the field's blocks over the cells of rows [i0, i1] and columns [j0, j1], largest first, down into a
/// block's children where visit(part) says so. False where visit stops it, or the table does not split its
/// heights as they are.
template <typename Visit>
bool walkBlocks(const SurfaceGrid& field, Eigen::DenseIndex i0, Eigen::DenseIndex i1, Eigen::DenseIndex j0,
                Eigen::DenseIndex j1, Visit&& visit) {
  const HeightFieldPlanes& table = *field.planes;
  struct Task {
    std::int32_t index;  // the stored block, -1 for a cell
    Eigen::DenseIndex x_id, x_size, y_id, y_size;
  };
  std::vector<Task> stack{{0, 0, field.heights.cols() - 1, 0, field.heights.rows() - 1}};
  while (!stack.empty()) {
    const Task t = stack.back();
    stack.pop_back();
    const Part part{t.index < 0 ? nullptr : &table.blocks[std::size_t(t.index)],
                    t.x_id,
                    t.x_size,
                    t.y_id,
                    t.y_size,
                    std::max(t.x_id, j0),
                    std::min(t.x_id + t.x_size - 1, j1),
                    std::max(t.y_id, i0),
                    std::min(t.y_id + t.y_size - 1, i1)};
    if (part.c0 > part.c1 || part.r0 > part.r1) continue;
    const Next next = visit(part);
    if (next == Next::Stop) return false;
    if (next == Next::Skip || !part.block) continue;
    // The children as the table split them; a child of one cell is stored as none.
    const std::int32_t* child = part.block->child;
    Task a = t, b = t;
    if (t.x_size >= t.y_size) {
      a.x_size = t.x_size / 2;
      b.x_id = t.x_id + a.x_size;
      b.x_size = t.x_size - a.x_size;
    } else {
      a.y_size = t.y_size / 2;
      b.y_id = t.y_id + a.y_size;
      b.y_size = t.y_size - a.y_size;
    }
    a.index = child[0];
    b.index = child[1];
    for (const Task& c : {a, b}) {
      const bool cell = c.x_size == 1 && c.y_size == 1;
      if (cell != (c.index < 0) || (!cell && std::size_t(c.index) >= table.blocks.size())) return false;
      stack.push_back(c);
    }
  }
  return true;
}

/// The plane of a block in the field's frame.
Plane planeOf(const SurfaceGrid& field, const Part& part) {
  const HeightFieldPlanes::Block& b = *part.block;
  const Scalar xc = (field.x_grid[part.x_id] + field.x_grid[part.x_id + part.x_size]) / 2;
  const Scalar yc = (field.y_grid[part.y_id] + field.y_grid[part.y_id + part.y_size]) / 2;
  return {b.z - b.gx * xc - b.gy * yc, b.gx, b.gy};
}

/// The largest of f over the part's rectangle within the one asked for (f linear).
template <typename F>
Scalar largestOver(const SurfaceGrid& field, const Part& part, F&& f) {
  const Scalar x0 = field.x_grid[part.c0], x1 = field.x_grid[part.c1 + 1];
  const Scalar y0 = field.y_grid[part.r0], y1 = field.y_grid[part.r1 + 1];
  return std::max({f(x0, y0), f(x1, y0), f(x0, y1), f(x1, y1)});
}

/// The corners of the cell (i, j): c00, c01, c10, c11.
std::array<Vec3s, 4> cellCorners(const SurfaceGrid& field, Eigen::DenseIndex i, Eigen::DenseIndex j) {
  const MatrixXs& H = field.heights;
  const VecXs& X = field.x_grid;
  const VecXs& Y = field.y_grid;
  return {Vec3s(X[j], Y[i], H(i, j)), Vec3s(X[j + 1], Y[i], H(i, j + 1)), Vec3s(X[j], Y[i + 1], H(i + 1, j)),
          Vec3s(X[j + 1], Y[i + 1], H(i + 1, j + 1))};
}

/// The pieces of rows [i0, i1] and columns [j0, j1] of cells: the field's blocks that lie within `flat` of
/// their plane, largest first, and the cells beyond them (one piece where the cell's corners are that near a
/// plane, else its two triangles). False past kMaxPieces, or where a cell's own corners lie farther than
/// `tolerance` above the surface's triangles (no top within it exists).
bool piecesOf(const SurfaceGrid& field, Eigen::DenseIndex i0, Eigen::DenseIndex i1, Eigen::DenseIndex j0,
              Eigen::DenseIndex j1, Scalar flat, Scalar tolerance, std::vector<Piece>& pieces) {
  return walkBlocks(field, i0, i1, j0, j1, [&](const Part& part) {
    if (pieces.size() >= kMaxPieces) return Next::Stop;
    auto rectangle = [&](const Plane& plane, Scalar above, Scalar below) {
      const Scalar x0 = field.x_grid[part.c0], x1 = field.x_grid[part.c1 + 1];
      const Scalar y0 = field.y_grid[part.r0], y1 = field.y_grid[part.r1 + 1];
      pieces.push_back({plane, above, below, 4, {x0, x1, x1, x0}, {y0, y0, y1, y1}, 0});
    };
    if (part.block) {
      if (part.block->above + part.block->below > flat) return Next::Descend;
      rectangle(planeOf(field, part), part.block->above, part.block->below);
      return Next::Skip;
    }
    const auto [c00, c01, c10, c11] = cellCorners(field, part.y_id, part.x_id);
    // Across the diagonal (c00, c11) the surface lies (c01 + c10 - c00 - c11) / 2 under the hull of the
    // corners at the cell's centre, where that is positive: a valley deeper than the tolerance ends it.
    const Scalar across = c01[2] + c10[2] - c00[2] - c11[2];
    if (across > 2 * tolerance) return Next::Stop;
    const Scalar twist = std::abs(across) / 4;
    if (2 * twist <= flat) {
      // The corners' least-squares plane, each corner `twist` off it.
      const Scalar bx = ((c01[2] + c11[2]) - (c00[2] + c10[2])) / (2 * (c01[0] - c00[0]));
      const Scalar by = ((c00[2] + c01[2]) - (c10[2] + c11[2])) / (2 * (c00[1] - c10[1]));
      const Scalar mean = (c00[2] + c01[2] + c10[2] + c11[2]) / 4;
      const Scalar xc = (c00[0] + c01[0]) / 2, yc = (c00[1] + c10[1]) / 2;
      rectangle({mean - bx * xc - by * yc, bx, by}, twist, twist);
      return Next::Skip;
    }
    for (const auto& t : {std::array<Vec3s, 3>{c00, c01, c11}, std::array<Vec3s, 3>{c00, c11, c10}}) {
      const Vec3s n = (t[1] - t[0]).cross(t[2] - t[0]);
      const Plane plane{t[0][2] + (n[0] * t[0][0] + n[1] * t[0][1]) / n[2], -n[0] / n[2], -n[1] / n[2]};
      pieces.push_back({plane, 0, 0, 3, {t[0][0], t[1][0], t[2][0], 0}, {t[0][1], t[1][1], t[2][1], 0}, 0});
    }
    return Next::Skip;
  });
}

/// How far the heights of rows [i0, i1] and columns [j0, j1] of cells reach above the plane q at most, at
/// least `known` (a bound already found): from the coarsest blocks within `flat` of their plane and the cells,
/// passing over the blocks that cannot reach above the bound so far (on a curved field, those away from the
/// plane's own piece). Infinity once past `enough`.
Scalar highestAbove(const SurfaceGrid& field, Eigen::DenseIndex i0, Eigen::DenseIndex i1, Eigen::DenseIndex j0,
                    Eigen::DenseIndex j1, const Plane& q, Scalar flat, Scalar known, Scalar enough) {
  Scalar r = known;
  const bool walked = walkBlocks(field, i0, i1, j0, j1, [&](const Part& part) {
    if (part.block) {
      const Plane p = planeOf(field, part);
      const Scalar bound =
          part.block->above + largestOver(field, part, [&](Scalar x, Scalar y) { return p.at(x, y) - q.at(x, y); });
      if (bound <= r) return Next::Skip;
      if (part.block->above + part.block->below > flat) return Next::Descend;
      r = bound;
    } else {
      for (const Vec3s& c : cellCorners(field, part.y_id, part.x_id)) r = std::max(r, c[2] - q.at(c[0], c[1]));
    }
    return r > enough ? Next::Stop : Next::Skip;
  });
  return walked ? r : std::numeric_limits<Scalar>::infinity();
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
                     Eigen::DenseIndex j1, Scalar tolerance, std::vector<Vec3s>& points) {
  if (!field.planes || !(tolerance > 0)) return false;
  const VecXs& X = field.x_grid;
  const VecXs& Y = field.y_grid;
  // Pieces near a plane by a half of the tolerance, grouped under planes that part from theirs by an eighth:
  // the rest of it is for the raise of each plane onto the heights about it.
  const Scalar flat = tolerance / 2;
  std::vector<Piece> pieces;
  if (!piecesOf(field, i0, i1, j0, j1, flat, tolerance, pieces)) return false;
  // Each plane raised onto the highest height above it over the rectangle: their least lies on or above the
  // surface (each one does), and is concave. A piece's top lies no nearer than the raise of its plane less an
  // eighth of the tolerance: a plane raised farther ends the search (where the surface bends upwards, the
  // first plane mostly does).
  std::vector<Plane> planes;
  std::vector<Scalar> raise;
  for (Piece& p : pieces) {
    p.group = planes.size();
    auto near = [&](std::size_t m) {
      return largestOver(p, [&](Scalar x, Scalar y) { return std::abs(p.plane.at(x, y) - planes[m].at(x, y)); }) <=
             tolerance / 8;
    };
    const std::size_t n = planes.size(), half = kComparedPlanes / 2;
    for (std::size_t m = 0; m < n && p.group == n; ++m)
      if ((n <= kComparedPlanes || m < half || m >= n - half) && near(m)) p.group = m;
    if (p.group < n) continue;
    const Scalar r = highestAbove(field, i0, i1, j0, j1, p.plane, flat, p.above, tolerance * 9 / 8);
    if (!(r <= tolerance * 9 / 8)) return false;
    planes.push_back(p.plane);
    raise.push_back(r);
  }
  // How far that least lies above the surface, over each piece no farther than its own plane raised.
  Scalar gap = 0;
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
