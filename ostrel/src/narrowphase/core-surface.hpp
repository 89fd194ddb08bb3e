#pragma once
// The point of a shape's core surface nearest to a given point: where a witness point that the solver left
// a little inside or outside its shape belongs.

#include "ostrel/shape/shape-base.hpp"

namespace ostrel {
namespace details {

/// The point of the surface of the core of `shape` (see SupportFunction: a sphere's centre, a capsule's
/// segment, every other shape itself) nearest to p, both in the shape's frame, and whether p lies inside
/// the core. Cores without an inside (a point, a segment, a triangle) give their nearest point. Returns false,
/// nothing set, for shapes it has no closed form for (polytopes without a face list, flat ellipsoids).
bool nearestCoreSurfacePoint(const ShapeBase& shape, const Vec3s& p, Vec3s& q, bool& inside);

/// Whether nearestCoreSurfacePoint of `shape` is a pass over its faces (a polytope with a face list): the
/// one shape whose nearest point costs more than a few operations.
bool nearestScansFaces(const ShapeBase& shape);

}  // namespace details
}  // namespace ostrel
