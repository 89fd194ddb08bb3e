#pragma once
// Distance between two convex shapes (GJK) and penetration of overlapping ones (EPA).

#include <cstddef>
#include <limits>
#include <vector>

#include "ostrel/narrowphase/minkowski-diff.hpp"
#include "ostrel/query-settings.hpp"

namespace ostrel {
namespace details {

/// Rounding of a distance computed from coordinates of unit size: a separation within it, times the size
/// of the coordinates, is contact (the same pair placed in another frame rounds to either side of it).
constexpr Scalar kTouchingRounding = 1e-14;

/// One vertex of a simplex of the Minkowski difference: the two supports and their difference.
struct SimplexVertex {
  Vec3s w0, w1;  ///< supports of shape 0 and shape 1 (frame of shape 0)
  Vec3s w;       ///< w0 − w1
};
/// Up to four vertices with their barycentric weights in the point closest to the origin.
struct Simplex {
  SimplexVertex vertex[4];
  Scalar lambda[4] = {0, 0, 0, 0};
  int rank = 0;
};
/// A unit direction n and the support value h(n) = max over A − B of n·x: along n the shapes overlap by h,
/// or are apart by −h when h is negative. Every direction bounds the signed distance of the shapes from
/// below by −h(n), and their penetration depth from above by h(n).
struct SupportPlane {
  Vec3s n = Vec3s::UnitX();
  Scalar h = std::numeric_limits<Scalar>::infinity();
};

/// The Gilbert–Johnson–Keerthi distance algorithm on a Minkowski difference A − B.
///
/// `evaluate` looks for the point of A − B closest to the origin (`ray`), on the cores of the shapes or on
/// the grown shapes as the difference was set (see MinkowskiDiff). The search direction is the ray
/// (DefaultGJK) or a momentum average of past directions (PolyakAcceleration: normalised directions;
/// NesterovAcceleration: raw directions), switched back to the ray as soon as the momentum direction
/// stops giving progress (its plane meets the criterion, or its step shortened the ray by less than a
/// hundredth), near contact (a ray shorter than a hundredth of the coordinates), and with half of the
/// iterations left. Convergence bounds the error of the distance |ray|, in length units, with the
/// lower bound ray·w/|ray| = l that the last support w gives:
///   Default:     |ray| − l
///   DualityGap:  2·ray·(ray − w) / (|ray| + max(l, 0)), the Frank–Wolfe gap, which bounds |ray|² − d²
///   Hybrid:      either of the two
/// at most tol (Absolute), or tol·max(|ray|, s/64) (Relative), s the smaller shape's size (the middle of
/// its half extents): relative to the distance down to a floor, where rounding would not let the bound
/// relative to a vanishing distance be met (the 64th keeps the witness points within tol·s as well).
/// `distance` is |ray| minus the radii that the supports leave out: negative when the grown shapes
/// overlap while the cores do not. An early break distance stops the search as soon as the lower bound
/// exceeds it.
struct GJKDispatch;

class GJK {
 public:
  enum Status {
    DidNotRun = 0,
    Failed = 1,                   ///< no convergence within the iteration limit (the last bounds stand)
    NoCollisionEarlyStopped = 2,  ///< the lower bound exceeded the early-break distance
    NoCollision = 3,              ///< separated: distance and witness points are valid
    CollisionWithPenetrationInformation = 4,  ///< cores apart, grown shapes overlap: depth and normal known
    Collision = 5                 ///< the cores overlap: run EPA for the depth
  };

  GJK(std::size_t max_iterations, Scalar tolerance);
  void reset(std::size_t max_iterations, Scalar tolerance);

  /// Runs GJK from the direction `guess` (any non-zero vector; the x axis when zero) and the support warm
  /// starts `hint`.
  Status evaluate(const MinkowskiDiff& shape, const Vec3s& guess,
                  const support_func_guess_t& hint = support_func_guess_t::Zero());

