#pragma once
// Partial derivatives of the spatial velocity and acceleration of a frame, named by its index or by a joint
// and a placement in that joint's frame, from the terms that computeForwardKinematicsDerivatives (or the RNEA
// derivatives) left in `data`. A frame moves with its joint's body: in the world frame its derivatives are the
// joint's; in LOCAL and LOCAL_WORLD_ALIGNED they are expressed at the frame's own placement. Outputs are
// 6 x nv, fully written. Models with mimic joints are refused; an index out of range is std::out_of_range.

#include "velkor/algorithm/kinematics-derivatives.hpp"

namespace velkor {

/// d v / dq and d v / dv of frame `frame_id` in `rf`; also updates data.oMf[frame_id].
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void getFrameVelocityDerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                 DataTpl<Scalar, Options, JointCollectionTpl>& data, FrameIndex frame_id,
                                 ReferenceFrame rf, typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x v_dq,
                                 typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x v_dv);

/// The same for the frame at `placement` in joint `joint_id`'s frame.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void getFrameVelocityDerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                 const DataTpl<Scalar, Options, JointCollectionTpl>& data, JointIndex joint_id,
                                 const SE3Tpl<Scalar, Options>& placement, ReferenceFrame rf,
                                 typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x v_dq,
                                 typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x v_dv);

/// d v / dq, then d a / dq, d a / dv, d a / da of frame `frame_id` in `rf`; also updates data.oMf[frame_id].
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void getFrameAccelerationDerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                     DataTpl<Scalar, Options, JointCollectionTpl>& data, FrameIndex frame_id,
                                     ReferenceFrame rf,
                                     typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x v_dq,
                                     typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x a_dq,
                                     typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x a_dv,
                                     typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x a_da);

/// The same for the frame at `placement` in joint `joint_id`'s frame.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void getFrameAccelerationDerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                     const DataTpl<Scalar, Options, JointCollectionTpl>& data, JointIndex joint_id,
                                     const SE3Tpl<Scalar, Options>& placement, ReferenceFrame rf,
                                     typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x v_dq,
                                     typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x a_dq,
                                     typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x a_dv,
                                     typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x a_da);

}  // namespace velkor

#include "velkor/algorithm/frames-derivatives.hxx"

namespace velkor {

typedef internal::DerivativeOutputs<double, 0>::Matrix6x FrameDerivativeOutput;
extern template void getFrameVelocityDerivatives(const Model&, Data&, FrameIndex, ReferenceFrame,
                                                 FrameDerivativeOutput, FrameDerivativeOutput);
extern template void getFrameVelocityDerivatives(const Model&, const Data&, JointIndex, const SE3&, ReferenceFrame,
                                                 FrameDerivativeOutput, FrameDerivativeOutput);
extern template void getFrameAccelerationDerivatives(const Model&, Data&, FrameIndex, ReferenceFrame,
                                                     FrameDerivativeOutput, FrameDerivativeOutput,
                                                     FrameDerivativeOutput, FrameDerivativeOutput);
extern template void getFrameAccelerationDerivatives(const Model&, const Data&, JointIndex, const SE3&,
                                                     ReferenceFrame, FrameDerivativeOutput, FrameDerivativeOutput,
                                                     FrameDerivativeOutput, FrameDerivativeOutput);

}  // namespace velkor
