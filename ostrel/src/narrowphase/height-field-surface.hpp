#pragma once
// The surface of a height field seen from one of its triangles: the prism beneath the triangle, the walls
// around it and what lies across each of them. A shape that reaches into a cell meets the surface, not the
// walls that two of the field's triangles share (those lie inside the field's solid).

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

/// Triangle k of the cell at row i, column j of a height field; the caller has checked that the cell lies
/// within the heights and that the grids match them.
struct SurfaceCell {
  const MatrixXs& heights;
  const VecXs& x_grid;
  const VecXs& y_grid;
  Scalar min_height;
  Eigen::DenseIndex i, j;
  int k;
};

/// The cell's triangle and the height of its prism's base (the part of surfacePrism that a query always needs).
void surfaceTriangle(const SurfaceCell& cell, Vec3s top[3], Scalar& bottom);

/// The cell's prism with what lies about it.
SurfacePrism surfacePrism(const SurfaceCell& cell);

/// Turns the outcome `w` of the cell's prism (placed by tf) against a bounded shape (w from the prism towards the
/// shape, world frame, as shapePair gives it) into a contact of the field's surface where it is not one:
/// - apart, a nearest point inside a shared wall gives way to the nearest point of the triangle itself;
/// - overlapping, a normal into a shared wall (beyond the cone of the triangles on either side of a ridge)
///   or through the base gives way to the direction, among the normals of the triangle, of the triangles
///   beyond its ridges, of the cell's walls on the field's border and of the base, along which the shape
///   reaches least far into the prism, the depth being how far it reaches past the prism's extent along it
///   (along a face of the surface, no more than the surface lies above the shape's deepest point; for a
///   sphere, no more than it reaches into the solid, and as far where the triangle holds the surface's point
///   nearest to its centre); the point on the shape is its deepest along the normal (the one nearest the
///   prism's where the deepest make a face or an edge), the point on the field `depth` from it along the normal.
/// An outcome kept as it is has the shape's depth in the prism alone, which lies within the field's solid: it
/// is never deeper than the shape lies in the solid. Unbounded shapes (planes, half-spaces) keep w.
void mendSurfaceContact(const SurfaceCell& cell, const Transform3s& tf, const ShapeBase& other,
                        const Transform3s& other_tf, const GJKSolver& solver, bool compute_penetration, Witness& w);

}  // namespace details
}  // namespace ostrel
