#pragma once
// The solid of a height field seen from one of its triangles: the prism beneath the triangle, the walls
// around it and what lies across each of them. The solid is the union of the prisms over the field's
// rectangle and nothing outside it; its boundary is the surface, the walls at the field's border and the
// base. A shape that reaches into a cell meets that boundary, not the walls that two of the field's
// triangles share (those lie inside the solid).

#include "ostrel/hfield/height-field-planes.hpp"
#include "ostrel/narrowphase/shape-pairs.hpp"

namespace ostrel {
namespace details {

/// Triangle k (0 or 1) of the cell at row i, column j of a height field (heights(i, j) over
/// (x_grid[j], y_grid[i])), as a prism from the cell's base up to the triangle, in the field's frame. The
/// cell's corners c00 = (j, i), c01 = (j + 1, i), c10 = (j, i + 1), c11 = (j + 1, i + 1) make the triangles
/// (c00, c01, c11) and (c00, c11, c10).
struct SurfacePrism {
  Vec3s top[3];     // the triangle of the surface
  Scalar bottom;    // height of the base: min_height, or the cell's lowest corner where that lies lower
  Vec3s normal;     // upward unit normal of the triangle
  bool shared[3];   // whether the wall beneath edge (top[e], top[(e + 1) % 3]) lies between two triangles of
                    // the field (else it is on the field's border)
  Vec3s across[3];  // for a shared wall, the upward unit normal of the triangle beyond it
  Vec3s out[3];     // unit direction in the triangle's plane, square to edge e, away from the triangle
  Scalar ridge[3];  // for a shared wall, how far the normals of the surface lean along out[e] at the edge:
                    // out[e]·across[e] where the edge is a ridge, else 0
  Vec3s border[4];  // outward horizontal unit normals of the cell's walls on the field's border
  int borders;      // how many of them there are (0 to 4)
};

/// The heights and grids of a height field and the height of its base; the caller has checked that the
/// grids match the heights. `planes`, where given, are the planes of the field's blocks.
struct SurfaceGrid {
  const MatrixXs& heights;
  const VecXs& x_grid;
  const VecXs& y_grid;
  Scalar min_height;
  const HeightFieldPlanes* planes = nullptr;
};

/// Triangle k of the cell at row i, column j of a height field; the caller has checked that the cell lies
/// within the heights.
struct SurfaceCell : SurfaceGrid {
  Eigen::DenseIndex i, j;
  int k;
};

/// The cell's triangle and the height of its prism's base (the part of surfacePrism that a query always needs).
void surfaceTriangle(const SurfaceCell& cell, Vec3s top[3], Scalar& bottom);

/// The cell's prism with what lies about it.
SurfacePrism surfacePrism(const SurfaceCell& cell);

/// Turns the outcome `w` of the cell's prism (placed by tf) against a bounded shape (w from the prism towards the
/// shape, world frame, as shapePair gives it) into a contact of the field's solid where it is not one:
/// - a sphere gets the contact of its centre's nearest point on the solid's boundary: where the centre lies
///   outside the solid, on the prism's part of the boundary (its triangle, its border walls, its base), so
///   that the prism holding the nearest point of all answers exactly and no prism deeper (overlapping, a
///   prism whose point a prism about it beats answers nothing: a distance of infinity); where it lies
///   inside, the boundary's nearest point of all, from the prism that holds the centre alone (the others
///   answer nothing);
/// - apart, a nearest point inside the solid (on a shared wall) gives way to the nearest point of the
///   triangle itself;
/// - overlapping, a normal that is not one of the solid's at the prism's nearest point (into a shared wall,
///   beyond the cone of the triangles about a ridge or a corner, down where the base is not there) gives way
///   to the direction, among the normals of the triangle, of the triangles beyond its ridges, of the cell's
///   walls on the field's border and of the base, along which the shape reaches least far past the prism's
///   extent; the depth stays the prism's own; the point on the shape is its deepest along the normal (the
///   one nearest the prism's where the deepest make a face or an edge), the point on the field `depth` from
///   it along the normal.
/// Every contact but a sphere's has the shape's depth in the prism alone, which lies within the field's
/// solid: it is never deeper than the shape lies in the solid, and the walk's bounds bound it (a sphere's
/// too, but for the prism that holds its centre). Unbounded shapes (planes, half-spaces) keep w.
void mendSurfaceContact(const SurfaceCell& cell, const Transform3s& tf, const ShapeBase& other,
                        const Transform3s& other_tf, const GJKSolver& solver, bool compute_penetration, Witness& w);

/// Turns the outcome `w` of the cell's prism (placed by tf) against a bounded shape, as mendSurfaceContact left
/// it, into the contact of the field's solid that it stands for in a set of several contacts (w from the
/// field towards the shape, world frame): its normal an outward normal of the solid at its point on the
/// solid's boundary (of a triangle, at a ridge or a corner of the surface, a border wall, the base) and its
/// depth the shape's reach past the solid's support plane there. Apart (and a sphere's contact always) the
/// outcome stays as it is where its normal is the solid's at its point; overlapping, it becomes the shape's
/// reach past the prism along the normal, from the shape's deepest point nearest the prism's point. False
/// where the outcome stands for no such contact: a nearest point on a cell's edge or corner where the cell
/// beside lies nearer (whose own outcome holds the contact), a point of the plane off the solid's boundary.
/// Unbounded shapes (planes, half-spaces) keep w.
bool solidSetContact(const SurfaceCell& cell, const Transform3s& tf, const ShapeBase& other,
                     const Transform3s& other_tf, Witness& w);

/// A sphere as the cells of a field (placed by tf) see it: its centre in the field's frame, its radius with
/// the swept sphere, and whether the centre lies in the field's solid (its boundary included), then the
/// prism (i, j, k) that holds it, with that prism's triangle and base.
struct SphereInField {
  const ShapeBase* sphere = nullptr;
  Vec3s translation;  // the sphere's placement it was found for
  Vec3s centre;
  Scalar radius;
  bool inside;
  Eigen::DenseIndex i, j;
  int k;
  Vec3s over[3];
  Scalar bottom;
};
SphereInField sphereInField(const SurfaceGrid& field, const Transform3s& tf, const ShapeBase& sphere,
                            const Transform3s& sphere_tf);

/// The contact of the sphere with the cell's prism, as mendSurfaceContact gives it, from the sphere alone
/// (no outcome of the pair needed).
void sphereSurfaceContact(const SurfaceCell& cell, const Transform3s& tf, const SphereInField& sphere, Witness& w);

/// The contact of a bounded shape (not a sphere: its cells answer exactly) with the field's solid (placed by
/// tf), where the solid is convex over a rectangle of cells that holds all the shape can move through on
/// its shortest way out: the surface bends down across every edge in it (flat, ridges, no valley) and its
/// base lies under every height. Its depth is then the exact penetration of the shape into the whole solid
/// (along any direction, out through the surface, a border wall or the base). Where the heights there lie
/// within a millionth of their size and the shape's of a convex solid (a plane, a ridge, a few planes, the hull
/// of the nodes: nearConvexBlock), the depth is that solid's, at most that far off. `reach` is how deep the shape
/// lies in one cell at least (where the search for the rectangle starts). Runs the pair in the caller's order
/// (the shape first when `swapped`); w from the field towards the shape. False where the solid is not
/// convex there, the shape does not overlap it, or the rectangle would hold too many cells.
bool convexSolidContact(const SurfaceGrid& grid, const Transform3s& tf, const ShapeBase& other,
                        const Transform3s& other_tf, const GJKSolver& solver, bool swapped, Scalar reach, Witness& w);

}  // namespace details
}  // namespace ostrel
