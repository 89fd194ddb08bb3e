#pragma once
// What a constraint model or a constraint data does before it takes a new value, as an element of its
// vector class or through a setter: a model of another size gives its gains another length in place and its
// sparsity patterns new storage (a model of another velocity dimension); a data for another chain gives its
// propagator lists another length (new storage when they grow). The views of exactly those members are
// detached first; members that keep their size take the new values where they are, and their views follow.

#include "bindings/common/element-views.hpp"
#include "bindings/common/member-views.hpp"
#include "velkor/algorithm/contact-info.hpp"
#include "vexil/std-vector.hpp"

namespace velkor {
namespace python {

inline void detachCorrectorViews(BaumgarteCorrectorParameters& target, const BaumgarteCorrectorParameters& value) {
  detachBeforeResize(target.Kp, value.Kp.size());
  detachBeforeResize(target.Kd, value.Kd.size());
}

inline void detachConstraintModelViews(RigidConstraintModel& target, const RigidConstraintModel& value) {
  detachCorrectorViews(target.corrector, value.corrector);
  detachBeforeResize(target.colwise_joint1_sparsity, value.colwise_joint1_sparsity.size());
  detachBeforeResize(target.colwise_joint2_sparsity, value.colwise_joint2_sparsity.size());
}

inline void detachConstraintDataViews(RigidConstraintData& target, const RigidConstraintData& value) {
  detachBeforeAssign(target.extended_motion_propagators_joint1, value.extended_motion_propagators_joint1);
  detachBeforeAssign(target.lambdas_joint1, value.lambdas_joint1);
  detachBeforeAssign(target.extended_motion_propagators_joint2, value.extended_motion_propagators_joint2);
}

}  // namespace python
}  // namespace velkor

namespace vexil {
namespace internal {
template <>
struct ElementReleaseHook<velkor::RigidConstraintModelVector>
    : DetachOnAssignHook<velkor::RigidConstraintModelVector, &velkor::python::detachConstraintModelViews> {};
template <>
struct ElementReleaseHook<velkor::RigidConstraintDataVector>
    : DetachOnAssignHook<velkor::RigidConstraintDataVector, &velkor::python::detachConstraintDataViews> {};
}  // namespace internal
}  // namespace vexil
