#pragma once
// Small planar convex polygons of contact patches: hull, area, intersection and reduction. A polygon is a
// list of points counter-clockwise; one point is a point, two a segment.

#include <vector>

#include "ostrel/math/types.hpp"

namespace ostrel {
namespace details {

/// Replaces `points` by the corners of their convex hull, counter-clockwise, without repeated or
/// collinear points (so a flat set becomes its two end points and a single place one point). Points that
/// are not finite are dropped.
void convexHull(std::vector<Vec2s>& points);

/// Area of a counter-clockwise polygon (zero for points and segments).
Scalar polygonArea(const std::vector<Vec2s>& polygon);

/// The intersection of two convex polygons (either may be a point or a segment) into `out`; empty when
/// they do not meet. `scratch` is workspace.
void intersectConvex(const std::vector<Vec2s>& a, const std::vector<Vec2s>& b, std::vector<Vec2s>& out,
                     std::vector<Vec2s>& scratch);

/// Drops corners of a convex polygon, each time the one whose triangle with its neighbours has the least
/// area, until at most `max_size` remain (at least 3 are kept). The result is convex and inside the
/// original polygon.
void reducePolygon(std::vector<Vec2s>& polygon, std::size_t max_size);

}  // namespace details
}  // namespace ostrel
