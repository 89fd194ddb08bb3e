/*
 * Bounds points by N/2 pairs of parallel planes with fixed normals. The lower limit of direction k
 * sits in dist_[k] and the upper one in dist_[k + N/2], and all methods rely on that layout and on
 * project for the coordinate along k. Because the directions are the same for every volume,
 * merging and comparing two of them works slab by slab.
 */
#include "ostrel/bv/kdop.hpp"

#include <cmath>
#include <limits>

namespace ostrel {

// The directions are not unit vectors, so stored limits are scaled by directionNorm(k) and must be
// divided by it to give lengths.
template <int N>
Scalar KDOP<N>::project(int k, const Vec3s& p) {
  switch (k) {
    case 0: return p[0];
    case 1: return p[1];
    case 2: return p[2];
    case 3: return p[0] + p[1];
    case 4: return p[0] + p[2];
    case 5: return p[1] + p[2];
    case 6: return p[0] - p[1];
    case 7: return p[0] - p[2];
    case 8: return p[1] - p[2];
    case 9: return p[0] + p[1] - p[2];
    case 10: return p[0] + p[2] - p[1];
    default: return p[1] + p[2] - p[0];
  }
}

template <int N>
Scalar KDOP<N>::directionNorm(int k) {
  return k < 3 ? Scalar(1) : (k < 9 ? std::sqrt(Scalar(2)) : std::sqrt(Scalar(3)));
}

// Starts inverted, with lower limits above upper ones, so the first point added sets both and an
// empty volume overlaps nothing.
template <int N>
KDOP<N>::KDOP() {
  for (int k = 0; k < N / 2; ++k) {
    dist_[k] = std::numeric_limits<Scalar>::max();
    dist_[k + N / 2] = -std::numeric_limits<Scalar>::max();
  }
}

template <int N>
KDOP<N>::KDOP(const Vec3s& p) {
  for (int k = 0; k < N / 2; ++k) dist_[k] = dist_[k + N / 2] = project(k, p);
}

template <int N>
KDOP<N>& KDOP<N>::operator+=(const Vec3s& p) {
  for (int k = 0; k < N / 2; ++k) {
    const Scalar v = project(k, p);
    dist_[k] = std::min(dist_[k], v);
    dist_[k + N / 2] = std::max(dist_[k + N / 2], v);
  }
  return *this;
}

template <int N>
KDOP<N>& KDOP<N>::operator+=(const KDOP& other) {
  for (int k = 0; k < N / 2; ++k) {
    dist_[k] = std::min(dist_[k], other.dist_[k]);
    dist_[k + N / 2] = std::max(dist_[k + N / 2], other.dist_[k + N / 2]);
  }
  return *this;
}

template <int N>
KDOP<N> KDOP<N>::operator+(const KDOP& other) const {
  KDOP result(*this);
  return result += other;
}

// Any previous contents are dropped; an empty list leaves the empty volume.
template <int N>
KDOP<N>& KDOP<N>::fit(const std::vector<Vec3s>& points) {
  *this = KDOP();
  for (const Vec3s& p : points) *this += p;
  return *this;
}

template <int N>
bool KDOP<N>::contain(const Vec3s& p) const {
  for (int k = 0; k < N / 2; ++k) {
    const Scalar v = project(k, p);
    if (v < dist_[k] || v > dist_[k + N / 2]) return false;
  }
  return true;
}

// One pair of disjoint slabs proves separation, but overlap in all of them does not prove contact.
// Touching slabs count as overlapping.
template <int N>
bool KDOP<N>::overlap(const KDOP& other) const {
  for (int k = 0; k < N / 2; ++k)
    if (dist_[k] > other.dist_[k + N / 2] || other.dist_[k] > dist_[k + N / 2]) return false;
  return true;
}

// The largest gap between slabs is a lower bound of the true distance, and 0 if no slabs are
// apart. For the points (0,0,0) and (3,4,0) the axes give 3 and 4, and x + y gives 7/√2, about
// 4.95, against a true distance of 5.
template <int N>
Scalar KDOP<N>::distance(const KDOP& other) const {
  Scalar gap = 0;
  for (int k = 0; k < N / 2; ++k) {
    const Scalar g = std::max(dist_[k] - other.dist_[k + N / 2], other.dist_[k] - dist_[k + N / 2]);
    gap = std::max(gap, g / directionNorm(k));
  }
  return gap;
}

// Uses only the first three slabs, the axis-aligned box; the slanted cuts do not shift the result.
template <int N>
Vec3s KDOP<N>::center() const {
  return Vec3s(dist_[0] + dist_[N / 2], dist_[1] + dist_[N / 2 + 1], dist_[2] + dist_[N / 2 + 2]) * 0.5;
}

// The members are defined in this source file, so each size in use needs its instantiation here.
// The 16 version stops at direction 7 and so leaves out y - z.
template class KDOP<16>;
template class KDOP<18>;
template class KDOP<24>;

}  // namespace ostrel
