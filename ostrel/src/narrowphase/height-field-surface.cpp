#include "height-field-surface.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "closest-points.hpp"
#include "height-field-block.hpp"
#include "ostrel/narrowphase/support.hpp"
#include "ostrel/shape/convex.hpp"
#include "ostrel/shape/geometric-shapes.hpp"
#include "ostrel/shape/triangle-p.hpp"

namespace ostrel {
namespace details {

namespace {

/// How far a unit normal may differ from a triangle's and still be taken for it, and a point lie off a face
/// (relative to the cell's size) and still be taken to lie on it.
constexpr Scalar kLean = 1e-9;

/// How far a contact's normal may lean beyond the solid's own normals at its point and still be taken for one
/// (the solver's normals are that close to a face's).
constexpr Scalar kNormalLean = 1e-7;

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
bool cellOver(const SurfaceGrid& field, Scalar x, Scalar y, Eigen::DenseIndex& i, Eigen::DenseIndex& j) {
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

/// The height over (x, y) of the plane of a triangle of the surface (whose ground projection is never flat).
Scalar heightOver(const Vec3s top[3], Scalar x, Scalar y) {
  const Vec3s n = (top[1] - top[0]).cross(top[2] - top[0]);
  return top[0][2] - (n[0] * (x - top[0][0]) + n[1] * (y - top[0][1])) / n[2];
}

/// The triangle k of the cell (i, j) over the point (x, y) of the field's frame (false off the grid): the
/// first, (c00, c01, c11), where the point lies as far across the cell along x as down it along y or farther.
bool triangleIndexOver(const SurfaceGrid& field, Scalar x, Scalar y, Eigen::DenseIndex& i, Eigen::DenseIndex& j,
                       int& k) {
  if (!cellOver(field, x, y, i, j)) return false;
  const VecXs& X = field.x_grid;
  const VecXs& Y = field.y_grid;
  k = (x - X[j]) / (X[j + 1] - X[j]) >= (Y[i] - y) / (Y[i] - Y[i + 1]) ? 0 : 1;
  return true;
}

/// The gap q − c from c to the nearest point q of the triangle (a, b, t) of unit normal n, when it is shorter
/// than `best` (which it then becomes, with m = n); the gap's rounding along the feature cleared. Returns
/// whether it is shorter and q lies inside the triangle's face (not on its edges).
bool nearerOnTriangle(const Vec3s& c, const Vec3s& a, const Vec3s& b, const Vec3s& t, const Vec3s& n, Scalar& best,
                      Vec3s& gap, Vec3s& m) {
  TriangleFeature feature;
  Vec3s q;
  const Vec3s d = pointTriangleGap(c, a, b, t, n, q, feature);
  const Scalar length = d.norm();
  if (!(length < best)) return false;
  best = length;
  gap = d;
  m = n;
  return feature == TriangleFeature::Face;
}

/// The gap q − c from c (the field's frame, outside the solid) to its nearest point q on the prism's part of
/// the solid's boundary: its triangle, its walls on the field's border and its base; m the outward unit
/// normal of the face that holds q; `inner` whether q lies inside the triangle's face (so that no other
/// prism holds it).
Vec3s nearestOnPrism(const SurfaceCell& cell, const Vec3s& c, Vec3s& m, bool& inner) {
  Vec3s top[3];
  Scalar bottom;
  surfaceTriangle(cell, top, bottom);
  Scalar best = std::numeric_limits<Scalar>::infinity();
  Vec3s gap = Vec3s::Zero();
  inner = nearerOnTriangle(c, top[0], top[1], top[2], upwardNormal(top[0], top[1], top[2]), best, gap, m);
  // The edges of the triangle on the border, with the outward normals of their walls: (c00, c01) at the
  // first row, (c01, c11) at the last column for the first triangle; (c11, c10) at the last row, (c10, c00)
  // at the first column for the second.
  const Eigen::DenseIndex rows = cell.heights.rows(), cols = cell.heights.cols();
  const bool first = cell.k == 0;
  const bool on_border[3] = {first && cell.i == 0, first ? cell.j + 2 == cols : cell.i + 2 == rows,
                             !first && cell.j == 0};
  const Vec3s outward[3] = {Vec3s::UnitY(), first ? Vec3s(Vec3s::UnitX()) : Vec3s(-Vec3s::UnitY()),
                            -Vec3s::UnitX()};
  for (int e = 0; e < 3; ++e) {
    if (!on_border[e]) continue;
    const Vec3s& a = top[e];
    const Vec3s& b = top[(e + 1) % 3];
    const Vec3s a_low(a[0], a[1], bottom), b_low(b[0], b[1], bottom);
    if (nearerOnTriangle(c, a, b, b_low, outward[e], best, gap, m)) inner = false;
    if (nearerOnTriangle(c, a, b_low, a_low, outward[e], best, gap, m)) inner = false;
  }
  if (c[2] - bottom < best) {
    const Vec3s a(top[0][0], top[0][1], bottom), b(top[1][0], top[1][1], bottom), t(top[2][0], top[2][1], bottom);
    if (nearerOnTriangle(c, a, b, t, -Vec3s::UnitZ(), best, gap, m)) inner = false;
  }
  return gap;
}

/// The gap q − c from c (the field's frame, in the solid, over the cell (ci, cj) whose triangle over c is
/// `over` and whose prism's base lies at `bottom`) to the nearest point q of the solid's boundary: the base,
/// the border walls, the surface; m the boundary's outward unit normal at q. The surface's triangles are
/// searched over the cells whose box lies nearer than the nearest point found.
Vec3s nearestBoundary(const SurfaceGrid& field, const Vec3s& c, Eigen::DenseIndex ci, Eigen::DenseIndex cj,
                      const Vec3s over[3], Scalar bottom, Vec3s& m) {
  const VecXs& X = field.x_grid;
  const VecXs& Y = field.y_grid;
  const MatrixXs& H = field.heights;
  const Eigen::DenseIndex cols = X.size(), rows = Y.size();
  Scalar best = c[2] - bottom;
  Vec3s gap(0, 0, bottom - c[2]);
  m = -Vec3s::UnitZ();
  // A border wall square to c, where it reaches up to c's height there (else the wall's nearest point is on
  // its top edge, which the surface's triangles hold).
  auto wall = [&](Scalar across, const Vec3s& outward, Scalar h0, Scalar h1, Scalar t) {
    if (across < best && c[2] <= h0 + t * (h1 - h0)) {
      best = across;
      gap = across * outward;
      m = outward;
    }
  };
  const Scalar along_y = (Y[ci] - c[1]) / (Y[ci] - Y[ci + 1]), along_x = (c[0] - X[cj]) / (X[cj + 1] - X[cj]);
  wall(c[0] - X[0], -Vec3s::UnitX(), H(ci, 0), H(ci + 1, 0), along_y);
  wall(X[cols - 1] - c[0], Vec3s::UnitX(), H(ci, cols - 1), H(ci + 1, cols - 1), along_y);
  wall(Y[0] - c[1], Vec3s::UnitY(), H(0, cj), H(0, cj + 1), along_x);
  wall(c[1] - Y[rows - 1], -Vec3s::UnitY(), H(rows - 1, cj), H(rows - 1, cj + 1), along_x);
  // The triangle over c first: the nearest point is at most as far as the surface above c.
  nearerOnTriangle(c, over[0], over[1], over[2], upwardNormal(over[0], over[1], over[2]), best, gap, m);
  Eigen::DenseIndex i0, j0, i1, j1;
  cellOver(field, std::max(c[0] - best, X[0]), std::min(c[1] + best, Y[0]), i0, j0);
  cellOver(field, std::min(c[0] + best, X[cols - 1]), std::max(c[1] - best, Y[rows - 1]), i1, j1);
  for (Eigen::DenseIndex i = i0; i <= i1; ++i)
    for (Eigen::DenseIndex j = j0; j <= j1; ++j) {
      // The cell's box first: most lie farther than the nearest found.
      const Scalar low = std::min({H(i, j), H(i, j + 1), H(i + 1, j), H(i + 1, j + 1)});
      const Scalar high = std::max({H(i, j), H(i, j + 1), H(i + 1, j), H(i + 1, j + 1)});
      const Vec3s box_gap(std::max({X[j] - c[0], c[0] - X[j + 1], Scalar(0)}),
                          std::max({Y[i + 1] - c[1], c[1] - Y[i], Scalar(0)}),
                          std::max({low - c[2], c[2] - high, Scalar(0)}));
      if (box_gap.squaredNorm() >= best * best) continue;
      for (int k = 0; k < 2; ++k) {
        Vec3s top[3];
        Scalar base;
        surfaceTriangle(SurfaceCell{field, i, j, k}, top, base);
        nearerOnTriangle(c, top[0], top[1], top[2], upwardNormal(top[0], top[1], top[2]), best, gap, m);
      }
    }
  return gap;
}

/// Calls f(about, top, bottom, hair) for each prism `about` whose closed prism holds p (the field's frame, a
/// point of the cell's prism), within a hair of the cell's size (`relative` of it): the cell's own prism, and
/// those of the cell's other triangle and of the cells beside it where p lies on their edges.
template <typename F>
void forPrismsAbout(const SurfaceCell& cell, const Vec3s& p, F&& f, Scalar relative = 1e-9) {
  const VecXs& X = cell.x_grid;
  const VecXs& Y = cell.y_grid;
  const Eigen::DenseIndex rows = Y.size(), cols = X.size();
  const Scalar dx = X[cell.j + 1] - X[cell.j], dy = Y[cell.i] - Y[cell.i + 1];
  const Scalar hair = relative * (dx + dy);
  // The cells beside the cell's own whose rectangle reaches p: across the lines p lies on.
  const Scalar a = (p[0] - X[cell.j]) / dx, b = (Y[cell.i] - p[1]) / dy;
  const Eigen::DenseIndex i0 = b <= relative && cell.i > 0 ? cell.i - 1 : cell.i;
  const Eigen::DenseIndex i1 = b >= 1 - relative && cell.i + 2 < rows ? cell.i + 1 : cell.i;
  const Eigen::DenseIndex j0 = a <= relative && cell.j > 0 ? cell.j - 1 : cell.j;
  const Eigen::DenseIndex j1 = a >= 1 - relative && cell.j + 2 < cols ? cell.j + 1 : cell.j;
  for (Eigen::DenseIndex i = i0; i <= i1; ++i)
    for (Eigen::DenseIndex j = j0; j <= j1; ++j) {
      // p across that cell (from its corner c00), and so over which of its triangles: the first where
      // along ≥ down, the second where along ≤ down.
      const Scalar along = (p[0] - X[j]) / (X[j + 1] - X[j]), down = (Y[i] - p[1]) / (Y[i] - Y[i + 1]);
      if (along < -relative || along > 1 + relative || down < -relative || down > 1 + relative) continue;
      for (int k = 0; k < 2; ++k) {
        if (k == 0 ? along < down - relative : along > down + relative) continue;
        const SurfaceCell about{cell, i, j, k};
        Vec3s top[3];
        Scalar bottom;
        surfaceTriangle(about, top, bottom);
        if (p[2] <= heightOver(top, p[0], p[1]) + hair && p[2] >= bottom - hair) f(about, top, bottom, hair);
      }
    }
}

/// Whether a prism about q (a point of the cell's prism) holds a point of its part of the boundary nearer to c
/// than `gap`.
bool nearerAbout(const SurfaceCell& cell, const Vec3s& c, const Vec3s& q, Scalar gap) {
  bool nearer = false;
  forPrismsAbout(cell, q, [&](const SurfaceCell& about, const Vec3s*, Scalar, Scalar) {
    if (nearer || (about.i == cell.i && about.j == cell.j && about.k == cell.k)) return;
    Vec3s m;
    bool inner;
    nearer = nearestOnPrism(about, c, m, inner).norm() < gap;
  });
  return nearer;
}

/// Whether the unit direction u (the field's frame) is an outward normal of the field's solid at p, a point of
/// the cell's prism: nothing of the prisms about p (those whose closed prism holds p) lies beyond the plane
/// through p square to u. A point inside the solid (on a wall between two cells) has no such normal, nor has a
/// point on a fold of the surface where the solid is not convex about it; at a ridge, a corner or the border
/// the cone of the faces about the point holds them. The prisms about p are those within `relative` of the
/// cell's size, and u may lean past the solid's normals by `lean`.
bool solidNormalAt(const SurfaceCell& cell, const Vec3s& p, const Vec3s& u, Scalar relative = 1e-9,
                   Scalar lean = kNormalLean) {
  bool normal = true;
  forPrismsAbout(
      cell, p,
      [&](const SurfaceCell&, const Vec3s* top, Scalar bottom, Scalar hair) {
        for (int v = 0; v < 6 && normal; ++v) {
          const Vec3s corner = v < 3 ? top[v] : Vec3s(top[v - 3][0], top[v - 3][1], bottom);
          const Vec3s d = corner - p;
          const Scalar beyond = u.dot(d);
          normal = beyond <= hair || beyond <= lean * d.norm() + hair;
        }
      },
      relative);
  return normal;
}

/// How near a contact's point must lie to an edge of the surface (relative to the cell's size) for the faces
/// beyond it to count, and how far its normal may lean past the solid's: a pair's nearest points and normal
/// come from the solver, off an edge they lie on by some 1e-9 of the cell and off the face's normal by as much
/// over their distance.
constexpr Scalar kSetReach = 1e-6, kSetLean = 1e-6;

/// Whether the unit direction u is an outward normal of the field's solid at p (both in the field's frame),
/// a point anywhere on or about the field: p lies on the solid's boundary (some prism holds it, within a
/// hair) and solidNormalAt holds there, to the contact's tolerances.
bool solidNormalAtPoint(const SurfaceGrid& field, const Vec3s& p, const Vec3s& u) {
  if (!p.allFinite() || !u.allFinite()) return false;
  const VecXs& X = field.x_grid;
  const VecXs& Y = field.y_grid;
  const Eigen::DenseIndex cols = X.size(), rows = Y.size();
  // A point on a border wall may lie a rounding outside the rectangle.
  const Scalar hair = 1e-9 * ((X[cols - 1] - X[0]) / Scalar(cols - 1) + (Y[0] - Y[rows - 1]) / Scalar(rows - 1));
  if (p[0] < X[0] - hair || p[0] > X[cols - 1] + hair || p[1] > Y[0] + hair || p[1] < Y[rows - 1] - hair)
    return false;
  SurfaceCell cell{field, 0, 0, 0};
  triangleIndexOver(field, std::clamp(p[0], X[0], X[cols - 1]), std::clamp(p[1], Y[rows - 1], Y[0]), cell.i,
                    cell.j, cell.k);
  bool held = false;
  forPrismsAbout(cell, p, [&](const SurfaceCell&, const Vec3s*, Scalar, Scalar) { held = true; }, kSetReach);
  return held && solidNormalAt(cell, p, u, kSetReach, kSetLean);
}

}  // namespace

bool solidSetContact(const SurfaceCell& cell, const Transform3s& tf, const ShapeBase& other,
                     const Transform3s& other_tf, Witness& w) {
  const NODE_TYPE kind = other.getNodeType();
  if (kind == GEOM_PLANE || kind == GEOM_HALFSPACE) return true;
  if (!std::isfinite(w.distance)) return false;
  const Matrix3s& R = tf.getRotation();
  const Vec3s origin = tf.getTranslation();
  const Vec3s u = R.transpose() * w.normal;
  // Apart, and a sphere's contact in any case, the pair's nearest points are the solid's and the shape's:
  // the contact stands where its normal is the solid's at its point (not at a cell's edge or corner that a
  // cell beside lies nearer to, nor on a wall between two cells).
  if (w.distance > 0 || kind == GEOM_SPHERE) return solidNormalAtPoint(cell, R.transpose() * (w.p1 - origin), u);
  // Overlapping, the normal is one of the solid's about the prism (the mend's), and the shape reaches past the
  // prism's support plane across it by the prism's extent along it less the shape's: the contact's depth,
  // from the shape's deepest point nearest the prism's point (each cell under a flat sole then keeps its own
  // point), to the point of that plane above it, which must be on the solid's boundary.
  Vec3s top[3];
  Scalar bottom;
  surfaceTriangle(cell, top, bottom);
  Scalar extent = -std::numeric_limits<Scalar>::infinity();
  for (int v = 0; v < 3; ++v) extent = std::max({extent, u.dot(top[v]), u.dot(Vec3s(top[v][0], top[v][1], bottom))});
  const Vec3s deepest = R.transpose() * (deepestNear(other, other_tf, w.normal, w.p1) - origin);
  const Scalar reach = extent - u.dot(deepest);
  const Vec3s on_solid = deepest + reach * u;
  if (!(reach >= 0) || !solidNormalAtPoint(cell, on_solid, u)) return false;
  w.distance = -reach;
  w.p1 = tf.transform(on_solid);
  w.p2 = tf.transform(deepest);
  return true;
}

SphereInField sphereInField(const SurfaceGrid& field, const Transform3s& tf, const ShapeBase& sphere,
                            const Transform3s& sphere_tf) {
  SphereInField s;
  s.sphere = &sphere;
  s.translation = sphere_tf.getTranslation();
  s.centre = tf.getRotation().transpose() * (sphere_tf.getTranslation() - tf.getTranslation());
  s.radius = static_cast<const Sphere&>(sphere).radius + sphere.swept_sphere_radius;
  const Vec3s& c = s.centre;
  s.inside = false;
  if (triangleIndexOver(field, c[0], c[1], s.i, s.j, s.k)) {
    surfaceTriangle(SurfaceCell{field, s.i, s.j, s.k}, s.over, s.bottom);
    s.inside = c[2] >= s.bottom && c[2] <= heightOver(s.over, c[0], c[1]);
  }
  return s;
}

void sphereSurfaceContact(const SurfaceCell& cell, const Transform3s& tf, const SphereInField& s, Witness& w) {
  const Vec3s& c = s.centre;
  const Scalar r = s.radius;
  const bool inside = s.inside;
  if (inside && (s.i != cell.i || s.j != cell.j || s.k != cell.k)) {
    w.distance = std::numeric_limits<Scalar>::infinity();  // the prism that holds the centre answers
    return;
  }
  Vec3s m;
  bool inner = false;
  const Vec3s gap = inside ? nearestBoundary(cell, c, s.i, s.j, s.over, s.bottom, m) : nearestOnPrism(cell, c, m, inner);
  const Scalar length = gap.norm();
  const Scalar hair = 1e-12 * (r + c.cwiseAbs().maxCoeff());
  // Outside and overlapping, a point on the prism's edge or corner that a prism about it lies nearer to (the
  // sphere over the cell beside) is none of the boundary's nearest points, even nearby: that prism answers,
  // this one not (a sphere resting on a flat field has one contact, not one per cell about it, slanted at
  // their edges). Apart, the distance is the least of the cells' whatever each answers.
  if (!inside && !inner && length < r && nearerAbout(cell, c, c + gap, length - hair)) {
    w.distance = std::numeric_limits<Scalar>::infinity();
    return;
  }
  // The way out: towards the nearest point from inside, away from it outside; along the face's normal where
  // the centre lies on the boundary.
  const Vec3s n = length > hair ? Vec3s((inside ? gap : Vec3s(-gap)) / length) : m;
  w.distance = inside ? -(r + length) : length - r;
  w.normal = tf.getRotation() * n;
  w.p1 = tf.transform(c + gap);
  w.p2 = tf.transform(c - r * n);
}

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
  if (kind == GEOM_SPHERE) return sphereSurfaceContact(cell, tf, sphereInField(cell, tf, other, other_tf), w);
  const Matrix3s& R = tf.getRotation();
  const Vec3s origin = tf.getTranslation();
  const Vec3s n = R.transpose() * w.normal;  // in the field's frame
  const Vec3s p = R.transpose() * (w.p1 - origin);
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
      // On the surface, or on the base that closes the solid from below.
      if (up.dot(p - top[0]) >= -kLean * size || p[2] <= bottom + kLean * size) return;
    } else if ((n - up).squaredNorm() <= kLean * kLean) {
      return;
    }
  }
  // A normal of the solid at the prism's point: through a ridge, a corner, a border wall or the base.
  if (std::isfinite(n.squaredNorm()) && solidNormalAt(cell, p, n)) return;
  const SurfacePrism prism = surfacePrism(cell);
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
  // The way out along a face of the solid about the prism: its triangle, the triangles beyond the ridges
  // about it (a normal within a ridge's cone lies between the two), the cell's walls on the border (a shape
  // that comes in across the border may reach a triangle only at its corner) and the base (a shape through a
  // thin field leaves it downwards where that is the shorter way out: f == 3 + borders). The shape's reach
  // past a face is the prism's extent along its normal (the top corners hold it, but for the base's) less the
  // shape's; the least reach wins.
  Scalar least = 0;
  Vec3s u = prism.normal, deepest = Vec3s::Zero();
  int face = -2;
  for (int f = -1; f <= 3 + prism.borders; ++f) {
    if (f >= 0 && f < 3 && !(prism.shared[f] && prism.ridge[f] > kLean)) continue;
    const bool base = f == 3 + prism.borders;
    // The shape's points lie no lower than the deepest found: the base is out of reach where it lies farther.
    if (base && deepest[2] - prism.bottom >= least) break;
    const Vec3s axis = f < 0 ? prism.normal
                       : f < 3 ? prism.across[f]
                       : base  ? Vec3s(-Vec3s::UnitZ())
                               : prism.border[f - 3];
    const Vec3s point = R.transpose() * (supportPoint(other, other_tf, -(R * axis)) - origin);
    const Scalar extent =
        base ? -prism.bottom : std::max({axis.dot(prism.top[0]), axis.dot(prism.top[1]), axis.dot(prism.top[2])});
    const Scalar reach = extent - axis.dot(point);
    if (face == -2 || reach < least) {
      face = f;
      least = reach;
      u = axis;
      deepest = point;
    }
  }
  // The shape's deepest point, where it lies over the triangle; else the deepest point nearest to the point
  // of the outcome on the prism (a flat sole over many cells then meets each of them in its own cell).
  Vec3s on_shape = deepest;
  if (!overTriangle(deepest, prism.top)) {
    const Vec3s q = p + (u.dot(deepest) - u.dot(p)) * u;
    on_shape = R.transpose() * (deepestNear(other, other_tf, R * u, tf.transform(q)) - origin);
  }
  // The depth stays the prism's own: the solid holds the prism, so the shape lies at least that deep in it
  // whichever way it leaves (the face's reach may be more than it lies in the solid: the face's plane may pass
  // over the surface beyond a ridge, the way out may leave a hill sideways), and the walk's bounds, which
  // bound the prism's depth, bound it.
  const Scalar depth = -w.distance;
  w.normal = R * u;
  w.p2 = tf.transform(on_shape);
  w.p1 = tf.transform(on_shape + depth * u);
}

