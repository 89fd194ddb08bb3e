#pragma once
// A convex block over a rectangle of a height field's cells whose top lies on or above the surface and within
// a tolerance of it: one plane, a ridge or a few planes, told by the field's planes of its blocks of cells.
// Heights rounded to float32, or off a plane by noise, make no convex solid, but lie that near one.

#include <vector>

#include "height-field-surface.hpp"

namespace ostrel {
namespace details {

/// The corners of a convex solid over the cells of rows [i0, i1] and columns [j0, j1] of the field (its frame),
/// from its base up to a top on or above the surface there and at most `tolerance` above it, where
/// the field's planes tell one: the least of a few planes over the rectangle, each raised onto the highest
/// height above it. Where the surface bends in more places than the table tells cheaply, the top is the hull of
/// the nodes (itself under those planes). False where the field has no planes, where the surface lies farther
/// from every such top (it bends upwards: a valley, a bowl, rough ground) or bends in too many places.
bool nearConvexBlock(const SurfaceGrid& field, Eigen::DenseIndex i0, Eigen::DenseIndex i1, Eigen::DenseIndex j0,
                     Eigen::DenseIndex j1, Scalar tolerance, std::vector<Vec3s>& points);

}  // namespace details
}  // namespace ostrel
