#include "ostrel/narrowphase/dispatch.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>

namespace ostrel {
namespace details {

namespace {

bool isTree(const CollisionGeometry& g) {
  return g.getObjectType() == OT_BVH || g.getObjectType() == OT_HFIELD || g.getObjectType() == OT_OCTREE;
}

/// Measures a query into a CPUTimes record when asked (wall clock, then the process's user and system
/// time, in microseconds).
class Stopwatch {
 public:
  Stopwatch(bool on, CPUTimes& out) : on_(on), out_(out) {
    if (!on_) return;
    wall_ = std::chrono::steady_clock::now();
    getrusage(RUSAGE_SELF, &usage_);
  }
  ~Stopwatch() {
    if (!on_) return;
    rusage end;
    getrusage(RUSAGE_SELF, &end);
    out_.wall = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - wall_).count();
    out_.user = microseconds(end.ru_utime) - microseconds(usage_.ru_utime);
    out_.system = microseconds(end.ru_stime) - microseconds(usage_.ru_stime);
  }

 private:
  static double microseconds(const timeval& t) { return t.tv_sec * 1e6 + t.tv_usec; }
  bool on_;
  CPUTimes& out_;
  std::chrono::steady_clock::time_point wall_;
  rusage usage_;
};

}  // namespace

PairDispatch PairDispatch::select(const CollisionGeometry* g1, const CollisionGeometry* g2) {
  if (!g1 || !g2) throw std::invalid_argument("The collision geometries must not be None (null pointers).");
  PairDispatch d;
  if (g1->getObjectType() == OT_GEOM && g2->getObjectType() == OT_GEOM) {
    d.shape_pair = shapePairFunction(g1->getNodeType(), g2->getNodeType());
    if (d.shape_pair) return d;
  } else if (supportsPair(*g1, *g2)) {
    d.swap = !isTree(*g1) && isTree(*g2);
    return d;
  }
  throw std::invalid_argument(std::string("No collision or distance routine for the pair (") +
                              nodeTypeName(g1->getNodeType()) + ", " + nodeTypeName(g2->getNodeType()) + ").");
}

void checkRequest(const QueryRequest& r) {
  if (!isValidEnumValue(r.gjk_variant) || !isValidEnumValue(r.gjk_initial_guess) ||
      !isValidEnumValue(r.gjk_convergence_criterion) || !isValidEnumValue(r.gjk_convergence_criterion_type))
    throw std::invalid_argument("The query request holds an unknown GJK setting (variant, initial guess or "
                                "convergence criterion out of range).");
  if (r.gjk_max_iterations == 0) throw std::invalid_argument("gjk_max_iterations must be positive.");
  if (!(r.gjk_tolerance > 0) || !(r.epa_tolerance > 0))
    throw std::invalid_argument("gjk_tolerance and epa_tolerance must be positive.");
}

std::size_t collidePair(const PairDispatch& dispatch, const CollisionGeometry* g1, const Transform3s& tf1,
                        const CollisionGeometry* g2, const Transform3s& tf2, GJKSolver& solver,
                        const CollisionRequest& request, CollisionResult& result) {
  if (!g1 || !g2) throw std::invalid_argument("collide: the collision geometries must not be None.");
  checkRequest(request);
  if (request.num_max_contacts == 0) throw std::invalid_argument("collide: num_max_contacts must be positive.");
  Stopwatch stopwatch(request.enable_timings, result.timings);
  solver.set(request);
  solver.witnesses_on_shapes = request.enable_contact;
  const Scalar margin = request.security_margin;
  // GJK may stop as soon as the shapes are known to be farther apart than the margin: the verdict is known,
  // and the plane that tells it bounds the distance from below. Not sooner, whatever the request's
  // distance_upper_bound: a stop below the margin would take the bound for the distance, and call a pair
  // within the margin that is not, with a depth that is not its own. Not below zero either: a stop there
  // reports a bound of at least zero, which is no bound of an overlap.
  solver.distance_upper_bound = std::max(margin, Scalar(0));
  if (request.isSatisfied(result)) return result.numContacts();
  const std::size_t room = request.num_max_contacts - std::min(request.num_max_contacts, result.numContacts());
  // Without contacts the answer is GJK's verdict: the depth is searched for only when a negative margin
  // makes it part of the verdict. An overlap then lowers the distance bound to GJK's non-positive distance.
  const bool depth = request.enable_contact || margin < 0;

  auto store = [&](const LeafContact& c) {
    Contact contact(g1, g2, c.b1, c.b2);
    if (request.enable_contact) {
      contact.normal = c.witness.normal;
      contact.nearest_points[0] = c.witness.p1;
      contact.nearest_points[1] = c.witness.p2;
      contact.pos = (c.witness.p1 + c.witness.p2) / 2;
      contact.penetration_depth = -c.witness.distance;
    }
    if (result.numContacts() == 0) {
      result.nearest_points[0] = c.witness.p1;
      result.nearest_points[1] = c.witness.p2;
      result.normal = c.witness.normal;
    }
    result.addContact(contact);
  };

  if (dispatch.shape_pair) {
    const ShapeBase& s1 = static_cast<const ShapeBase&>(*g1);
    const ShapeBase& s2 = static_cast<const ShapeBase&>(*g2);
    LeafContact c;
    if (dispatch.shape_pair == &boxBox && s1.swept_sphere_radius <= 0 && s2.swept_sphere_radius <= 0) {
      // Boxes: the separating axes answer; boxes proved apart by more than the margin need no exact
      // distance (the axis gap bounds it), those within the margin get it from GJK.
      const Scalar gap = boxBoxSeparation(s1, tf1, s2, tf2, c.witness);
      if (gap > margin) {
        result.updateDistanceLowerBound(gap);
        return result.numContacts();
      }
      if (gap > 0) boxBoxApart(s1, tf1, s2, tf2, solver, gap, c.witness);
    } else {
      dispatch.shape_pair(s1, tf1, s2, tf2, solver, depth, c.witness);
    }
    Scalar bound = c.witness.distance;
    // Without the depth, GJK's overlap is only known to be non-positive; the lowest support plane it met
    // bounds the signed distance from below.
    if (!depth && bound <= 0 && dispatch.shape_pair == &gjkPair)
      bound = std::min(bound, -solver.gjk.getLowestPlane().h - solver.minkowski_difference.radiiLeftOut());
    result.updateDistanceLowerBound(bound);
    if (c.witness.distance <= margin) {
      store(c);
    } else if (result.numContacts() == 0) {
      result.nearest_points[0] = c.witness.p1;
      result.nearest_points[1] = c.witness.p2;
      result.normal = c.witness.normal;
    }
  } else {
    std::vector<LeafContact> found;
    Scalar lower_bound;
    const CollisionGeometry* a = dispatch.swap ? g2 : g1;
    const CollisionGeometry* b = dispatch.swap ? g1 : g2;
    collideGeometries(*a, dispatch.swap ? tf2 : tf1, *b, dispatch.swap ? tf1 : tf2, solver, margin, room, depth,
                      dispatch.swap, found, lower_bound);
    result.updateDistanceLowerBound(lower_bound);
    for (LeafContact& c : found) {
      if (dispatch.swap) {
        flip(c.witness);
        std::swap(c.b1, c.b2);
      }
      if (result.numContacts() >= request.num_max_contacts) break;
      store(c);
    }
  }
  result.cached_gjk_guess = solver.cached_guess;
  result.cached_support_func_guess = solver.support_func_cached_guess;
  return result.numContacts();
}

Scalar distancePair(const PairDispatch& dispatch, const CollisionGeometry* g1, const Transform3s& tf1,
                    const CollisionGeometry* g2, const Transform3s& tf2, GJKSolver& solver,
                    const DistanceRequest& request, DistanceResult& result) {
  if (!g1 || !g2) throw std::invalid_argument("distance: the collision geometries must not be None.");
  checkRequest(request);
  Stopwatch stopwatch(request.enable_timings, result.timings);
  solver.set(request);
  solver.witnesses_on_shapes = true;
  LeafContact c;
  if (dispatch.shape_pair) {
    dispatch.shape_pair(static_cast<const ShapeBase&>(*g1), tf1, static_cast<const ShapeBase&>(*g2), tf2, solver,
                        request.enable_signed_distance, c.witness);
  } else if (dispatch.swap) {
    c = distanceGeometries(*g2, tf2, *g1, tf1, solver, request.enable_signed_distance, true, request.rel_err,
                           request.abs_err);
    flip(c.witness);
    std::swap(c.b1, c.b2);
  } else {
    c = distanceGeometries(*g1, tf1, *g2, tf2, solver, request.enable_signed_distance, false, request.rel_err,
                           request.abs_err);
  }
  Scalar d = c.witness.distance;
  if (!request.enable_signed_distance && d < 0) d = 0;
  result.min_distance = d;
  result.normal = c.witness.normal;
  result.nearest_points[0] = c.witness.p1;
  result.nearest_points[1] = c.witness.p2;
  result.o1 = g1;
  result.o2 = g2;
  result.b1 = c.b1;
  result.b2 = c.b2;
  result.cached_gjk_guess = solver.cached_guess;
  result.cached_support_func_guess = solver.support_func_cached_guess;
  return d;
}

}  // namespace details
}  // namespace ostrel
