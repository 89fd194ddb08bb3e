#pragma once
// Contact patches: the whole contact surface of two shapes as a convex polygon, with the request that sets
// up their computation and the result that holds them.

#include <cstddef>
#include <functional>
#include <vector>

#include "ostrel/collision-data.hpp"
#include "ostrel/math/transform.hpp"

namespace ostrel {

/// A planar convex polygon where two shapes touch. The polygon lies in the plane z = 0 of `tf` (its
/// origin is the contact position, midway between the two surfaces, in the world frame), its points kept
/// counter-clockwise about tf's z axis. The normal is tf's z axis (DEFAULT) or its opposite (INVERTED); it
/// points from shape 1 towards shape 2. With a positive penetration depth the surfaces overlap: shape 1's
/// surface lies half the depth along the normal from the patch, shape 2's half the depth against it.
class ContactPatch {
 public:
  enum PatchDirection { DEFAULT = 0, INVERTED = 1 };
  static constexpr std::size_t default_preallocated_size = 12;

  Transform3s tf;                      ///< frame of the patch plane, world frame
  PatchDirection direction = DEFAULT;  ///< whether the normal is tf's z axis or its opposite
  Scalar penetration_depth = 0;        ///< positive when the shapes overlap

  /// An empty patch with room for `preallocated_size` points (the room grows when needed).
  explicit ContactPatch(std::size_t preallocated_size = default_preallocated_size);

  std::size_t size() const { return points_.size(); }
  /// Unit normal from shape 1 towards shape 2, world frame.
  Vec3s getNormal() const;
  /// Adds a world point, projected onto the patch plane.
  void addPoint(const Vec3s& point);
  /// Point i on the patch plane, world frame; std::out_of_range beyond the last point.
  Vec3s getPoint(std::size_t i) const;
  /// Point i carried to the surface of shape 1 (half the depth along the normal), world frame.
  Vec3s getPointShape1(std::size_t i) const;
  /// Point i carried to the surface of shape 2 (half the depth against the normal), world frame.
  Vec3s getPointShape2(std::size_t i) const;
  void clear() { points_.clear(); }

  /// Points in the patch plane (x, y in tf's frame).
  const std::vector<Vec2s>& points() const { return points_; }
  std::vector<Vec2s>& points() { return points_; }

  /// Same normal, depth and point set within `tolerance` (points in any order; every point of each patch
  /// has a point of the other within the tolerance).
  bool isSame(const ContactPatch& other, Scalar tolerance) const;
  /// Exact equality of frame, direction, depth and points.
  bool operator==(const ContactPatch& other) const {
    return tf == other.tf && direction == other.direction && penetration_depth == other.penetration_depth &&
           points_ == other.points_;
  }
  bool operator!=(const ContactPatch& other) const { return !(*this == other); }

 private:
  std::size_t checkedIndex(std::size_t i) const;
  std::vector<Vec2s> points_;
};

/// Settings of a contact-patch computation.
struct ContactPatchRequest {
  static constexpr std::size_t max_num_samples = 1 << 16;

  std::size_t max_num_patch = 1;               ///< at most this many patches, one per contact
  std::size_t num_samples_curved_shapes = 12;  ///< points on the circles of curved shapes; also the
                                               ///< largest number of points of a patch
  Scalar patch_tolerance = 1e-3;               ///< how far below the deepest point a shape's point may lie
                                               ///< and still belong to the patch

  /// Sample counts below 3 are raised to 3; a bad tolerance raises (see setPatchTolerance).
  explicit ContactPatchRequest(std::size_t max_num_patch = 1, std::size_t num_samples_curved_shapes = 12,
                               Scalar patch_tolerance = 1e-3);
  /// One patch per contact the collision request may produce.
  explicit ContactPatchRequest(const CollisionRequest& request, std::size_t num_samples_curved_shapes = 12,
                               Scalar patch_tolerance = 1e-3);

  /// std::invalid_argument below 3 or above max_num_samples.
  void setNumSamplesCurvedShapes(std::size_t n);
  std::size_t getNumSamplesCurvedShapes() const { return num_samples_curved_shapes; }
  /// std::invalid_argument for a negative, NaN or infinite tolerance.
  void setPatchTolerance(Scalar tolerance);
  Scalar getPatchTolerance() const { return patch_tolerance; }

  /// std::invalid_argument when a field holds a value the setters refuse (fields written directly).
  void validate() const;

  bool operator==(const ContactPatchRequest& other) const {
    return max_num_patch == other.max_num_patch && num_samples_curved_shapes == other.num_samples_curved_shapes &&
           patch_tolerance == other.patch_tolerance;
  }
  bool operator!=(const ContactPatchRequest& other) const { return !(*this == other); }
};

/// The patches of one computation, in the order of the contacts they come from. The result has room for
/// the request's `max_num_patch` patches; storage for them is made as they are used.
class ContactPatchResult {
 public:
  ContactPatchResult() { set(ContactPatchRequest()); }
  explicit ContactPatchResult(const ContactPatchRequest& request) { set(request); }

  std::size_t numContactPatches() const { return num_used_; }
  /// Patch i; std::out_of_range beyond the last one.
  const ContactPatch& getContactPatch(std::size_t i) const;
  /// The next free patch, cleared, counted as used from now on; std::length_error when the result already
  /// holds its largest number of patches. The reference holds until the next call that adds a patch.
  std::reference_wrapper<ContactPatch> getUnusedContactPatch();
  /// No patch used; the room is kept.
  void clear();
  /// Clears the result and gives it room for the request's number of patches.
  void set(const ContactPatchRequest& request);
  /// Whether the result was set up for this request and holds no more patches than it allows.
  bool check(const ContactPatchRequest& request) const {
    return capacity_ == request.max_num_patch && num_used_ <= capacity_;
  }
  std::size_t capacity() const { return capacity_; }

  bool operator==(const ContactPatchResult& other) const;
  bool operator!=(const ContactPatchResult& other) const { return !(*this == other); }

 private:
  std::vector<ContactPatch> data_;
  std::size_t num_used_ = 0;
  std::size_t capacity_ = 1;
};

}  // namespace ostrel
