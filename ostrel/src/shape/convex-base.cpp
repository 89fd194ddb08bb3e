/*
 * Holds a convex polytope as shared lists of vertices, face planes and neighbour records, and
 * finds its farthest vertex along a direction. A support query starts from the caller's hint or
 * the best stored warm start and climbs along the neighbour graph, or scans the vertices when it
 * cannot climb. Warm starts are derived from the vertices, so they have to be rebuilt after the
 * vertices change. Copies own their lists, and the checks test counts, finiteness and planes
 * against the stored vertices.
 */
#include "ostrel/shape/convex-base.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace ostrel {

ConvexBase::ConvexBase() : num_points(0), num_normals_and_offsets(0), center(Vec3s::Zero()) {}

namespace {
template <typename T>
std::shared_ptr<std::vector<T>> deepCopy(const std::shared_ptr<std::vector<T>>& list) {
  return list ? std::make_shared<std::vector<T>>(*list) : nullptr;
}
}  // namespace

// Leaves the copying to the assignment operator, so that the neighbour pointers are moved in one
// place only.
ConvexBase::ConvexBase(const ConvexBase& other) : ShapeBase(other) { *this = other; }

ConvexBase& ConvexBase::operator=(const ConvexBase& other) {
  // Needed for correctness, not just speed: on self-assignment the source's flat store would
  // already be replaced when the old pointers are measured against it below.
  if (this == &other) return *this;
  ShapeBase::operator=(other);
  points = deepCopy(other.points);
  num_points = other.num_points;
  normals = deepCopy(other.normals);
  offsets = deepCopy(other.offsets);
  num_normals_and_offsets = other.num_normals_and_offsets;
  center = other.center;
  support_warm_starts = other.support_warm_starts;
  neighbor_indices = deepCopy(other.neighbor_indices);
  neighbors = deepCopy(other.neighbors);
  graph_bounds_hull = other.graph_bounds_hull;
  // The records point into the source's flat store: move each pointer to the same place in the copy's.
  if (neighbors) {
    for (Neighbors& record : *neighbors) {
      if (record.indices == nullptr) continue;
      // The offset within the store is kept: a record starting at entry 12 of the source's store
      // starts at entry 12 of the copy's.
      record.indices = neighbor_indices->data() + (record.indices - other.neighbor_indices->data());
    }
  }
  return *this;
}

ConvexBase* ConvexBase::convexHull(const Vec3s*, unsigned int, bool, const char*) {
  throw std::logic_error(
      "ConvexBase::convexHull: this build of the collision library has no convex-hull support (WITH_QHULL is "
      "False).");
}

// Takes over the list without copying it, and the count may be smaller than its length. Warm
// starts are not built here; deriveFromVertices does that.
void ConvexBase::initialize(std::shared_ptr<std::vector<Vec3s>> points_, unsigned int num_points_) {
  if (num_points_ > 0 && (!points_ || num_points_ > points_->size()))
    throw std::invalid_argument("ConvexBase: the number of points exceeds the length of the point list.");
  points = std::move(points_);
  num_points = num_points_;
  computeCenter();
}

// The mean of the vertices, not the centroid of the volume; it stays at the origin when there are
// none.
void ConvexBase::computeCenter() {
  center.setZero();
  for (unsigned int i = 0; i < num_points; ++i) center += (*points)[i];
  if (num_points > 0) center /= Scalar(num_points);
}

void ConvexBase::deriveFromVertices() {
  if (num_points > 0 && (!points || num_points > points->size())) throwBadVertices();
  computeCenter();
  buildSupportWarmStart();
}

void ConvexBase::checkValues() const {
  if (num_points > 0 && (!points || num_points > points->size())) throwBadVertices();
  for (unsigned int i = 0; i < num_points; ++i)
    if (!(*points)[i].allFinite())
      details::throwNotFinite("Convex", ("point " + std::to_string(i)).c_str(), (*points)[i]);
}

// Expects the point list to hold num_points entries, which checkValues tests.
void ConvexBase::checkFacePlanes() const {
  if (num_normals_and_offsets == 0) return;
  if (!normals || !offsets || normals->size() < num_normals_and_offsets || offsets->size() < num_normals_and_offsets)
    throw std::invalid_argument("ConvexBase: fewer face planes stored than counted.");
  if (num_points == 0) throw std::invalid_argument("ConvexBase: face planes without vertices.");
  const std::vector<Vec3s>& P = *points;
  Scalar scale = 0;
  for (unsigned int i = 0; i < num_points; ++i) scale = std::max(scale, P[i].cwiseAbs().maxCoeff());
  // The planes of a hull pass through its vertices up to the rounding of the hull's arithmetic.
  const Scalar tolerance = 1e-9 * scale;
  for (unsigned int f = 0; f < num_normals_and_offsets; ++f) {
    const Vec3s& n = (*normals)[f];
    const Scalar offset = (*offsets)[f];
    Scalar highest = -std::numeric_limits<Scalar>::infinity();
    // The highest vertex along n must lie at the offset, so no vertex is beyond the plane and at
    // least one touches it. For a cube from -1 to 1 and n = (1, 0, 0), offset 1 passes and 0.5 is
    // refused.
    for (unsigned int i = 0; i < num_points; ++i) highest = std::max(highest, n.dot(P[i]));
    // Written so that NaN fails.
    if (!(std::abs(n.norm() - 1) <= 1e-9) || !(std::abs(highest - offset) <= tolerance))
      throw std::invalid_argument("ConvexBase: face plane " + std::to_string(f) +
                                  " is not a plane of the vertices' hull with a unit normal.");
  }
}

