#pragma once
// The configuration group of every joint kind, and a walk over the groups of one joint of a model.
//
//   revolute, prismatic, helical (aligned or not)  R^1
//   unbounded revolute (aligned or not)            SO(2)
//   spherical                                      SO(3)
//   spherical ZYX, translation                     R^3
//   universal                                      R^2
//   planar                                         SE(2)
//   free flyer                                     SE(3)
//   composite                                      the groups of its children, in order
//   mimic                                          none (it owns no configuration or tangent coordinate)

#include <type_traits>

#include <boost/variant.hpp>

#include "velkor/multibody/joint/joint-generic.hpp"
#include "velkor/multibody/liegroup/liegroup-operations.hpp"

namespace velkor {

/// The group of a joint kind: `type`, with `value` false for the composite and mimic kinds.
template <typename JointModel>
struct JointLieGroup {
  static constexpr bool value = false;
};

template <typename S, int O, int a>
struct JointLieGroup<JointModelRevoluteTpl<S, O, a>> {
  static constexpr bool value = true;
  typedef VectorSpaceOperationTpl<1, S, O> type;
};
template <typename S, int O, int a>
struct JointLieGroup<JointModelPrismaticTpl<S, O, a>> {
  static constexpr bool value = true;
  typedef VectorSpaceOperationTpl<1, S, O> type;
};
template <typename S, int O, int a>
struct JointLieGroup<JointModelHelicalTpl<S, O, a>> {
  static constexpr bool value = true;
  typedef VectorSpaceOperationTpl<1, S, O> type;
};
template <typename S, int O>
struct JointLieGroup<JointModelRevoluteUnalignedTpl<S, O>> {
  static constexpr bool value = true;
  typedef VectorSpaceOperationTpl<1, S, O> type;
};
template <typename S, int O>
struct JointLieGroup<JointModelPrismaticUnalignedTpl<S, O>> {
  static constexpr bool value = true;
  typedef VectorSpaceOperationTpl<1, S, O> type;
};
template <typename S, int O>
struct JointLieGroup<JointModelHelicalUnalignedTpl<S, O>> {
  static constexpr bool value = true;
  typedef VectorSpaceOperationTpl<1, S, O> type;
};
template <typename S, int O, int a>
struct JointLieGroup<JointModelRevoluteUnboundedTpl<S, O, a>> {
  static constexpr bool value = true;
  typedef SpecialOrthogonalOperationTpl<2, S, O> type;
};
template <typename S, int O>
struct JointLieGroup<JointModelRevoluteUnboundedUnalignedTpl<S, O>> {
  static constexpr bool value = true;
  typedef SpecialOrthogonalOperationTpl<2, S, O> type;
};
template <typename S, int O>
struct JointLieGroup<JointModelSphericalTpl<S, O>> {
  static constexpr bool value = true;
  typedef SpecialOrthogonalOperationTpl<3, S, O> type;
};
template <typename S, int O>
struct JointLieGroup<JointModelSphericalZYXTpl<S, O>> {
  static constexpr bool value = true;
  typedef VectorSpaceOperationTpl<3, S, O> type;
};
template <typename S, int O>
struct JointLieGroup<JointModelTranslationTpl<S, O>> {
  static constexpr bool value = true;
  typedef VectorSpaceOperationTpl<3, S, O> type;
};
template <typename S, int O>
struct JointLieGroup<JointModelUniversalTpl<S, O>> {
  static constexpr bool value = true;
  typedef VectorSpaceOperationTpl<2, S, O> type;
};
template <typename S, int O>
struct JointLieGroup<JointModelPlanarTpl<S, O>> {
  static constexpr bool value = true;
  typedef SpecialEuclideanOperationTpl<2, S, O> type;
};
template <typename S, int O>
struct JointLieGroup<JointModelFreeFlyerTpl<S, O>> {
  static constexpr bool value = true;
  typedef SpecialEuclideanOperationTpl<3, S, O> type;
};

namespace internal {

template <typename J>
struct isCompositeJoint : std::false_type {};
template <typename S, int O, template <typename, int> class JC>
struct isCompositeJoint<JointModelCompositeTpl<S, O, JC>> : std::true_type {};

/// Calls op(group, idx_q, idx_v) for every group of `jmodel`: one call for a simple kind, one per child (in
/// order, recursively) for a composite, none for a mimic joint. The indexes are positions in the model's
/// configuration and tangent vectors.
template <typename S, int O, template <typename, int> class JC, typename Op>
inline void forEachJointGroup(const JointModelTpl<S, O, JC>& jmodel, Op&& op) {
  boost::apply_visitor(
      [&](const auto& j) VELKOR_INLINE_ATTRIBUTE {
        typedef typename std::decay<decltype(j)>::type J;
        if constexpr (isCompositeJoint<J>::value) {
          for (const auto& child : j.joints) forEachJointGroup(child, op);
        } else if constexpr (JointLieGroup<J>::value) {
          const typename JointLieGroup<J>::type group{};
          op(group, j.idx_q(), j.idx_v());
        }
      },
      jmodel.toVariant());
}

}  // namespace internal
}  // namespace velkor