  Scalar getTolerance() const { return tolerance; }
  std::size_t getNumMaxIterations() const { return max_iterations; }
  std::size_t getNumIterations() const { return iterations; }
  /// Iteration at which the momentum was switched off (0 without momentum).
  std::size_t getNumIterationsMomentumStopped() const { return iterations_momentum_stop; }
  /// Whether the last run gave witness points (separated or touching in the grown parts).
  bool hasClosestPoints() const { return status == NoCollision || status == CollisionWithPenetrationInformation; }
  /// Witness points on shape 0 and shape 1 (in the frame of shape 0, radii included) and the unit normal
  /// from shape 0 towards shape 1, such that w1 − w0 = distance·normal. Needs a run with closest points
  /// (std::logic_error otherwise).
  void getWitnessPointsAndNormal(const MinkowskiDiff& shape, Vec3s& w0, Vec3s& w1, Vec3s& normal) const;
  /// The same points as the final simplex mixes its supports, before they are put on the shapes: exact on
  /// flat parts, below a curved surface by the chord's sagitta. For queries that return no points.
  void getSupportWitnessesAndNormal(const MinkowskiDiff& shape, Vec3s& w0, Vec3s& w1, Vec3s& normal) const;
  /// Stops a search as soon as the distance is known to exceed `dup`.
  void setDistanceEarlyBreak(const Scalar& dup) { distance_upper_bound = dup; }
  /// Stops a search as soon as the distance is known to lie below `dlow` (the simplex's closest point within
  /// the radii the supports leave out: the grown shapes overlap), with that bound as the distance and the
  /// status CollisionWithPenetrationInformation. Off (−∞) after `reset`.
  void setOverlapEarlyBreak(const Scalar& dlow) { distance_lower_break = dlow; }
  /// A good guess for the next run on a nearby configuration: the last ray.
  Vec3s getGuessFromSimplex() const { return ray; }
  /// The last simplex (for EPA).
  const Simplex& getSimplex() const { return simplex; }
  Status getStatus() const { return status; }
  /// The direction of lowest support value among those the last run tried (cores, frame of shape 0), and
  /// whether a search around it (after a stall) made it the lowest nearby.
  const SupportPlane& getLowestPlane() const { return lowest; }
  bool lowestPlaneIsRefined() const { return lowest_refined; }
  /// The scale of the last run's coordinates (the first support pair's norms): the unit of its rounding.
  Scalar getScale() const { return scale; }

  Scalar distance;                ///< signed distance of the last run (see the class comment)
  Vec3s ray;                      ///< point of A − B closest to the origin (cores or grown shapes)
  support_func_guess_t support_hint;  ///< warm starts of the last supports
  GJKVariant gjk_variant;
  GJKConvergenceCriterion convergence_criterion;
  GJKConvergenceCriterionType convergence_criterion_type;

