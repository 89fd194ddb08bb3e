// Frame derivatives for double scalars.
#include "velkor/algorithm/frames-derivatives.hpp"

namespace velkor {
// Data is mutable in the overloads that take a frame index, and const in those that take a joint
// and a placement relative to it.
template void getFrameVelocityDerivatives(const Model&, Data&, FrameIndex, ReferenceFrame, FrameDerivativeOutput,
                                          FrameDerivativeOutput);
template void getFrameVelocityDerivatives(const Model&, const Data&, JointIndex, const SE3&, ReferenceFrame,
                                          FrameDerivativeOutput, FrameDerivativeOutput);
// Four outputs against two for the velocity: an acceleration also varies with the joint
// acceleration, and the velocity partials come along with it.
template void getFrameAccelerationDerivatives(const Model&, Data&, FrameIndex, ReferenceFrame, FrameDerivativeOutput,
                                              FrameDerivativeOutput, FrameDerivativeOutput, FrameDerivativeOutput);
template void getFrameAccelerationDerivatives(const Model&, const Data&, JointIndex, const SE3&, ReferenceFrame,
                                              FrameDerivativeOutput, FrameDerivativeOutput, FrameDerivativeOutput,
                                              FrameDerivativeOutput);
}  // namespace velkor
