#pragma once
// Computation of contact patches from the contacts of a collision query.

#include "ostrel/collision-object.hpp"
#include "ostrel/contact-patch/contact-patch.hpp"
#include "ostrel/shape/geometric-shapes.hpp"

namespace ostrel {

/// Builds the patch of one contact between two primitive shapes. Each shape's support set is taken along
/// the contact normal (shape 1's points within the request's tolerance of its deepest point along the
/// normal, shape 2's likewise against it; circles of curved shapes sampled with the request's number of
/// points), projected onto the contact plane; the two convex sets are clipped against each other and the
/// polygon is reduced to at most the request's number of samples, by dropping the corners that cut the
/// least area (so it stays convex and inside the full patch). A half-space or a plane takes the other
/// shape's set whole. Where the sets do not meet on the plane the patch is the contact point alone.
/// Workspace is kept between calls.
class ContactPatchSolver {
 public:
  ContactPatchSolver() = default;
  explicit ContactPatchSolver(const ContactPatchRequest& request) { set(request); }

  /// Takes the request's settings (validated: std::invalid_argument).
  void set(const ContactPatchRequest& request);

  /// The patch of `contact` between s1 placed by tf1 and s2 placed by tf2 (the contact's normal from s1
  /// towards s2). std::invalid_argument for a contact without a unit normal or an unbounded pair.
  void computePatch(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2, const Transform3s& tf2,
                    const Contact& contact, ContactPatch& patch) const;

  bool operator==(const ContactPatchSolver& other) const {
    return num_samples == other.num_samples && tolerance == other.tolerance;
  }

  std::size_t num_samples = 12;  ///< points on circles, and the largest size of a patch
  Scalar tolerance = 1e-3;       ///< thickness of the support sets

 private:
  // Workspace, kept so that repeated calls do not allocate.
  mutable std::vector<Vec3s> candidates_;
  mutable std::vector<Vec2s> set1_, set2_, clipped_, scratch_;
};

/// The patches of the contacts in `collision_result` (the first `request.max_num_patch` of them) between
/// g1 placed by tf1 and g2 placed by tf2, written into `result` (set up for the request first). Both
/// geometries must be primitive shapes, and the contacts must come from a collision query of this pair
/// with contact information. Null geometries, other geometry kinds, contacts of another pair and invalid
/// requests raise std::invalid_argument.
void computeContactPatch(const CollisionGeometry* g1, const Transform3s& tf1, const CollisionGeometry* g2,
                         const Transform3s& tf2, const CollisionResult& collision_result,
                         const ContactPatchRequest& request, ContactPatchResult& result);
/// The same for two collision objects (their geometries at their placements).
void computeContactPatch(const CollisionObject* o1, const CollisionObject* o2,
                         const CollisionResult& collision_result, const ContactPatchRequest& request,
                         ContactPatchResult& result);

/// A contact-patch computation bound to two geometries, checked once at construction. The geometries are
/// not owned: they must outlive the functor. Copies share the geometries and copy the solver.
class ComputeContactPatch {
 public:
  /// Null geometries and geometries other than primitive shapes raise std::invalid_argument.
  ComputeContactPatch(const CollisionGeometry* o1, const CollisionGeometry* o2);
  virtual ~ComputeContactPatch() = default;

  void operator()(const Transform3s& tf1, const Transform3s& tf2, const CollisionResult& collision_result,
                  const ContactPatchRequest& request, ContactPatchResult& result) const;

  bool operator==(const ComputeContactPatch& other) const {
    return o1 == other.o1 && o2 == other.o2 && csolver == other.csolver;
  }
  bool operator!=(const ComputeContactPatch& other) const { return !(*this == other); }

  EIGEN_MAKE_ALIGNED_OPERATOR_NEW

 protected:
  /// The evaluation step behind operator(); derived functors override it.
  virtual void run(const Transform3s& tf1, const Transform3s& tf2, const CollisionResult& collision_result,
                   const ContactPatchRequest& request, ContactPatchResult& result) const;

  // Mutable so that a derived functor may rebind its geometries from a const call.
  mutable const CollisionGeometry* o1;
  mutable const CollisionGeometry* o2;
  mutable ContactPatchSolver csolver;
};

}  // namespace ostrel