 private:
  friend struct GJKDispatch;
  /// Whether a ray of norm rn, the plane of the last support (at `last` from the origin) and the best plane
  /// met (at `best`) bound the distance to the tolerance (finding the shapes' size when the floor of the
  /// relative tolerance decides).
  bool converged(const MinkowskiDiff& shape, Scalar rn, Scalar last, Scalar best) const;
  /// The algorithm, with the supports of A − B given by `Support` (inlined for each pair of shape kinds).
  template <typename Support>
  Status run(const MinkowskiDiff& shape, const Vec3s& guess, const support_func_guess_t& hint);
  /// The first support, along −guess: the simplex becomes that vertex, its plane the lowest one and its
  /// norms the scale. True when that plane already puts the shapes beyond the early-break distance (the run
  /// is over).
  template <typename Support>
  bool start(const MinkowskiDiff& shape, const Vec3s& guess, const support_func_guess_t& hint, Scalar radii);
  /// Whether the lowest plane puts the grown shapes farther apart than the early-break distance, by more
  /// than the rounding of the coordinates (a separation within it is contact, see kTouchingRounding).
  bool beyondEarlyBreak(Scalar radii) const {
    return -lowest.h - radii > distance_upper_bound + kTouchingRounding * scale;
  }
  /// Whether the run only has to tell apart from overlapping: it stops both as soon as the pair is known to
  /// be farther apart than the early-break distance and as soon as the grown shapes overlap.
  bool verdictOnly() const {
    return distance_upper_bound < std::numeric_limits<Scalar>::max() && distance_lower_break >= 0;
  }
  /// Whether both cores are smooth and strictly convex (ellipsoids): their difference's support value is
  /// smooth in the direction, and has a single minimum.
  static bool smoothCores(const MinkowskiDiff& shape);
  /// The verdict of a pair of smooth cores near contact (`rn` the ray's norm, `radii` what the supports
  /// leave out), from the direction of lowest support value that Newton's steps find from the lowest
  /// plane's: when its plane puts the pair beyond the early-break distance, the run is over (true,
  /// NoCollisionEarlyStopped); when the cores overlap along it, the simplex becomes three supports around
  /// it, past the origin, from which the descent encloses the origin at its next step. False, the descent
  /// to go on, otherwise.
  bool settleVerdict(const MinkowskiDiff& shape, Scalar rn, Scalar radii);
  /// Takes the support w along −dir (dn = |dir|, dw = dir·w) as the lowest plane when its value is lower.
  void keepLowest(const Vec3s& dir, Scalar dn, Scalar dw) {
    if (-dw < lowest.h * dn) {
      lowest.h = -dw / dn;
      lowest.n = -dir / dn;
    }
  }
  /// The momentum direction of the accelerated variants from the last direction and support.
  Vec3s momentumDirection(const Vec3s& dir_prev, const Vec3s& w_prev, Scalar rn) const;
  /// Whether w is (to `touching`) a vertex of the simplex already.
  bool inSimplex(const Vec3s& w, Scalar touching) const;
  /// Adds the support just written past the simplex's last vertex and keeps the face nearest to the origin.
  /// Returns whether the descent stalled (with `must_progress`, a ray no shorter than √rn2): the simplex is
  /// then left as it was.
  bool descend(bool must_progress, Scalar rn2);
  /// Goes on with a descent that stalled on a short ray while a plane separates the pair, towards a point
  /// moved back from the origin along that plane's normal; true with the answer where it ends on a face of
  /// the difference (NoCollision, the face's distance and normal), false with everything as it was.
  template <typename Support>
  bool descendFromAfar(const MinkowskiDiff& shape, Scalar radii, Scalar touching);
  /// Settles a stalled descent of a pair a plane separates by the planes through the simplex's longest edge
  /// (a straight part of the difference): true, with that plane's answer, when one bounds the distance to
  /// the tolerance (`rn` the ray's norm); false otherwise, the lowest plane kept when the search lowered it.
  bool settleAcrossSegment(const MinkowskiDiff& shape, Scalar rn);
  /// Decides a stalled descent: a separating plane near the ray (NoCollision, the simplex its closest
  /// pair) or an overlap (Collision). `rn` is the ray's norm.
  void resolveStall(const MinkowskiDiff& shape, Scalar rn, Scalar touching);
  /// After the last step without an answer: where a plane met on the way is as far apart as the ray is
  /// long, within the tolerance, the pair is apart along that plane's direction.
  void settleOutOfSteps(const MinkowskiDiff& shape, Scalar touching);
  /// The lowest plane, which separates the shapes, as the answer: its distance and normal; the witnesses
  /// along it are found when asked for.
  void useSeparatingPlane();
  /// The distance and final status from the status the loop ended with.
  void finish(Scalar radii);

  std::size_t max_iterations;
  Scalar tolerance;
  Scalar distance_upper_bound;
  Scalar distance_lower_break;
  std::size_t iterations;
  std::size_t iterations_momentum_stop;
  Status status;
  Simplex simplex;
  SupportPlane lowest;
  bool lowest_refined = false;
  Scalar scale = 1;
  mutable Scalar size = 0;  ///< the smaller shape's size, once the floor of the relative tolerance needed it (else 0)
  bool witnesses_pending = false;  ///< the answer is the lowest plane's, whose witnesses the simplex does not hold

 public:
  /// Whether a stalled descent is decided by the support searches (the default). Off, the run stops at the
  /// stall with the previous simplex as its answer: the witness searches of EPA use that, at gaps where the
  /// simplex's rounding does not matter.
  bool resolve_stalls = true;
};

/// Projects the origin on the simplex: keeps the smallest face holding the closest point, sets its
/// barycentric weights and returns that point. A tetrahedron holding the origin stays whole and gives 0.
Vec3s projectOriginOnSimplex(Simplex& s);

/// A point of each core (w0 of shape 0, w1 of shape 1, frame of shape 0) with w1 − w0 ≈ gap·n, for a unit
/// direction n along which the cores are apart by gap (overlap by −gap) and no farther apart along any
/// other: the points of contact along n. They are the closest pair of the cores once shape 1 is moved along
/// n until the two are a clear margin apart (a millionth of `scale`, the size of the coordinates), where
/// GJK's descent is not lost in rounding, moved back: mixes of support points, their difference off gap·n
/// by GJK's rounding (placeWitnessesOnShapes settles it). On flat parts of the cores (faces, caps, straight
/// sides) this finds points that both lie in the parts the two shapes touch by.
void witnessesAlong(const MinkowskiDiff& shape, const Vec3s& n, Scalar gap, Scalar scale, SimplexVertex& out);

/// Puts witness points w0 on shape 0 and w1 on shape 1 (frame of shape 0, radii included) that lie near
/// their shapes and nearly along the unit normal n on the shapes, with w1 − w0 = d·n exactly: from the
/// nearest surface points of w0 and w1 and the support points along n, the pair nearest to both shapes,
/// searched until within `tolerance` (relative to the coordinates' size) of both.
void placeWitnessesOnShapes(const MinkowskiDiff& shape, const Vec3s& n, Scalar d, Scalar tolerance, Vec3s& w0,
                            Vec3s& w1);

/// The expanding-polytope algorithm: depth and direction of the penetration of two convex cores whose
/// difference holds the origin, from the simplex that GJK ended with.
class EPA {
 public:
  enum Status {
    DidNotRun = 0,
    Failed = 1,          ///< degenerate polytope, or no convergence; the last estimate stands
    Valid = 2,           ///< converged within the tolerance
    AccuracyReached = 3, ///< stopped because the polytope could not grow any more
    Degenerated = 4,     ///< touching: the origin lies on the boundary
    OutOfFaces = 5,
    OutOfVertices = 6,
    FallBack = 7
  };