namespace {

/// The most cells the convex block about a shape may hold (a large shape on a fine field); beyond them the
/// shape's contact is its cells' alone.
constexpr Eigen::DenseIndex kBlockCells = Eigen::DenseIndex(1) << 16;

/// How near (relative to the heights' size and the shape's) heights must lie to a convex solid to answer as
/// it: some 16 times float32's rounding.
constexpr Scalar kNearConvex = 1e-6;

/// Whether p lies on or under the plane of the surface's triangle (a, b, c), within `hair`.
bool onOrUnder(const Vec3s& a, const Vec3s& b, const Vec3s& c, const Vec3s& p, Scalar hair) {
  return upwardNormal(a, b, c).dot(p - a) <= hair;
}

/// Whether p lies on the line through a and b, within `hair`.
bool onLine(const Vec3s& p, const Vec3s& a, const Vec3s& b, Scalar hair) {
  const Vec3s ab = b - a;
  const Scalar length = ab.norm();
  return length > 0 && (p - a).cross(ab).norm() <= hair * length;
}

/// The corners of the field's solid over the cells of rows [i0, i1] and columns [j0, j1], where that part of
/// the solid is convex: its base under every height and the surface bending down (or not at all) across every
/// edge between two of its triangles; false otherwise. A node that lies on a line between two others (in a
/// flat stretch, along a straight crease) is left out: it is no corner of the hull.
bool convexBlock(const SurfaceGrid& field, Eigen::DenseIndex i0, Eigen::DenseIndex i1, Eigen::DenseIndex j0,
                 Eigen::DenseIndex j1, Scalar hair, std::vector<Vec3s>& points) {
  const MatrixXs& H = field.heights;
  const VecXs& X = field.x_grid;
  const VecXs& Y = field.y_grid;
  if (H.block(i0, j0, i1 - i0 + 2, j1 - j0 + 2).minCoeff() < field.min_height) return false;
  auto node = [&](Eigen::DenseIndex r, Eigen::DenseIndex c) { return Vec3s(X[c], Y[r], H(r, c)); };
  // Each edge once, from the cell below or right of it: the cell's diagonal, its edge with the cell above
  // (of the first triangle (c00, c01, c11), the node beyond it (i - 1, j)) and with the cell to its left (of
  // the second triangle (c00, c11, c10), the node beyond it (i, j - 1)).
  for (Eigen::DenseIndex i = i0; i <= i1; ++i)
    for (Eigen::DenseIndex j = j0; j <= j1; ++j) {
      const Vec3s c00 = node(i, j), c01 = node(i, j + 1), c10 = node(i + 1, j), c11 = node(i + 1, j + 1);
      if (!onOrUnder(c00, c01, c11, c10, hair)) return false;
      if (i > i0 && !onOrUnder(c00, c01, c11, node(i - 1, j), hair)) return false;
      if (j > j0 && !onOrUnder(c00, c11, c10, node(i, j - 1), hair)) return false;
    }
  points.clear();
  for (Eigen::DenseIndex r = i0; r <= i1 + 1; ++r)
    for (Eigen::DenseIndex c = j0; c <= j1 + 1; ++c) {
      const Vec3s p = node(r, c);
      const bool inner_c = c > j0 && c <= j1, inner_r = r > i0 && r <= i1;
      if ((inner_c && onLine(p, node(r, c - 1), node(r, c + 1), hair)) ||
          (inner_r && onLine(p, node(r - 1, c), node(r + 1, c), hair)) ||
          (inner_c && inner_r && onLine(p, node(r - 1, c - 1), node(r + 1, c + 1), hair)))
        continue;
      points.push_back(p);
    }
  for (const Scalar x : {X[j0], X[j1 + 1]})
    for (const Scalar y : {Y[i0], Y[i1 + 1]}) points.emplace_back(x, y, field.min_height);
  return true;
}

/// Narrows the bounds lo, hi over the field's ground (the axes e_0, e_1 of its frame: R, origin o) of a
/// bounded shape to those of its part under the plane n·x = level of the field's frame (n a unit vector with
/// n·e_2 > 0). For every λ ≥ 0, a point of that part reaches along ±e_a no farther than the shape's support
/// along ±e_a - λ n plus λ·level: each λ bounds it, and golden-section steps on the angle of λ (the bound is
/// unimodal in it) come near the least bound. A bound that is not finite is left as it was.
void narrowUnder(const ShapeBase& shape, const Transform3s& shape_tf, const Matrix3s& R, const Vec3s& o,
                 const Vec3s& n, Scalar level, Scalar lo[2], Scalar hi[2]) {
  for (int a = 0; a < 2; ++a)
    for (const Scalar sign : {Scalar(1), Scalar(-1)}) {
      auto bound = [&](Scalar angle) {
        const Vec3s d = R * (sign * std::cos(angle) * Vec3s::Unit(a) - std::sin(angle) * n);
        return ((supportPoint(shape, shape_tf, d.normalized()) - o).dot(d) + std::sin(angle) * level) /
               std::cos(angle);
      };
      constexpr Scalar kGolden = 0.6180339887498949;
      // Angles short of a right one only: the bound's rounding grows as 1 / cos.
      Scalar left = 0, right = std::atan(Scalar(1e6)), best = bound(0);
      for (int step = 0; step < 48; ++step) {
        const Scalar m1 = right - kGolden * (right - left), m2 = left + kGolden * (right - left);
        const Scalar b1 = bound(m1), b2 = bound(m2);
        best = std::min({best, b1, b2});
        if (b1 < b2)
          right = m2;
        else
          left = m1;
      }
      if (!std::isfinite(best)) continue;
      if (sign > 0)
        hi[a] = std::min(hi[a], best);
      else
        lo[a] = std::max(lo[a], -best);
    }
}

}  // namespace

