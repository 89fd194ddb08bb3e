/*
 * Keeps the contact area between two shapes as a flat set of points, with the settings that limit
 * it and a reusable store of results. A patch holds 2D points in the xy-plane of its frame `tf`;
 * world positions, the normal and the points on either shape are computed on request from `tf`,
 * `direction` and `penetration_depth`. `set` empties a result and takes its capacity from a
 * request, after which `getUnusedContactPatch` hands out reset slots one by one until that
 * capacity is reached.
 */
#include "ostrel/contact-patch/contact-patch.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

namespace ostrel {

ContactPatch::ContactPatch(std::size_t preallocated_size) {
  // The room is only a hint: a huge count must not exhaust memory before any point is added.
  points_.reserve(std::min<std::size_t>(preallocated_size, ContactPatchRequest::max_num_samples));
}

Vec3s ContactPatch::getNormal() const {
  const Vec3s z = tf.getRotation().col(2);
  // INVERTED flips the normal only: `tf` stays as it is, so the stored 2D points keep their
  // meaning.
  return direction == INVERTED ? Vec3s(-z) : z;
}

void ContactPatch::addPoint(const Vec3s& point) {
  // The transposed rotation is its inverse. The local z is then dropped, so a point off the plane
  // is stored as its projection: local (1, 2, 0.3) becomes (1, 2), and getPoint returns it at z =
  // 0.
  const Vec3s local = tf.getRotation().transpose() * (point - tf.getTranslation());
  points_.emplace_back(local[0], local[1]);
}

std::size_t ContactPatch::checkedIndex(std::size_t i) const {
  if (i >= points_.size())
    throw std::out_of_range("contact patch point index " + std::to_string(i) + " is out of range: the patch holds " +
                            std::to_string(points_.size()) + " point(s)");
  return i;
}

Vec3s ContactPatch::getPoint(std::size_t i) const {
  const Vec2s& p = points_[checkedIndex(i)];
  return tf.transform(Vec3s(p[0], p[1], 0));
}

// With a depth of 0.2 and a normal along +z, this point lies 0.1 above getPoint(i) and
// getPointShape2(i) lies 0.1 below it.
Vec3s ContactPatch::getPointShape1(std::size_t i) const {
  return getPoint(i) + 0.5 * penetration_depth * getNormal();
}

Vec3s ContactPatch::getPointShape2(std::size_t i) const {
  return getPoint(i) - 0.5 * penetration_depth * getNormal();
}

namespace {

/// Every point of `a` has a point of `b` within the tolerance (both in the world frame).
bool covered(const ContactPatch& a, const ContactPatch& b, Scalar tolerance) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    const Vec3s p = a.getPoint(i);
    bool found = false;
    for (std::size_t j = 0; j < b.size() && !found; ++j) found = (b.getPoint(j) - p).norm() <= tolerance;
    if (!found) return false;
  }
  return true;
}

}  // namespace

// The order of the points does not matter. Coverage is tested both ways because equal sizes do not
// suffice: {A, A} is covered by {A, B}, but B has no match in {A, A}.
bool ContactPatch::isSame(const ContactPatch& other, Scalar tolerance) const {
  return size() == other.size() && (getNormal() - other.getNormal()).norm() <= tolerance &&
         std::abs(penetration_depth - other.penetration_depth) <= tolerance && covered(*this, other, tolerance) &&
         covered(other, *this, tolerance);
}

ContactPatchRequest::ContactPatchRequest(std::size_t max_num_patch_, std::size_t num_samples, Scalar tolerance)
    : max_num_patch(max_num_patch_), num_samples_curved_shapes(num_samples < 3 ? 3 : num_samples) {
  setPatchTolerance(tolerance);
}

ContactPatchRequest::ContactPatchRequest(const CollisionRequest& request, std::size_t num_samples, Scalar tolerance)
    : ContactPatchRequest(request.num_max_contacts, num_samples, tolerance) {}

void ContactPatchRequest::setNumSamplesCurvedShapes(std::size_t n) {
  if (n < 3 || n > max_num_samples)
    throw std::invalid_argument("num_samples_curved_shapes must be between 3 and " +
                                std::to_string(max_num_samples) + " (got " + std::to_string(n) + ").");
  num_samples_curved_shapes = n;
}

void ContactPatchRequest::setPatchTolerance(Scalar tolerance) {
  // Written as a negated comparison so that NaN, which fails every comparison, is refused too.
  if (!(tolerance >= 0) || !std::isfinite(tolerance))
    throw std::invalid_argument("patch_tolerance must be finite and non-negative (got " + std::to_string(tolerance) +
                                ").");
  patch_tolerance = tolerance;
}

void ContactPatchRequest::validate() const {
  if (num_samples_curved_shapes < 3 || num_samples_curved_shapes > max_num_samples)
    throw std::invalid_argument("num_samples_curved_shapes must be between 3 and " +
                                std::to_string(max_num_samples) + " (got " +
                                std::to_string(num_samples_curved_shapes) + ").");
  if (!(patch_tolerance >= 0) || !std::isfinite(patch_tolerance))
    throw std::invalid_argument("patch_tolerance must be finite and non-negative.");
}

const ContactPatch& ContactPatchResult::getContactPatch(std::size_t i) const {
  if (i >= num_used_)
    throw std::out_of_range("contact patch index " + std::to_string(i) + " is out of range: the result holds " +
                            std::to_string(num_used_) + " patch(es)");
  return data_[i];
}

std::reference_wrapper<ContactPatch> ContactPatchResult::getUnusedContactPatch() {
  if (num_used_ >= capacity_)
    throw std::length_error("the contact patch result is full: it holds its " + std::to_string(capacity_) +
                            " patch(es)");
  // Slots outlive clear(), so a new one is made only when no old one is left: with 5 slots and 2
  // in use, the third is reused.
  if (num_used_ == data_.size()) data_.emplace_back();
  ContactPatch& patch = data_[num_used_++];
  patch.clear();
  patch.tf.setIdentity();
  patch.direction = ContactPatch::DEFAULT;
  patch.penetration_depth = 0;
  return std::ref(patch);
}

void ContactPatchResult::clear() {
  for (std::size_t i = 0; i < num_used_; ++i) data_[i].clear();
  num_used_ = 0;
}

void ContactPatchResult::set(const ContactPatchRequest& request) {
  clear();
  capacity_ = request.max_num_patch;
}

// Patches are compared in order and only up to `num_used_`; what older slots still hold does not
// count.
bool ContactPatchResult::operator==(const ContactPatchResult& other) const {
  if (capacity_ != other.capacity_ || num_used_ != other.num_used_) return false;
  for (std::size_t i = 0; i < num_used_; ++i)
    if (data_[i] != other.data_[i]) return false;
  return true;
}

}  // namespace ostrel
