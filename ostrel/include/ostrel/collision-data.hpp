#pragma once
// The records of collision and distance queries: what a caller asks for (requests) and what the narrow
// phase answers (results and their contacts).
//
// Conventions of every result: points are in the world frame; the normal is a unit vector from o1
// towards o2, with p2 - p1 = d * n for the two points p1, p2 and the signed distance d; the penetration
// depth of overlapping objects is positive.

#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ostrel/geometry-ref.hpp"
#include "ostrel/math/types.hpp"
#include "ostrel/query-settings.hpp"

namespace ostrel {

/// Pair of support-function hints (vertex indices where the last support search ended on each shape).
using SupportFuncGuess = Eigen::Matrix<int, 2, 1>;
/// Two points, the first on o1, the second on o2.
using PointPair = std::array<Vec3s, 2>;

/// Time a query took, in microseconds: elapsed wall-clock, user CPU and system CPU time.
struct CPUTimes {
  double wall = 0;
  double user = 0;
  double system = 0;

  void clear() { wall = user = system = 0; }
  bool operator==(const CPUTimes& other) const {
    return wall == other.wall && user == other.user && system == other.system;
  }
};

struct QueryResult;
struct CollisionResult;

/// Settings of the GJK and EPA solvers that every query kind shares.
struct QueryRequest {
  GJKInitialGuess gjk_initial_guess = GJKInitialGuess::DefaultGuess;  ///< where GJK starts
  bool enable_cached_gjk_guess = false;  ///< old switch for CachedGuess; either one turns the cache on
  Vec3s cached_gjk_guess = Vec3s::UnitX();  ///< start direction when the cached guess is used
  SupportFuncGuess cached_support_func_guess = SupportFuncGuess::Zero();  ///< start hints of the support search
  std::size_t gjk_max_iterations = 128;
  double gjk_tolerance = 1e-10;  ///< tight enough for normals within 1e-4 rad on curved shapes
  GJKVariant gjk_variant = GJKVariant::DefaultGJK;
  GJKConvergenceCriterion gjk_convergence_criterion = GJKConvergenceCriterion::Default;
  GJKConvergenceCriterionType gjk_convergence_criterion_type = GJKConvergenceCriterionType::Relative;
  std::size_t epa_max_iterations = 128;
  double epa_tolerance = 1e-10;  ///< with 128 iterations, penetration normals of curved shapes within 1e-4 rad
  bool enable_timings = false;  ///< measure the query into the result's timings
  /// Below this distance two shapes count as touching (GJK's distance is only known to its tolerance).
  double collision_distance_threshold = 1.4901161193847656e-08;

  /// Whether the cached guess starts GJK (the old switch or the initial-guess setting).
  bool useCachedGuess() const {
    return enable_cached_gjk_guess || gjk_initial_guess == GJKInitialGuess::CachedGuess;
  }
  /// Takes the guesses that a query cached in `result` as the start of the next query. They are used
  /// when `useCachedGuess()` holds; they are copied in every case.
  inline void updateGuess(const QueryResult& result);

  bool operator==(const QueryRequest& other) const {
    return gjk_initial_guess == other.gjk_initial_guess && enable_cached_gjk_guess == other.enable_cached_gjk_guess &&
           cached_gjk_guess == other.cached_gjk_guess &&
           cached_support_func_guess == other.cached_support_func_guess &&
           gjk_max_iterations == other.gjk_max_iterations && gjk_tolerance == other.gjk_tolerance &&
           gjk_variant == other.gjk_variant && gjk_convergence_criterion == other.gjk_convergence_criterion &&
           gjk_convergence_criterion_type == other.gjk_convergence_criterion_type &&
           epa_max_iterations == other.epa_max_iterations && epa_tolerance == other.epa_tolerance &&
           enable_timings == other.enable_timings &&
           collision_distance_threshold == other.collision_distance_threshold;
  }
  bool operator!=(const QueryRequest& other) const { return !(*this == other); }
};

/// What every query result holds: the guesses the solver leaves for a later query, and the time taken.
struct QueryResult {
  Vec3s cached_gjk_guess = Vec3s::UnitX();
  SupportFuncGuess cached_support_func_guess = SupportFuncGuess::Zero();
  CPUTimes timings;

