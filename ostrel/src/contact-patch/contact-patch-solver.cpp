#include "ostrel/contact-patch/contact-patch-solver.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "ostrel/contact-patch/polygon.hpp"
#include "ostrel/narrowphase/support.hpp"

namespace ostrel {

namespace {

bool isPrimitiveShape(const CollisionGeometry& g) {
  const int t = g.getNodeType();
  return g.getObjectType() == OT_GEOM && t >= GEOM_BOX && t <= GEOM_ELLIPSOID && t != GEOM_OCTREE;
}

bool isUnbounded(const ShapeBase& s) {
  return s.getNodeType() == GEOM_PLANE || s.getNodeType() == GEOM_HALFSPACE;
}

void checkShapes(const CollisionGeometry* g1, const CollisionGeometry* g2, const char* who) {
  if (!g1 || !g2) throw std::invalid_argument(std::string(who) + ": the collision geometries must not be None.");
  if (!isPrimitiveShape(*g1) || !isPrimitiveShape(*g2))
    throw std::invalid_argument(std::string(who) + ": contact patches are computed between primitive shapes, not (" +
                                details::nodeTypeName(g1->getNodeType()) + ", " +
                                details::nodeTypeName(g2->getNodeType()) + ").");
}

/// `n` points on the circle of radius r about the z axis at height z, in the shape's frame.
void addCircle(Scalar r, Scalar z, std::size_t n, std::vector<Vec3s>& out) {
  for (std::size_t k = 0; k < n; ++k) {
    const Scalar a = 2 * M_PI * Scalar(k) / Scalar(n);
    out.emplace_back(r * std::cos(a), r * std::sin(a), z);
  }
}

/// The point of the circle of radius r at height z farthest along d (the centre when d is along z).
Vec3s circleSupport(Scalar r, Scalar z, const Vec3s& d) {
  const Scalar nxy = d.head<2>().norm();
  Vec3s p(0, 0, z);
  if (nxy > 0) p.head<2>() = d.head<2>() * (r / nxy);
  return p;
}

/// The circle of radius r at height z seen along the unit direction d: sampled when it lies flat within the
/// tolerance (its points' heights along d spread by 2·r·|d_xy|), else its one support point.
void addCircleOrSupport(Scalar r, Scalar z, const Vec3s& d, std::size_t samples, Scalar tolerance,
                        std::vector<Vec3s>& out) {
  if (2 * r * d.head<2>().norm() <= tolerance)
    addCircle(r, z, samples, out);
  else
    out.push_back(circleSupport(r, z, d));
}

/// Points of shape s (in its frame) among which its support set along the local unit direction d is
/// found: the vertices of polytopes, the exact support points of curved parts, and the sampled circles of
/// round faces that lie flat.
void candidatePoints(const ShapeBase& s, const Vec3s& d, std::size_t samples, Scalar tolerance,
                     std::vector<Vec3s>& out) {
  switch (s.getNodeType()) {
    case GEOM_BOX: {
      const Vec3s& h = static_cast<const Box&>(s).halfSide;
      for (int k = 0; k < 8; ++k)
        out.emplace_back(k & 1 ? h[0] : -h[0], k & 2 ? h[1] : -h[1], k & 4 ? h[2] : -h[2]);
      break;
    }
    case GEOM_CONVEX: {
      const ConvexBase& c = static_cast<const ConvexBase&>(s);
      if (!c.points) break;
      const std::size_t n = std::min<std::size_t>(c.num_points, c.points->size());
      out.insert(out.end(), c.points->begin(), c.points->begin() + static_cast<std::ptrdiff_t>(n));
      break;
    }
    case GEOM_TRIANGLE: {
      const TriangleP& t = static_cast<const TriangleP&>(s);
      out.push_back(t.a);
      out.push_back(t.b);
      out.push_back(t.c);
      break;
    }
    case GEOM_SPHERE:
      out.push_back(static_cast<const Sphere&>(s).radius * d);
      break;
    case GEOM_ELLIPSOID: {
      int hint = 0;
      out.push_back(details::supportEllipsoid(s, d, hint));
      break;
    }
    case GEOM_CAPSULE: {
      const Capsule& c = static_cast<const Capsule&>(s);
      out.emplace_back(c.radius * d + Vec3s(0, 0, c.halfLength));
      out.emplace_back(c.radius * d - Vec3s(0, 0, c.halfLength));
      break;
    }
    case GEOM_CYLINDER: {
      const Cylinder& c = static_cast<const Cylinder&>(s);
      for (Scalar z : {-c.halfLength, c.halfLength}) addCircleOrSupport(c.radius, z, d, samples, tolerance, out);
      break;
    }
    case GEOM_CONE: {
      const Cone& c = static_cast<const Cone&>(s);
      out.emplace_back(0, 0, c.halfLength);
      addCircleOrSupport(c.radius, -c.halfLength, d, samples, tolerance, out);
      break;
    }
    default:
      break;
  }
}

/// The support set of s (placed by tf) along the world unit direction dir, projected onto the plane of
/// `frame` as a convex polygon (counter-clockwise).
void supportSet(const ShapeBase& s, const Transform3s& tf, const Vec3s& dir, const Transform3s& frame,
                std::size_t samples, Scalar tolerance, std::vector<Vec3s>& candidates, std::vector<Vec2s>& out) {
  candidates.clear();
  const Vec3s d = tf.getRotation().transpose() * dir;
  candidatePoints(s, d, samples, tolerance, candidates);
  Scalar top = -std::numeric_limits<Scalar>::infinity();
  for (const Vec3s& p : candidates) top = std::max(top, d.dot(p));
  std::vector<Vec2s>& points = out;
  points.clear();
  // The swept sphere moves every support point by its radius along the direction: the set keeps its shape.
  const Vec3s grow = s.swept_sphere_radius * dir;
  for (const Vec3s& p : candidates) {
    if (d.dot(p) < top - tolerance) continue;
    const Vec3s w = frame.getRotation().transpose() * (tf.transform(p) + grow - frame.getTranslation());
    points.emplace_back(w[0], w[1]);
  }
  details::convexHull(points);
}

void checkContact(const Contact& contact) {
  const Vec3s& n = contact.normal;
  if (!n.allFinite() || std::abs(n.norm() - 1) > 1e-6 || !contact.pos.allFinite())
    throw std::invalid_argument(
        "computeContactPatch: the contact has no unit normal (run the collision query with enable_contact).");
}

/// An orthonormal frame whose z axis is the unit vector n, placed at `origin`.
Transform3s frameAlong(const Vec3s& n, const Vec3s& origin) {
  const Vec3s x = n.unitOrthogonal();
  Matrix3s R;
  R.col(0) = x;
  R.col(1) = n.cross(x);
  R.col(2) = n;
  return Transform3s(R, origin);
}

}  // namespace

void ContactPatchSolver::set(const ContactPatchRequest& request) {
  request.validate();
  num_samples = request.num_samples_curved_shapes;
  tolerance = request.patch_tolerance;
}

void ContactPatchSolver::computePatch(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2,
                                      const Transform3s& tf2, const Contact& contact, ContactPatch& patch) const {
  checkContact(contact);
  const Vec3s& n = contact.normal;
  patch.clear();
  patch.tf = frameAlong(n.normalized(), contact.pos);
  patch.direction = ContactPatch::DEFAULT;
  patch.penetration_depth = contact.penetration_depth;

  const bool unbounded1 = isUnbounded(s1), unbounded2 = isUnbounded(s2);
  if (unbounded1 && unbounded2) {
    patch.points().emplace_back(0, 0);  // two unbounded shapes: no patch beyond the contact point
    return;
  }
  if (!unbounded1) supportSet(s1, tf1, n, patch.tf, num_samples, tolerance, candidates_, set1_);
  if (!unbounded2) supportSet(s2, tf2, -n, patch.tf, num_samples, tolerance, candidates_, set2_);
  if (unbounded1)
    clipped_ = set2_;
  else if (unbounded2)
    clipped_ = set1_;
  else
    details::intersectConvex(set1_, set2_, clipped_, scratch_);
  if (clipped_.empty()) clipped_.emplace_back(0, 0);  // the sets miss each other: keep the contact point
  details::reducePolygon(clipped_, num_samples);
  patch.points() = clipped_;
}

namespace {

/// One patch per contact (at most the request's number) into `result`, after checking that every contact
/// names this pair.
void fillPatches(const ContactPatchSolver& solver, const CollisionGeometry* g1, const Transform3s& tf1,
                 const CollisionGeometry* g2, const Transform3s& tf2, const CollisionResult& collision_result,
                 const ContactPatchRequest& request, ContactPatchResult& result) {
  const std::size_t count = std::min(collision_result.numContacts(), request.max_num_patch);
  for (std::size_t i = 0; i < count; ++i) {
    const Contact& c = collision_result.getContact(i);
    if ((c.o1.get() && c.o1.get() != g1) || (c.o2.get() && c.o2.get() != g2))
      throw std::invalid_argument("computeContactPatch: the collision result holds a contact of another pair.");
    checkContact(c);
  }
  result.set(request);
  for (std::size_t i = 0; i < count; ++i)
    solver.computePatch(static_cast<const ShapeBase&>(*g1), tf1, static_cast<const ShapeBase&>(*g2), tf2,
                        collision_result.getContact(i), result.getUnusedContactPatch().get());
}

}  // namespace

void computeContactPatch(const CollisionGeometry* g1, const Transform3s& tf1, const CollisionGeometry* g2,
                         const Transform3s& tf2, const CollisionResult& collision_result,
                         const ContactPatchRequest& request, ContactPatchResult& result) {
  checkShapes(g1, g2, "computeContactPatch");
  fillPatches(ContactPatchSolver(request), g1, tf1, g2, tf2, collision_result, request, result);
}

void computeContactPatch(const CollisionObject* o1, const CollisionObject* o2,
                         const CollisionResult& collision_result, const ContactPatchRequest& request,
                         ContactPatchResult& result) {
  if (!o1 || !o2) throw std::invalid_argument("computeContactPatch: the collision objects must not be None.");
  computeContactPatch(o1->collisionGeometry().get(), o1->getTransform(), o2->collisionGeometry().get(),
                      o2->getTransform(), collision_result, request, result);
}

ComputeContactPatch::ComputeContactPatch(const CollisionGeometry* o1_, const CollisionGeometry* o2_)
    : o1(o1_), o2(o2_) {
  checkShapes(o1_, o2_, "ComputeContactPatch");
}

void ComputeContactPatch::operator()(const Transform3s& tf1, const Transform3s& tf2,
                                     const CollisionResult& collision_result, const ContactPatchRequest& request,
                                     ContactPatchResult& result) const {
  run(tf1, tf2, collision_result, request, result);
}

void ComputeContactPatch::run(const Transform3s& tf1, const Transform3s& tf2, const CollisionResult& collision_result,
                              const ContactPatchRequest& request, ContactPatchResult& result) const {
  checkShapes(o1, o2, "ComputeContactPatch");
  csolver.set(request);
  fillPatches(csolver, o1, tf1, o2, tf2, collision_result, request, result);
}

}  // namespace ostrel
