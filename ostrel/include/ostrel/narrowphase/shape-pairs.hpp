#pragma once
// Distance and penetration of every pair of primitive shapes: exact routines where they exist, GJK/EPA
// for the other convex pairs.

#include <utility>

#include "ostrel/narrowphase/gjk-solver.hpp"

namespace ostrel {
namespace details {

/// Outcome of one shape pair, in the library's convention: `normal` is a unit vector from shape 1 towards
/// shape 2, p1 on shape 1 and p2 on shape 2 in the world frame, p2 − p1 = distance·normal, the distance
/// negative when the shapes overlap (minus the penetration depth).
struct Witness {
  Scalar distance = 0;
  Vec3s p1 = Vec3s::Zero();
  Vec3s p2 = Vec3s::Zero();
  Vec3s normal = Vec3s(0, 0, 1);
};

/// Turns the outcome of the pair (s2, s1) into that of (s1, s2): points exchanged, normal reversed.
inline void flip(Witness& w) {
  std::swap(w.p1, w.p2);
  w.normal = -w.normal;
}

/// A pair routine. `compute_penetration` asks for the depth and the deepest points of overlapping shapes;
/// without it an overlap only has to come out with a non-positive distance.
typedef void (*ShapePairFunction)(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2,
                                  const Transform3s& tf2, const GJKSolver& solver, bool compute_penetration,
                                  Witness& out);

/// The routine for a pair of shape kinds, or null when the library has none.
ShapePairFunction shapePairFunction(NODE_TYPE t1, NODE_TYPE t2);

/// Runs the routine for two shapes; std::invalid_argument naming both kinds when there is none.
void shapePair(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2, const Transform3s& tf2,
               const GJKSolver& solver, bool compute_penetration, Witness& out);

/// The closed forms, exposed for the tests and the benchmarks.
void sphereSphere(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2, const Transform3s& tf2,
                  const GJKSolver& solver, bool compute_penetration, Witness& out);
void boxBox(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2, const Transform3s& tf2,
            const GJKSolver& solver, bool compute_penetration, Witness& out);
/// Separating-axis test of two bare boxes: a separation along one separating axis when apart (a lower bound of
/// their distance, not the largest); when they overlap, `out` receives the depth, normal and points.
Scalar boxBoxSeparation(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2, const Transform3s& tf2,
                        Witness& out);
/// Two bare boxes that the separating axes proved apart by `separation` (a lower bound): their distance,
/// nearest points and normal.
void boxBoxApart(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2, const Transform3s& tf2,
                 const GJKSolver& solver, Scalar separation, Witness& out);
/// Two triangles, by their separating axes and features (no GJK).
void triangleTriangle(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2, const Transform3s& tf2,
                      const GJKSolver& solver, bool compute_penetration, Witness& out);
void gjkPair(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2, const Transform3s& tf2,
             const GJKSolver& solver, bool compute_penetration, Witness& out);

}  // namespace details
}  // namespace ostrel