void ConvexBase::computeLocalAABB() {
  AABB box;
  // Stops at the shorter of the count and the list instead of throwing.
  for (unsigned int i = 0; i < num_points && points && i < points->size(); ++i) box += (*points)[i];
  setInflatedLocalAABB(box);
}

void ConvexBase::throwBadVertices() const {
  if (!points || num_points == 0) throw std::logic_error("ConvexBase::support: the polytope has no vertices.");
  throw std::logic_error("ConvexBase::support: the number of points exceeds the length of the point list.");
}

// The start needs neighbours, which support() makes sure of: from an isolated vertex the loop
// would end at once.
Vec3s ConvexBase::climb(const Vec3s& dir, int start, int& index) const {
  const std::vector<Vec3s>& P = *points;
  const std::vector<Neighbors>& N = *neighbors;
  index = start;
  Scalar best = dir.dot(P[start]);
  // A vertex that is not the maximum of a linear function over a polytope always has an edge that raises
  // it, so the climb ends at the support vertex.
  bool moved = true;
  while (moved) {
    moved = false;
    // Bound before index changes, so the round compares all neighbours of one vertex and moves to
    // the best of them.
    const Neighbors& record = N[index];
    for (int k = 0; k < record.count; ++k) {
      const int j = int(record.indices[k]);
      const Scalar v = dir.dot(P[j]);
      // Strictly greater, so each move raises the value, no vertex is visited twice, and ties on a
      // flat face cannot make the climb circle.
      if (v > best) {
        best = v, index = j, moved = true;
      }
    }
  }
  return P[index];
}

Vec3s ConvexBase::support(const Vec3s& dir, int hint, int& index) const {
  checkVertices();
  if (!supportClimbs()) return supportBruteForce(dir, index);
  if (hint < 0 || unsigned(hint) >= num_points) {
    if (support_warm_starts.indices.empty()) return supportBruteForce(dir, index);
    // Without a usable hint, the stored vertex farthest along dir becomes the start, which
    // shortens the climb.
    hint = support_warm_starts.indices[0];
    Scalar best = dir.dot(support_warm_starts.points[0]);
    for (std::size_t k = 1; k < support_warm_starts.points.size(); ++k) {
      const Scalar v = dir.dot(support_warm_starts.points[k]);
      if (v > best) best = v, hint = support_warm_starts.indices[k];
    }
  }
  // Warm starts come from archives too: a stale index falls back to the scan.
  if (hint < 0 || unsigned(hint) >= num_points || (*neighbors)[hint].count == 0) return supportBruteForce(dir, index);
  return climb(dir, hint, index);
}

// Stores the extreme vertex for 14 directions, six axes and eight diagonals, in two parallel
// lists. They may repeat a vertex, as they must for a tetrahedron. With no vertices both stay
// empty, and support() then scans.
void ConvexBase::buildSupportWarmStart() {
  support_warm_starts.points.clear();
  support_warm_starts.indices.clear();
  if (!points || num_points == 0) return;
  static const Scalar s = Scalar(1) / std::sqrt(Scalar(3));
  static const Vec3s directions[num_support_warm_starts] = {
      Vec3s(1, 0, 0),   Vec3s(-1, 0, 0),  Vec3s(0, 1, 0),   Vec3s(0, -1, 0),  Vec3s(0, 0, 1),
      Vec3s(0, 0, -1),  Vec3s(s, s, s),   Vec3s(s, s, -s),  Vec3s(s, -s, s),  Vec3s(s, -s, -s),
      Vec3s(-s, s, s),  Vec3s(-s, s, -s), Vec3s(-s, -s, s), Vec3s(-s, -s, -s)};
  for (const Vec3s& dir : directions) {
    int index;
    support_warm_starts.points.push_back(supportBruteForce(dir, index));
    support_warm_starts.indices.push_back(index);
  }
}

bool ConvexBase::sameConvexBase(const ConvexBase& other) const {
  if (!sameShapeBase(other) || num_points != other.num_points ||
      num_normals_and_offsets != other.num_normals_and_offsets)
    return false;
  // A count of zero accepts a null list; otherwise the list must be long enough for the loops
  // below to index.
  auto fits = [](const auto& list, unsigned int n) { return n == 0 || (list && n <= list->size()); };
  if (!fits(points, num_points) || !fits(other.points, num_points) || !fits(normals, num_normals_and_offsets) ||
      !fits(other.normals, num_normals_and_offsets) || !fits(offsets, num_normals_and_offsets) ||
      !fits(other.offsets, num_normals_and_offsets))
    return false;
  // Compared in stored order, so the same polytope with its vertices permuted is not equal.
  for (unsigned int i = 0; i < num_points; ++i)
    if ((*points)[i] != (*other.points)[i]) return false;
  for (unsigned int i = 0; i < num_normals_and_offsets; ++i)
    if ((*normals)[i] != (*other.normals)[i] || (*offsets)[i] != (*other.offsets)[i]) return false;
  return true;
}

bool ConvexBase::isEqual(const CollisionGeometry& other) const {
  const ConvexBase* o = dynamic_cast<const ConvexBase*>(&other);
  // The exact types must match, so two different classes derived from ConvexBase are unequal even
  // with the same data.
  return o && typeid(*this) == typeid(*o) && sameConvexBase(*o);
}

}  // namespace ostrel
