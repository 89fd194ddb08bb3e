#pragma once
// One configuration group chosen at run time: a closed variant over the eight group kinds, in this fixed
// order (the variant index is the kind):
//
//   0 SO(2)   1 SO(3)   2 SE(2)   3 SE(3)   4 R^1   5 R^2   6 R^3   7 R^n (its dimension held in the group)
//
// and the few questions asked of one group through the variant: sizes, name, neutral element, equality.

#include <string>
#include <type_traits>

#include <boost/variant.hpp>

#include "velkor/multibody/liegroup/liegroup-operations.hpp"

namespace velkor {

/// The kinds of group a product can hold.
template <typename _Scalar, int _Options = 0>
struct LieGroupCollectionDefaultTpl {
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef SpecialOrthogonalOperationTpl<2, Scalar, Options> SO2;
  typedef SpecialOrthogonalOperationTpl<3, Scalar, Options> SO3;
  typedef SpecialEuclideanOperationTpl<2, Scalar, Options> SE2;
  typedef SpecialEuclideanOperationTpl<3, Scalar, Options> SE3;
  typedef VectorSpaceOperationTpl<1, Scalar, Options> R1;
  typedef VectorSpaceOperationTpl<2, Scalar, Options> R2;
  typedef VectorSpaceOperationTpl<3, Scalar, Options> R3;
  typedef VectorSpaceOperationTpl<Eigen::Dynamic, Scalar, Options> Rn;
  typedef boost::variant<SO2, SO3, SE2, SE3, R1, R2, R3, Rn> LieGroupVariant;
};

namespace internal {
namespace liegroup {

template <typename G>
struct isVectorSpace : std::false_type {};
template <int D, typename S, int O>
struct isVectorSpace<VectorSpaceOperationTpl<D, S, O>> : std::true_type {};

/// The groups whose integration and difference Jacobians are plus or minus the identity (vector spaces and
/// planar rotations): their Jacobian products copy or negate the input, entry by entry.
template <typename G>
struct hasTrivialJacobians : isVectorSpace<G> {};
template <typename S, int O>
struct hasTrivialJacobians<SpecialOrthogonalOperationTpl<2, S, O>> : std::true_type {};

}  // namespace liegroup
}  // namespace internal

template <typename Variant>
inline int groupNq(const Variant& g) {
  return boost::apply_visitor([](const auto& c) { return c.nq(); }, g);
}
template <typename Variant>
inline int groupNv(const Variant& g) {
  return boost::apply_visitor([](const auto& c) { return c.nv(); }, g);
}
template <typename Variant>
inline std::string groupName(const Variant& g) {
  return boost::apply_visitor([](const auto& c) { return c.name(); }, g);
}
/// The neutral element of one group written into `qout` (nq entries).
template <typename Variant, typename CO>
inline void groupNeutral(const Variant& g, const Eigen::MatrixBase<CO>& qout) {
  boost::apply_visitor([&](const auto& c) { c.neutral(internal::liegroup::out(qout)); }, g);
}

/// Two groups are equal when they are of the same kind, or when both are vector spaces of the same dimension
/// (R^3 equals R^n with n = 3).
template <typename Variant>
inline bool isSameGroup(const Variant& a, const Variant& b) {
  return boost::apply_visitor(
      [](const auto& x, const auto& y) {
        typedef typename std::decay<decltype(x)>::type X;
        typedef typename std::decay<decltype(y)>::type Y;
        if constexpr (internal::liegroup::isVectorSpace<X>::value && internal::liegroup::isVectorSpace<Y>::value)
          return x.nv() == y.nv();
        else
          return std::is_same<X, Y>::value;
      },
      a, b);
}

}  // namespace velkor