  /// Equal cached guesses (timings differ from run to run and are not compared).
  bool operator==(const QueryResult& other) const {
    return cached_gjk_guess == other.cached_gjk_guess && cached_support_func_guess == other.cached_support_func_guess;
  }
  bool operator!=(const QueryResult& other) const { return !(*this == other); }
};

inline void QueryRequest::updateGuess(const QueryResult& result) {
  cached_gjk_guess = result.cached_gjk_guess;
  cached_support_func_guess = result.cached_support_func_guess;
}

/// Settings of a collision query.
struct CollisionRequest : QueryRequest {
  /// Most contacts stored in the result; the query stops looking once it has them.
  std::size_t num_max_contacts = 1;
  /// Fill contact points, normals and depths (else only whether the objects collide).
  bool enable_contact = true;
  /// Old switch: a lower bound on the distance is always computed.
  bool enable_distance_lower_bound = false;
  /// Objects closer than this count as colliding (a negative margin asks for that much penetration).
  double security_margin = 0;
  /// Separated objects farther apart than this are not examined further: the query stops early and the
  /// distance lower bound is only a bound.
  double break_distance = 1e-3;
  /// Objects farther apart than this need no exact distance.
  double distance_upper_bound = std::numeric_limits<double>::max();

  CollisionRequest() = default;
  /// `flag` or-combines CONTACT (fill contacts) and DISTANCE_LOWER_BOUND; at most `num_max_contacts`.
  CollisionRequest(CollisionRequestFlag flag, std::size_t num_max_contacts)
      : num_max_contacts(num_max_contacts),
        enable_contact((flag & CONTACT) != 0),
        enable_distance_lower_bound((flag & DISTANCE_LOWER_BOUND) != 0) {}

  /// Whether `result` holds as many contacts as asked for.
  inline bool isSatisfied(const CollisionResult& result) const;

  bool operator==(const CollisionRequest& other) const {
    return QueryRequest::operator==(other) && num_max_contacts == other.num_max_contacts &&
           enable_contact == other.enable_contact &&
           enable_distance_lower_bound == other.enable_distance_lower_bound &&
           security_margin == other.security_margin && break_distance == other.break_distance &&
           distance_upper_bound == other.distance_upper_bound;
  }
  bool operator!=(const CollisionRequest& other) const { return !(*this == other); }
};

/// One contact between two geometries. `b1`, `b2` name the primitive of each geometry in contact
/// (a triangle of a BVH model, a cell of a height field), or NONE for a whole shape.
struct Contact {
  static constexpr int NONE = -1;

  GeometryRef o1;  ///< first geometry; not owned
  GeometryRef o2;  ///< second geometry; not owned
  int b1 = NONE;
  int b2 = NONE;
  Vec3s normal = Vec3s::Zero();  ///< unit, from o1 towards o2, world frame
  PointPair nearest_points{{Vec3s::Zero(), Vec3s::Zero()}};  ///< on o1, on o2; world frame
  Vec3s pos = Vec3s::Zero();     ///< contact position, world frame (midway between the nearest points)
  double penetration_depth = 0;  ///< positive when the geometries overlap

  Contact() = default;
  Contact(const CollisionGeometry* o1, const CollisionGeometry* o2, int b1, int b2)
      : o1(o1), o2(o2), b1(b1), b2(b2) {}
  /// The nearest points are set half a depth on each side of `pos` along `normal`.
  Contact(const CollisionGeometry* o1, const CollisionGeometry* o2, int b1, int b2, const Vec3s& pos,
          const Vec3s& normal, double depth)
      : o1(o1), o2(o2), b1(b1), b2(b2), normal(normal), pos(pos), penetration_depth(depth) {
    nearest_points[0] = pos + 0.5 * depth * normal;
    nearest_points[1] = pos - 0.5 * depth * normal;
  }

