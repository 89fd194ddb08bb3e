// The sample models for double scalars.
#include "velkor/multibody/sample-models.hpp"

namespace velkor {
namespace buildModels {
template void manipulator(Model&, JointIndex, const SE3&, const std::string&, bool);
template void manipulator(Model&, bool);
template void humanoid(Model&, bool);
template void humanoidRandom(Model&, bool, bool);
}  // namespace buildModels
}  // namespace velkor
