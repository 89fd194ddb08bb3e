#include "height-field-surface.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "closest-points.hpp"
#include "ostrel/narrowphase/support.hpp"
#include "ostrel/shape/geometric-shapes.hpp"
#include "ostrel/shape/triangle-p.hpp"

namespace ostrel {
namespace details {

namespace {

/// How far a unit normal may lean past a wall's cone and still count as a normal of the surface.
constexpr Scalar kLean = 1e-9;

/// The most cells, across and along, that the search for the surface's point nearest to a sphere's centre
/// scans (a centre deep under a fine field); beyond them a contact's depth is only bounded by what it found.
constexpr Eigen::DenseIndex kNearestCells = 8;

/// The upward unit normal of a triangle of the field (its projection on the ground is never flat).
Vec3s upwardNormal(const Vec3s& a, const Vec3s& b, const Vec3s& c) {
  Vec3s n = (b - a).cross(c - a);
  if (n[2] < 0) n = -n;
  const Scalar length = n.norm();
  return length > 0 ? Vec3s(n / length) : Vec3s(Vec3s::UnitZ());
}

/// Whether p lies over the triangle's ground projection (within a relative hair of it).
bool overTriangle(const Vec3s& p, const Vec3s top[3]) {
  Scalar side[3];
  for (int e = 0; e < 3; ++e) {
    const Vec3s& a = top[e];
    const Vec3s& b = top[(e + 1) % 3];
    side[e] = (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]);
  }
  const Scalar area = std::abs((top[1][0] - top[0][0]) * (top[2][1] - top[0][1]) -
                               (top[1][1] - top[0][1]) * (top[2][0] - top[0][0]));
  const Scalar hair = 1e-12 * area;
  return (side[0] >= -hair && side[1] >= -hair && side[2] >= -hair) ||
         (side[0] <= hair && side[1] <= hair && side[2] <= hair);
}

/// The point of a bounded shape (placed by tf) farthest along the world direction u, in the world frame.
Vec3s supportPoint(const ShapeBase& shape, const Transform3s& tf, const Vec3s& u) {
  Scalar radius;
  const SupportFunction f = supportFunctionOf(shape, radius);
  radius += shape.swept_sphere_radius;
  const Vec3s local = tf.getRotation().transpose() * u;
  int hint = 0;
  return tf.transform(f(shape, local, hint) + radius * local);
}

/// The point of a bounded shape (placed by tf), among those deepest along the world direction -u (a unit
/// vector), nearest to the point q on their plane. The deepest points make a face, an edge or one point; the
/// supports along four directions tilted slightly about -u give its corners (all four the same point on a
/// round shape), and q is kept where it lies within their hull, else carried to the hull's nearest point.
Vec3s deepestNear(const ShapeBase& shape, const Transform3s& tf, const Vec3s& u_world, const Vec3s& q_world) {
  Scalar radius;
  const SupportFunction f = supportFunctionOf(shape, radius);
  radius += shape.swept_sphere_radius;
  // In the shape's frame, where its support is.
  const Matrix3s& R = tf.getRotation();
  const Vec3s u = R.transpose() * u_world;
  const Vec3s t1 = u.unitOrthogonal(), t2 = u.cross(t1);
  int hint = 0;
  auto support = [&](const Vec3s& d) { return Vec3s(f(shape, d, hint) + radius * d); };
  const Vec3s base = support(-u);
  // Tilted off the tangents' own axes, so that a face's edge is seldom square to a tilt.
  constexpr Scalar kTilt = 1e-7, kCos = 0.8775825618903728, kSin = 0.479425538604203;  // of 0.5 rad
  const Vec3s d1 = kCos * t1 + kSin * t2, d2 = kCos * t2 - kSin * t1;
  Scalar corner[4][2];
  for (int k = 0; k < 4; ++k) {
    const Vec3s tilt = k == 0 ? d1 : k == 1 ? d2 : k == 2 ? Vec3s(-d1) : Vec3s(-d2);
    const Vec3s p = support((kTilt * tilt - u).normalized()) - base;
    corner[k][0] = p.dot(t1);
    corner[k][1] = p.dot(t2);
  }
  const Vec3s r = R.transpose() * (q_world - tf.getTranslation()) - base;
  const Scalar x = r.dot(t1), y = r.dot(t2);
  // Inside when on the inner side of every edge of some length, as the hull turns.
  Scalar area = 0;
  for (int k = 0; k < 4; ++k) {
    const Scalar* a = corner[k];
    const Scalar* b = corner[(k + 1) % 4];
    area += a[0] * b[1] - a[1] * b[0];
  }
  bool inside = area != 0;
  Scalar best = std::numeric_limits<Scalar>::infinity(), bx = 0, by = 0;
  for (int k = 0; k < 4; ++k) {
    const Scalar* a = corner[k];
    const Scalar* b = corner[(k + 1) % 4];
    const Scalar ex = b[0] - a[0], ey = b[1] - a[1];
    if (area * (ex * (y - a[1]) - ey * (x - a[0])) < 0) inside = false;
    const Scalar length2 = ex * ex + ey * ey;
    const Scalar along = length2 > 0 ? ((x - a[0]) * ex + (y - a[1]) * ey) / length2 : 0;
    const Scalar t = std::clamp(along, Scalar(0), Scalar(1));
    const Scalar px = a[0] + t * ex, py = a[1] + t * ey;
    const Scalar gap = (px - x) * (px - x) + (py - y) * (py - y);
    if (gap < best) {
      best = gap;
      bx = px;
      by = py;
    }
  }
  return tf.transform(inside ? Vec3s(base + x * t1 + y * t2) : Vec3s(base + bx * t1 + by * t2));
}

/// The cell of the field's grid over the point (x, y) of its frame (the grids ascend in x, descend in y); false
/// off the grid.
bool cellOver(const SurfaceCell& field, Scalar x, Scalar y, Eigen::DenseIndex& i, Eigen::DenseIndex& j) {
  const VecXs& X = field.x_grid;
  const VecXs& Y = field.y_grid;
  const Eigen::DenseIndex cols = X.size(), rows = Y.size();
  if (!(x >= X[0] && x <= X[cols - 1] && y <= Y[0] && y >= Y[rows - 1])) return false;
  j = std::upper_bound(X.data(), X.data() + cols, x) - X.data() - 1;
  i = std::upper_bound(Y.data(), Y.data() + rows, y, std::greater<Scalar>()) - Y.data() - 1;
  j = std::clamp<Eigen::DenseIndex>(j, 0, cols - 2);
  i = std::clamp<Eigen::DenseIndex>(i, 0, rows - 2);
  return true;
}

/// The triangle of the surface over the point (x, y) of the field's frame: `prism`'s own where it lies over
/// it, else the one of the cell beneath (i, j; -1 where it is the prism's). False off the grid.
bool triangleOver(const SurfaceCell& field, const SurfacePrism& prism, const Vec3s& p, Vec3s top[3], Vec3s& normal,
                  Eigen::DenseIndex& i, Eigen::DenseIndex& j) {
  i = j = -1;
  if (overTriangle(p, prism.top)) {
    std::copy(prism.top, prism.top + 3, top);
    normal = prism.normal;
    return true;
  }
  if (!cellOver(field, p[0], p[1], i, j)) return false;
  const VecXs& X = field.x_grid;
  const VecXs& Y = field.y_grid;
  const Scalar a = (p[0] - X[j]) / (X[j + 1] - X[j]), b = (Y[i] - p[1]) / (Y[i] - Y[i + 1]);
  Scalar bottom;
  surfaceTriangle({field.heights, X, Y, field.min_height, i, j, a >= b ? 0 : 1}, top, bottom);
  normal = upwardNormal(top[0], top[1], top[2]);
  return true;
}

/// How far from p (the field's frame, under the surface) along the unit direction u the segment of length
/// `length` first meets the surface: `length` where it stays under it or leaves the grid, 0 where p does
/// not lie under the surface at all. `prism` is the one the contact belongs to.
Scalar firstCrossing(const SurfaceCell& field, const SurfacePrism& prism, const Vec3s& p, const Vec3s& u,
                     Scalar length) {
  Vec3s top[3], m;
  Eigen::DenseIndex i, j;
  if (!triangleOver(field, prism, p, top, m, i, j)) return length;
  const Scalar below = m.dot(top[0] - p), rate = m.dot(u);  // p's depth under the triangle's plane, along m
  if (!(below > 0)) return 0;
  // Where the segment meets that plane over the triangle (or ends over it), it has met no other before.
  const Scalar reach = rate > 0 ? std::min(length, below / rate) : length;
  if (overTriangle(p + reach * u, top)) return reach;
  // Else the first it meets in the cells its ground projection passes through, in their order along it: the
  // walk visits as many cells as the projection crosses grid lines, however many the segment spans.
  if (i < 0 && !cellOver(field, p[0], p[1], i, j)) return length;
  const VecXs& X = field.x_grid;
  const VecXs& Y = field.y_grid;
  const Eigen::DenseIndex cols = X.size(), rows = Y.size();
  const Scalar kInf = std::numeric_limits<Scalar>::infinity();
  // The x grid ascends with j, the y grid descends with i.
  const Eigen::DenseIndex step_j = u[0] > 0 ? 1 : -1, step_i = u[1] > 0 ? -1 : 1;
  for (Eigen::DenseIndex visited = 0; visited < rows + cols; ++visited) {
    const Scalar to_x = u[0] != 0 ? ((u[0] > 0 ? X[j + 1] : X[j]) - p[0]) / u[0] : kInf;
    const Scalar to_y = u[1] != 0 ? ((u[1] > 0 ? Y[i] : Y[i + 1]) - p[1]) / u[1] : kInf;
    Scalar first = length;
    for (int k = 0; k < 2; ++k) {
      Scalar bottom;
      surfaceTriangle({field.heights, X, Y, field.min_height, i, j, k}, top, bottom);
      const Vec3s n = upwardNormal(top[0], top[1], top[2]);
      const Scalar depth = n.dot(top[0] - p), towards = n.dot(u);
      if (!(towards > 0) || depth > towards * first) continue;
      const Scalar t = std::max(Scalar(0), depth / towards);
      if (overTriangle(p + t * u, top)) first = t;
    }
    if (first < length) return first;
    // On to the cell across the nearer grid line, while the segment reaches it and it lies on the grid.
    const bool across_x = to_x <= to_y;
    if (!(std::min(to_x, to_y) < length)) return length;
    if (across_x) j += step_j;
    else i += step_i;
    if (j < 0 || j + 1 >= cols || i < 0 || i + 1 >= rows) return length;
  }
  return length;
}

/// A sphere's centre in the frame of the field placed by tf, and its radius with the swept sphere.
Vec3s sphereCentre(const Transform3s& tf, const Transform3s& sphere_tf) {
  return tf.getRotation().transpose() * (sphere_tf.getTranslation() - tf.getTranslation());
}
Scalar sphereRadius(const ShapeBase& sphere) {
  return static_cast<const Sphere&>(sphere).radius + sphere.swept_sphere_radius;
}

/// Whether p (the field's frame) lies under the surface, over the grid.
bool underSurface(const SurfaceCell& field, const SurfacePrism& prism, const Vec3s& p) {
  Vec3s top[3], m;
  Eigen::DenseIndex i, j;
  return triangleOver(field, prism, p, top, m, i, j) && m.dot(top[0] - p) > 0;
}

/// How far a sphere of centre c (the field's frame, over the grid) and radius r reaches into the field's
/// solid for the contact of `prism` whose depth is `depth` (`alone` the sphere's depth in the prism by
/// itself). A centre above the surface: the sphere reaches the prism no deeper than the surface, and the
/// prism that holds the surface's nearest point exactly as deep, so the prism's own depth bounds the contact
/// from below. A centre in the solid: the sphere reaches r past its distance to the solid's boundary (the
/// surface, the base, the border walls), no contact deeper, and the contact of the triangle that holds the
/// surface's nearest point (where that is the boundary's nearest) that deep.
Scalar sphereDepth(const SurfaceCell& field, const SurfacePrism& prism, const Vec3s& c, Scalar r, Scalar depth,
                   Scalar alone) {
  if (!underSurface(field, prism, c)) return std::max(depth, alone);
  const VecXs& X = field.x_grid;
  const VecXs& Y = field.y_grid;
  const Eigen::DenseIndex cols = X.size(), rows = Y.size();
  const Scalar wall = std::min({c[2] - field.min_height, c[0] - X[0], X[cols - 1] - c[0], Y[0] - c[1],
                                c[1] - Y[rows - 1]});
  if (!(wall > 0)) return depth;  // under the base: the base's contact answers
  TriangleFeature feature;
  const Scalar own = (closestOnTriangle(c, prism.top[0], prism.top[1], prism.top[2], feature) - c).norm();
  // The surface's points nearer than the triangle's (and the walls) lie over the square of that half-side.
  Scalar reach = std::min(own, wall), nearest = own;
  Eigen::DenseIndex i0, j0, i1, j1;
  if (!cellOver(field, std::max(c[0] - reach, X[0]), std::min(c[1] + reach, Y[0]), i0, j0) ||
      !cellOver(field, std::min(c[0] + reach, X[cols - 1]), std::max(c[1] - reach, Y[rows - 1]), i1, j1))
    return std::min(depth, r + reach);
  const bool whole = i1 - i0 < kNearestCells && j1 - j0 < kNearestCells;
  if (!whole) {
    Eigen::DenseIndex i = i0, j = j0;
    cellOver(field, c[0], c[1], i, j);
    i0 = std::max(i0, i - kNearestCells / 2), i1 = std::min(i1, i + kNearestCells / 2);
    j0 = std::max(j0, j - kNearestCells / 2), j1 = std::min(j1, j + kNearestCells / 2);
  }
  const MatrixXs& H = field.heights;
  for (Eigen::DenseIndex i = i0; i <= i1; ++i)
    for (Eigen::DenseIndex j = j0; j <= j1; ++j) {
      // The cell's box first: most lie farther than the nearest found.
      const Scalar low = std::min({H(i, j), H(i, j + 1), H(i + 1, j), H(i + 1, j + 1)});
      const Scalar high = std::max({H(i, j), H(i, j + 1), H(i + 1, j), H(i + 1, j + 1)});
      const Vec3s gap(std::max({X[j] - c[0], c[0] - X[j + 1], Scalar(0)}),
                      std::max({Y[i + 1] - c[1], c[1] - Y[i], Scalar(0)}), std::max({low - c[2], c[2] - high, Scalar(0)}));
      if (gap.squaredNorm() >= nearest * nearest) continue;
      for (int k = 0; k < 2; ++k) {
        Vec3s top[3];
        Scalar bottom;
        surfaceTriangle({H, X, Y, field.min_height, i, j, k}, top, bottom);
        nearest = std::min(nearest, (closestOnTriangle(c, top[0], top[1], top[2], feature) - c).norm());
      }
    }
  const Scalar exact = r + std::min(nearest, wall);
  // The triangle's own contact is the deepest where its point is the boundary's nearest.
  const Scalar hair = 1e-12 * (std::abs(c[2]) + own + r);
  if (whole && own <= nearest + hair && own <= wall + hair) return exact;
  return std::min(depth, exact);
}
}  // namespace

void surfaceTriangle(const SurfaceCell& cell, Vec3s top[3], Scalar& bottom) {
  const MatrixXs& H = cell.heights;
  const Eigen::DenseIndex i = cell.i, j = cell.j;
  const Scalar x0 = cell.x_grid[j], x1 = cell.x_grid[j + 1], y0 = cell.y_grid[i], y1 = cell.y_grid[i + 1];
  top[0] = Vec3s(x0, y0, H(i, j));
  top[1] = cell.k == 0 ? Vec3s(x1, y0, H(i, j + 1)) : Vec3s(x1, y1, H(i + 1, j + 1));
  top[2] = cell.k == 0 ? Vec3s(x1, y1, H(i + 1, j + 1)) : Vec3s(x0, y1, H(i + 1, j));
  bottom = std::min({cell.min_height, H(i, j), H(i, j + 1), H(i + 1, j), H(i + 1, j + 1)});
}

SurfacePrism surfacePrism(const SurfaceCell& cell) {
  const MatrixXs& H = cell.heights;
  const Eigen::DenseIndex i = cell.i, j = cell.j;
  auto corner = [&](Eigen::DenseIndex r, Eigen::DenseIndex c) { return Vec3s(cell.x_grid[c], cell.y_grid[r], H(r, c)); };
  const Vec3s c00 = corner(i, j), c01 = corner(i, j + 1), c10 = corner(i + 1, j), c11 = corner(i + 1, j + 1);
  const Eigen::DenseIndex rows = H.rows(), cols = H.cols();
  SurfacePrism p;
  surfaceTriangle(cell, p.top, p.bottom);
  // Each edge's neighbour is the triangle of the next cell (or the cell's other triangle) that holds the edge;
  // `beyond` is that triangle's third corner.
  Vec3s beyond[3];
  if (cell.k == 0) {
    p.shared[0] = i >= 1;
    if (p.shared[0]) beyond[0] = corner(i - 1, j);
    p.shared[1] = j + 2 < cols;
    if (p.shared[1]) beyond[1] = corner(i + 1, j + 2);
    p.shared[2] = true;
    beyond[2] = c10;
  } else {
    p.shared[0] = true;
    beyond[0] = c01;
    p.shared[1] = i + 2 < rows;
    if (p.shared[1]) beyond[1] = corner(i + 2, j + 1);
    p.shared[2] = j >= 1;
    if (p.shared[2]) beyond[2] = corner(i, j - 1);
  }
  p.borders = 0;
  const Vec3s centre = (c00 + c11) / 2;
  auto border = [&](bool on_border, const Vec3s& a, const Vec3s& b) {
    if (!on_border) return;
    Vec3s m(b[1] - a[1], a[0] - b[0], 0);
    m.normalize();
    p.border[p.borders++] = m.dot(centre - a) > 0 ? Vec3s(-m) : m;
  };
  border(i == 0, c00, c01);
  border(i + 2 == rows, c10, c11);
  border(j == 0, c00, c10);
  border(j + 2 == cols, c01, c11);
  p.normal = upwardNormal(p.top[0], p.top[1], p.top[2]);
  for (int e = 0; e < 3; ++e) {
    const Vec3s& a = p.top[e];
    const Vec3s& b = p.top[(e + 1) % 3];
    const Vec3s& opposite = p.top[(e + 2) % 3];
    // The wall's outward normal, turned into the triangle's plane.
    Vec3s m(b[1] - a[1], a[0] - b[0], 0);
    m.normalize();
    if (m.dot(opposite - a) > 0) m = -m;
    p.across[e] = p.shared[e] ? upwardNormal(a, b, beyond[e]) : Vec3s(Vec3s::UnitZ());
    p.out[e] = (m - m.dot(p.normal) * p.normal).normalized();
    p.ridge[e] = p.shared[e] ? std::max(Scalar(0), p.out[e].dot(p.across[e])) : Scalar(0);
  }
  return p;
}

void mendSurfaceContact(const SurfaceCell& cell, const Transform3s& tf, const ShapeBase& other,
                        const Transform3s& other_tf, const GJKSolver& solver, bool compute_penetration, Witness& w) {
  const NODE_TYPE kind = other.getNodeType();
  if (kind == GEOM_PLANE || kind == GEOM_HALFSPACE) return;
  const Matrix3s& R = tf.getRotation();
  const Vec3s origin = tf.getTranslation();
  const Vec3s n = R.transpose() * w.normal;  // in the field's frame
  const bool apart = w.distance > 0;
  // The common outcomes first, from the triangle alone: apart, a nearest point on the surface (the top face,
  // its edges or corners) or on the base; overlapping, the triangle's own normal.
  {
    Vec3s top[3];
    Scalar bottom;
    surfaceTriangle(cell, top, bottom);
    const Vec3s up = upwardNormal(top[0], top[1], top[2]);
    if (apart) {
      const Scalar size = (top[1] - top[0]).cwiseAbs().maxCoeff() + (top[2] - top[0]).cwiseAbs().maxCoeff();
      const Vec3s p = R.transpose() * (w.p1 - origin);
      // On the surface, or on the base that closes the solid from below.
      if (up.dot(p - top[0]) >= -kLean * size || p[2] <= bottom + kLean * size) return;
    } else if ((n - up).squaredNorm() <= kLean * kLean) {
      return;
    }
  }
  const SurfacePrism prism = surfacePrism(cell);
  // A normal of the surface leans out across a shared edge no further than the triangle beyond it does (a
  // ridge's cone; not at all across a fold or a flat edge); one that leans further comes from a wall inside
  // the field's solid.
  bool surface = std::isfinite(n.squaredNorm());
  for (int e = 0; e < 3 && surface; ++e)
    if (prism.shared[e] && prism.out[e].dot(n) > prism.ridge[e] + kLean) surface = false;
  if (!apart && n[2] < -kLean) surface = false;  // out through the base: the solid lies below the surface
  if (surface) return;

  if (apart) {
    const TriangleP triangle(prism.top[0], prism.top[1], prism.top[2]);
    Witness nearest;
    shapePair(triangle, tf, other, other_tf, solver, compute_penetration, nearest);
    w = nearest;
    return;
  }
  // Touching a shared wall edge-on, nothing of the shape inside the prism: a contact of no depth, along the
  // surface. (Its depth along the surface would be that of the cell beside, which the walk meets there.)
  if (!(w.distance < 0) && n[2] >= -kLean) {
    w.distance = 0;
    w.normal = R * prism.normal;
    return;
  }
  // The faces of the surface about the prism: its triangle, the triangles beyond the ridges about it (a
  // normal within a ridge's cone lies between the two), and the cell's walls on the border (a shape that
  // comes in across the border may reach a triangle only at its corner). The shape's reach past a face is
  // the prism's extent along its normal (all point upwards or across: the top corners hold it) less the
  // shape's; the least reach wins.
  Scalar depth = 0;
  Vec3s u = prism.normal, deepest = Vec3s::Zero();
  int face = -2;
  // The base closes the solid from below: a shape through a thin field leaves it downwards where that is
  // the shorter way out (f == 3 + borders).
  for (int f = -1; f <= 3 + prism.borders; ++f) {
    if (f >= 0 && f < 3 && !(prism.shared[f] && prism.ridge[f] > kLean)) continue;
    const bool base = f == 3 + prism.borders;
    // The shape's points lie no lower than the deepest found: the base is out of reach where it lies farther.
    if (base && deepest[2] - prism.bottom >= depth) break;
    const Vec3s axis = f < 0 ? prism.normal
                       : f < 3 ? prism.across[f]
                       : base  ? Vec3s(-Vec3s::UnitZ())
                               : prism.border[f - 3];
    const Vec3s point = R.transpose() * (supportPoint(other, other_tf, -(R * axis)) - origin);
    const Scalar extent =
        base ? -prism.bottom : std::max({axis.dot(prism.top[0]), axis.dot(prism.top[1]), axis.dot(prism.top[2])});
    const Scalar reach = extent - axis.dot(point);
    if (face == -2 || reach < depth) {
      face = f;
      depth = reach;
      u = axis;
      deepest = point;
    }
  }
  // The shape's deepest point, where it lies over the triangle; else the deepest point nearest to the point
  // of the outcome on the prism (a flat sole over many cells then meets each of them in its own cell).
  Vec3s on_shape = deepest;
  if (!overTriangle(deepest, prism.top)) {
    const Vec3s p = R.transpose() * (w.p1 - origin);
    const Vec3s q = p + (u.dot(deepest) - u.dot(p)) * u;
    on_shape = R.transpose() * (deepestNear(other, other_tf, R * u, tf.transform(q)) - origin);
  }
  // Along a face of the surface, the shape reaches no deeper than the surface lies above its deepest point
  // (the face's plane may pass over the surface beyond a ridge, or under it beyond a fold).
  if (face < 3) depth = std::min(depth, firstCrossing(cell, prism, on_shape, u, depth));
  if (face < 3 && kind == GEOM_SPHERE)
    depth = sphereDepth(cell, prism, sphereCentre(tf, other_tf), sphereRadius(other), depth, -w.distance);
  w.distance = -depth;
  w.normal = R * u;
  w.p2 = tf.transform(on_shape);
  w.p1 = tf.transform(on_shape + depth * u);
}

}  // namespace details
}  // namespace ostrel