  const Vec3s& getNearestPoint1() const { return nearest_points[0]; }
  const Vec3s& getNearestPoint2() const { return nearest_points[1]; }

  /// Same geometries (by address), same primitives and same values.
  bool operator==(const Contact& other) const {
    return o1.get() == other.o1.get() && o2.get() == other.o2.get() && b1 == other.b1 && b2 == other.b2 &&
           normal == other.normal && nearest_points == other.nearest_points && pos == other.pos &&
           penetration_depth == other.penetration_depth;
  }
  bool operator!=(const Contact& other) const { return !(*this == other); }
};

namespace internal {
/// Null unless the Python bindings set it: called with a result's list of contacts before the list is
/// emptied, reallocated, replaced or freed, so that the views of its elements let go of it first. Never
/// throws.
extern void (*beforeContactsMove)(std::vector<Contact>& contacts) noexcept;
inline void contactsWillMove(std::vector<Contact>& contacts) {
  if (beforeContactsMove && !contacts.empty()) beforeContactsMove(contacts);
}
}  // namespace internal

/// Answer of a collision query: the contacts found and a lower bound on the distance of the objects.
/// When they are separated, `nearest_points` and `normal` are those of the closest pair found; when
/// they collide, those of the first contact.
struct CollisionResult : QueryResult {
  std::vector<Contact> contacts;
  double distance_lower_bound = std::numeric_limits<double>::max();
  Vec3s normal = Vec3s::Zero();
  PointPair nearest_points{{Vec3s::Zero(), Vec3s::Zero()}};

  // The copies, moves and the destructor let the views of the contacts that they replace, take away or free
  // go first (a swap moves through a temporary; a vector of results copies them when it grows).
  CollisionResult() = default;
  CollisionResult(const CollisionResult&) = default;
  CollisionResult(CollisionResult&& other) { *this = std::move(other); }
  ~CollisionResult() { internal::contactsWillMove(contacts); }
  CollisionResult& operator=(const CollisionResult& other) {
    if (this != &other) {
      internal::contactsWillMove(contacts);
      QueryResult::operator=(other);
      contacts = other.contacts;
      assignBounds(other);
    }
    return *this;
  }
  CollisionResult& operator=(CollisionResult&& other) {
    if (this != &other) {
      internal::contactsWillMove(contacts);
      internal::contactsWillMove(other.contacts);
      QueryResult::operator=(std::move(other));
      contacts = std::move(other.contacts);
      assignBounds(other);
    }
    return *this;
  }

  bool isCollision() const { return !contacts.empty(); }
  std::size_t numContacts() const { return contacts.size(); }
  void addContact(const Contact& contact) {
    if (contacts.size() == contacts.capacity()) internal::contactsWillMove(contacts);
    contacts.push_back(contact);
  }

  /// Contact `i`; std::out_of_range beyond the last one.
  const Contact& getContact(std::size_t i) const {
    if (i >= contacts.size())
      throw std::out_of_range("contact index " + std::to_string(i) + " is out of range: the result holds " +
                              std::to_string(contacts.size()) + " contact(s)");
    return contacts[i];
  }
  const std::vector<Contact>& getContacts() const { return contacts; }
  void getContacts(std::vector<Contact>& out) const {
    if (&out == &contacts) return;
    internal::contactsWillMove(out);
    out = contacts;
  }

  /// Lowers the distance bound to `d` when `d` is smaller.
  void updateDistanceLowerBound(double d) {
    if (d < distance_lower_bound) distance_lower_bound = d;
  }

  /// Back to a new result: no contacts, no distance bound, zero points and normal, zero timings.
  /// The cached guesses are kept for the next query.
  void clear() {
    internal::contactsWillMove(contacts);
    contacts.clear();
    distance_lower_bound = std::numeric_limits<double>::max();
    normal.setZero();
    nearest_points[0].setZero();
    nearest_points[1].setZero();
    timings.clear();
  }

