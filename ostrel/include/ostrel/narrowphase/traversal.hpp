#pragma once
// Collision and distance between any two geometries: shapes, BVH models, height fields and octrees, walked
// as trees of bounding boxes whose leaves are convex shapes (an octree's leaves are its occupied cells, as
// boxes: cells below the occupancy threshold, free or uncertain, never collide).

#include <vector>

#include "ostrel/narrowphase/shape-pairs.hpp"

namespace ostrel {
namespace details {

/// A pair of leaves found in contact (or the nearest pair): the shape-pair outcome and the primitive
/// index of each leaf (triangle of a mesh, cell of a height field; -1 for a plain shape or an octree cell).
struct LeafContact {
  Witness witness;
  int b1 = -1;
  int b2 = -1;
};

/// Pairs of leaves within `margin`: with `max_contacts` 1 the nearest (deepest), else up to `max_contacts` in
/// the order the walk meets them (boxes nearest first). `lower_bound` receives a lower bound of the signed
/// distance: the least leaf distance found and bound of a pair pruned or left unopened. With `caller_swapped`
/// the caller asked for (g2, g1): each pair of leaves is then run in that order, as the two pieces alone
/// would be, and its outcome turned into the (g1, g2) order. A height field against a plain shape answers
/// with its whole solid where it can tell the shape's contact with it exactly (the deepest contact that one,
/// none deeper). Throws std::invalid_argument naming both kinds for a pair the library cannot handle.
void collideGeometries(const CollisionGeometry& g1, const Transform3s& tf1, const CollisionGeometry& g2,
                       const Transform3s& tf2, const GJKSolver& solver, Scalar margin, std::size_t max_contacts,
                       bool compute_penetration, bool caller_swapped, std::vector<LeafContact>& contacts,
                       Scalar& lower_bound);

/// The nearest pair of leaves (with `signed_distance`, the deepest overlap when leaves overlap; without, any
/// overlapping pair, at a distance of at most zero). Subtrees whose lower bound d satisfies
/// d (1 + rel_err) + abs_err >= the best distance so far are skipped, so that a positive distance returned
/// is at most the true one times (1 + rel_err) plus abs_err (exact with both 0, but for ties: a subtree whose
/// bound lies within 1e-10 (1 + |best|) of the best is skipped too). `caller_swapped` as for
/// collideGeometries. A plain shape that touches or overlaps a height field's solid gets the one contact of
/// collideGeometries (margin 0), its depth as the negative distance.
LeafContact distanceGeometries(const CollisionGeometry& g1, const Transform3s& tf1, const CollisionGeometry& g2,
                               const Transform3s& tf2, const GJKSolver& solver, bool signed_distance = true,
                               bool caller_swapped = false, Scalar rel_err = 0, Scalar abs_err = 0);

/// Whether the library can answer the pair of geometries (kinds and node types).
bool supportsPair(const CollisionGeometry& g1, const CollisionGeometry& g2);

}  // namespace details
}  // namespace ostrel