bool convexSolidContact(const SurfaceGrid& field, const Transform3s& tf, const ShapeBase& other,
                        const Transform3s& other_tf, const GJKSolver& solver, bool swapped, Scalar reach, Witness& w) {
  const NODE_TYPE kind = other.getNodeType();
  if (kind == GEOM_PLANE || kind == GEOM_HALFSPACE || kind == GEOM_SPHERE) return false;
  const VecXs& X = field.x_grid;
  const VecXs& Y = field.y_grid;
  const Eigen::DenseIndex cols = X.size(), rows = Y.size();
  const Matrix3s& R = tf.getRotation();
  const Vec3s origin = tf.getTranslation();
  // The shape's extent over the field's ground, from its supports along the field's axes.
  Scalar lo[3], hi[3];
  for (int a = 0; a < 3; ++a) {
    lo[a] = (R.transpose() * (supportPoint(other, other_tf, -R.col(a)) - origin))[a];
    hi[a] = (R.transpose() * (supportPoint(other, other_tf, R.col(a)) - origin))[a];
  }
  const Scalar hair = 1e-10 * ((X[1] - X[0]) + (Y[0] - Y[1]));
  const Scalar size = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  // The shape moves no farther than its depth on its shortest way out: the block holds the cells within that
  // of the shape's extent (a first guess from its depth in a cell, grown while the answer goes past it).
  Scalar grow = 1.5 * std::max(reach, Scalar(0)) + hair;
  auto points = std::make_shared<std::vector<Vec3s>>();
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (hi[0] + grow < X[0] || lo[0] - grow > X[cols - 1] || hi[1] + grow < Y[rows - 1] || lo[1] - grow > Y[0])
      return false;
    Eigen::DenseIndex i0, j0, i1, j1;
    auto cellsUnder = [&](const Scalar l[2], const Scalar h[2]) {
      cellOver(field, std::clamp(l[0] - grow, X[0], X[cols - 1]), std::clamp(h[1] + grow, Y[rows - 1], Y[0]), i0, j0);
      cellOver(field, std::clamp(h[0] + grow, X[0], X[cols - 1]), std::clamp(l[1] - grow, Y[rows - 1], Y[0]), i1, j1);
      return (i1 - i0 + 1) * (j1 - j0 + 1);
    };
    const Eigen::DenseIndex cells = cellsUnder(lo, hi);
    // Heights within a hair of a convex solid (rounded to float32, or off a plane by noise) answer as that
    // solid: a hair of the heights' size (their rounding) and of the shape's.
    const Scalar tolerance =
        kNearConvex * (size + std::max({std::abs(field.heights(i0, j0)), std::abs(field.heights(i0, j1 + 1)),
                                        std::abs(field.heights(i1 + 1, j0)), std::abs(field.heights(i1 + 1, j1 + 1))}));
    const bool near = nearConvexBlock(field, i0, i1, j0, j1, tolerance, *points);
    if (!near && cells > kBlockCells) {
      // A large shape on a fine field: on its way out (no farther than `grow`) only its part within `grow` of
      // a plane over the solid there can meet the solid, and the block need hold the cells under that part.
      // The plane: where that solid is convex, that of a triangle under the shape's lowest point (the surface
      // bends down from each of its triangles), else level at the highest height.
      Vec3s n = Vec3s::UnitZ();
      Scalar level = field.heights.block(i0, j0, i1 - i0 + 2, j1 - j0 + 2).maxCoeff();
      if (convexBlock(field, i0, i1, j0, j1, hair, *points)) {
        const Vec3s low = R.transpose() * (supportPoint(other, other_tf, -R.col(2)) - origin);
        Eigen::DenseIndex i, j;
        const Scalar x = std::clamp(low[0], X[0], X[cols - 1]), y = std::clamp(low[1], Y[rows - 1], Y[0]);
        cellOver(field, x, y, i, j);
        Vec3s top[3];
        Scalar bottom;
        surfaceTriangle(SurfaceCell{field, i, j, 0}, top, bottom);
        n = upwardNormal(top[0], top[1], top[2]);
        level = n.dot(top[0]);
      }
      Scalar low_lo[2] = {lo[0], lo[1]}, low_hi[2] = {hi[0], hi[1]};
      narrowUnder(other, other_tf, R, origin, n, level + grow, low_lo, low_hi);
      if (low_lo[0] <= low_hi[0] && low_lo[1] <= low_hi[1]) cellsUnder(low_lo, low_hi);
    }
    if (!near && ((i1 - i0 + 1) * (j1 - j0 + 1) > kBlockCells || !convexBlock(field, i0, i1, j0, j1, hair, *points)))
      return false;
    const Convex<Triangle> block(points, static_cast<unsigned int>(points->size()),
                                 std::make_shared<std::vector<Triangle>>(), 0u);
    Witness found;
    if (swapped) {
      shapePair(other, other_tf, block, tf, solver, true, found);
      flip(found);
    } else {
      shapePair(block, tf, other, other_tf, solver, true, found);
    }
    if (!(found.distance < 0)) return false;
    if (-found.distance <= grow) {
      w = found;
      return true;
    }
    grow = 1.5 * -found.distance;
  }
  return false;
}

}  // namespace details
}  // namespace ostrel
