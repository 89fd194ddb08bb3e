// The broad-phase managers over geometry models, for every collision-library manager kind.
#include "velkor/algorithm/broadphase.hpp"

namespace velkor {
#define VELKOR_INSTANTIATE_BROADPHASE(M) template class BroadPhaseManagerTpl<M>;
VELKOR_BROADPHASE_KINDS(VELKOR_INSTANTIATE_BROADPHASE)
#undef VELKOR_INSTANTIATE_BROADPHASE
}  // namespace velkor