  EPA(std::size_t max_iterations, Scalar tolerance) : max_iterations(max_iterations), tolerance(tolerance) {}
  void reset(std::size_t max_iterations_, Scalar tolerance_) {
    max_iterations = max_iterations_;
    tolerance = tolerance_;
  }

  /// Runs EPA on the cores of `shape` from GJK's final simplex and the lowest plane GJK found.
  ///
  /// The answer is a direction and its support value h, the depth: moving shape 1 by h along the normal
  /// leaves the cores touching. Every direction tried bounds the depth from above, and the polytope (once
  /// it holds the origin) bounds it from below by its nearest face; the stop asks the two to meet within
  /// the tolerance, relative to the size of the coordinates. Pairs that GJK or the start found overlapping
  /// by less than the tolerance along some direction are touching (Degenerated), with that direction.
  Status evaluate(const GJK& gjk, const MinkowskiDiff& shape);
  /// Witness points (frame of shape 0, radii included) and the unit normal from shape 0 towards shape 1:
  /// w1 − w0 = −depth·normal with depth the penetration (positive) including the radii.
  void getWitnessPointsAndNormal(const MinkowskiDiff& shape, Vec3s& w0, Vec3s& w1, Vec3s& normal) const;
  /// The same points as the nearest face mixes its supports, before they are put on the shapes.
  void getSupportWitnessesAndNormal(const MinkowskiDiff& shape, Vec3s& w0, Vec3s& w1, Vec3s& normal) const;

  Status status = DidNotRun;
  /// Penetration depth of the cores (radii not included); for touching cores (Degenerated) it may be below
  /// zero by up to the tolerance, the cores then apart by that much.
  Scalar depth = 0;
  /// Unit normal, the direction from shape 0 towards shape 1 along which the cores overlap by `depth` and
  /// separate fastest.
  Vec3s normal = Vec3s(0, 0, 1);
  std::size_t iterations = 0;

 private:
  /// The lowest support value among the directions near `start`: Newton steps on the support value, and
  /// where it has a kink, searches across the edges of the face of vertices v[3] (when `start` is that
  /// face's normal; v null otherwise), by the ellipsoid method (while the value stays above the polytope's
  /// bound `lower` by more than `tol`) and across the support set's edge (when `start` is not `certified`
  /// as the deepest direction to the tolerance). Returns `start` itself when no nearby direction is lower.
  SupportPlane refine(const MinkowskiDiff& shape, support_func_guess_t& hint, const SupportPlane& start,
                      const SimplexVertex* v, bool certified, Scalar lower, Scalar eps, Scalar tol) const;
  /// The answer along a direction: its support value as the depth, the points of contact along it as the
  /// witnesses.
  void useDirection(const MinkowskiDiff& shape, const SupportPlane& plane, Scalar scale, Scalar tol,
                    support_func_guess_t& hint);
  /// The answer of the polytope's face of vertices v[3] and plane (n, d), whose support value along n is h:
  /// the witnesses are the vertices' supports weighted as the face holds the origin's foot, moved apart
  /// along n by the difference of h and d. False, nothing set, when the foot lies outside the face or the
  /// weights do not give it back within `tol`.
  bool useFace(const SimplexVertex* v, const Vec3s& n, Scalar d, Scalar h, Scalar tol);

  std::size_t max_iterations;
  Scalar tolerance;
  SimplexVertex face_vertex[3];
  Scalar face_lambda[3] = {0, 0, 0};
};

}  // namespace details
}  // namespace ostrel
