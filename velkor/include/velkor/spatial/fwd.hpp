#pragma once
// Forward declarations and double-precision names of the spatial algebra types.
//
// Conventions shared by every type of this folder: spatial 6-vectors and 6x6 matrices put the linear part
// first (indices 0-2) and the angular part second (3-5); a placement aMb maps coordinates of frame b into
// frame a (x_a = R x_b + p); nothing allocates on the heap.

#include <Eigen/Core>
#include <Eigen/Geometry>

/// Forces the inlining of the small spatial operations of the recursive algorithms' hot path: the compiler's
/// size heuristics otherwise leave the 3x3 products of a motion transform or a composition as calls.
/// VELKOR_INLINE_ATTRIBUTE is the attribute alone, for lambdas and member operators; VELKOR_FLATTEN inlines
/// every call inside a function into it. Every forced inlining of the library goes through these three, so that VELKOR_NO_FORCED_INLINE (set by the sanitizer build, where
/// the forced-inline kernels make units take tens of minutes and gigabytes) turns them all into plain inline.
#if defined(__GNUC__) && !defined(VELKOR_NO_FORCED_INLINE)
#define VELKOR_INLINE_ATTRIBUTE __attribute__((always_inline))
#define VELKOR_ALWAYS_INLINE inline __attribute__((always_inline))
#define VELKOR_FLATTEN __attribute__((flatten))
#else
#define VELKOR_INLINE_ATTRIBUTE
#define VELKOR_ALWAYS_INLINE inline
#define VELKOR_FLATTEN
#endif

namespace velkor {

template <typename Scalar, int Options = 0>
class Symmetric3Tpl;
template <typename Scalar, int Options = 0>
class MotionTpl;
template <typename Scalar, int Options = 0>
class ForceTpl;
template <typename Scalar, int Options = 0>
class InertiaTpl;
template <typename Scalar, int Options = 0>
class SE3Tpl;
template <typename Scalar, int Options = 0>
class PseudoInertiaTpl;
template <typename Scalar, int Options = 0>
class LogCholeskyParametersTpl;

/// Static-polymorphism roots: generic code takes `const MotionDense<D>&` and reads `linear()`/`angular()`.
template <typename Derived>
struct MotionBase {
  Derived& derived() { return *static_cast<Derived*>(this); }
  const Derived& derived() const { return *static_cast<const Derived*>(this); }
};
template <typename Derived>
struct MotionDense : MotionBase<Derived> {};
template <typename Derived>
struct ForceBase {
  Derived& derived() { return *static_cast<Derived*>(this); }
  const Derived& derived() const { return *static_cast<const Derived*>(this); }
};
template <typename Derived>
struct ForceDense : ForceBase<Derived> {};
template <typename Derived>
struct InertiaBase {
  Derived& derived() { return *static_cast<Derived*>(this); }
  const Derived& derived() const { return *static_cast<const Derived*>(this); }
};
template <typename Derived>
struct SE3Base {
  Derived& derived() { return *static_cast<Derived*>(this); }
  const Derived& derived() const { return *static_cast<const Derived*>(this); }
};

typedef Symmetric3Tpl<double> Symmetric3;
typedef MotionTpl<double> Motion;
typedef ForceTpl<double> Force;
typedef InertiaTpl<double> Inertia;
typedef SE3Tpl<double> SE3;
typedef PseudoInertiaTpl<double> PseudoInertia;
typedef LogCholeskyParametersTpl<double> LogCholeskyParameters;

namespace internal {
/// A uniform draw in [-1, 1] from the C library generator: 2 r / RAND_MAX - 1.
template <typename Scalar>
Scalar randomUnit();
/// A uniform draw in [0, 1]: r / RAND_MAX.
template <typename Scalar>
Scalar randomPositiveUnit();
}  // namespace internal

}  // namespace velkor