  bool operator==(const CollisionResult& other) const {
    return QueryResult::operator==(other) && contacts == other.contacts &&
           distance_lower_bound == other.distance_lower_bound && normal == other.normal &&
           nearest_points == other.nearest_points;
  }
  bool operator!=(const CollisionResult& other) const { return !(*this == other); }

 private:
  void assignBounds(const CollisionResult& other) {
    distance_lower_bound = other.distance_lower_bound;
    normal = other.normal;
    nearest_points = other.nearest_points;
  }
};

inline bool CollisionRequest::isSatisfied(const CollisionResult& result) const {
  return result.isCollision() && result.numContacts() >= num_max_contacts;
}

/// Settings of a distance query.
struct DistanceRequest : QueryRequest {
  bool enable_nearest_points = true;   ///< old switch: nearest points are always computed
  bool enable_signed_distance = true;  ///< a negative distance (the penetration) for overlapping objects
  double rel_err = 0;  ///< BVH traversal may stop once the distance is known to this relative error
  double abs_err = 0;  ///< ... or to this absolute error

  DistanceRequest() = default;
  explicit DistanceRequest(bool enable_nearest_points, double rel_err = 0, double abs_err = 0)
      : enable_nearest_points(enable_nearest_points), rel_err(rel_err), abs_err(abs_err) {}

  bool operator==(const DistanceRequest& other) const {
    return QueryRequest::operator==(other) && enable_nearest_points == other.enable_nearest_points &&
           enable_signed_distance == other.enable_signed_distance && rel_err == other.rel_err &&
           abs_err == other.abs_err;
  }
  bool operator!=(const DistanceRequest& other) const { return !(*this == other); }
};

/// Answer of a distance query: the (signed) distance, the two points achieving it and the normal from
/// o1 towards o2 (nearest_points[1] - nearest_points[0] = min_distance * normal).
struct DistanceResult : QueryResult {
  static constexpr int NONE = -1;

  double min_distance = std::numeric_limits<double>::max();
  Vec3s normal = Vec3s::Zero();
  PointPair nearest_points{{Vec3s::Zero(), Vec3s::Zero()}};  ///< on o1, on o2; world frame
  GeometryRef o1;  ///< first geometry; not owned
  GeometryRef o2;  ///< second geometry; not owned
  int b1 = NONE;
  int b2 = NONE;

  DistanceResult() = default;
  explicit DistanceResult(double min_distance) : min_distance(min_distance) {}

  const Vec3s& getNearestPoint1() const { return nearest_points[0]; }
  const Vec3s& getNearestPoint2() const { return nearest_points[1]; }

  /// Keeps the pair (distance, geometries, primitives) when `distance` is below the stored one.
  void update(double distance, const CollisionGeometry* g1, const CollisionGeometry* g2, int p1, int p2) {
    if (distance < min_distance) {
      min_distance = distance;
      o1 = g1;
      o2 = g2;
      b1 = p1;
      b2 = p2;
    }
  }
  /// Keeps the other result's pair when it is closer (points and normal included).
  void update(const DistanceResult& other) {
    if (other.min_distance < min_distance) {
      min_distance = other.min_distance;
      normal = other.normal;
      nearest_points = other.nearest_points;
      o1 = other.o1;
      o2 = other.o2;
      b1 = other.b1;
      b2 = other.b2;
    }
  }

  /// Back to a new result; the cached guesses are kept for the next query.
  void clear() {
    min_distance = std::numeric_limits<double>::max();
    normal.setZero();
    nearest_points[0].setZero();
    nearest_points[1].setZero();
    o1 = nullptr;
    o2 = nullptr;
    b1 = b2 = NONE;
    timings.clear();
  }

  bool operator==(const DistanceResult& other) const {
    return QueryResult::operator==(other) && min_distance == other.min_distance && normal == other.normal &&
           nearest_points == other.nearest_points && o1.get() == other.o1.get() && o2.get() == other.o2.get() &&
           b1 == other.b1 && b2 == other.b2;
  }
  bool operator!=(const DistanceResult& other) const { return !(*this == other); }
};

}  // namespace ostrel
