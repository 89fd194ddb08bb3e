// The tree broad-phase managers over geometry models, for every collision-library manager kind.
#include "velkor/algorithm/broadphase.hpp"

namespace velkor {
#define VELKOR_INSTANTIATE_TREE_BROADPHASE(M) template class TreeBroadPhaseManagerTpl<M>;
VELKOR_BROADPHASE_KINDS(VELKOR_INSTANTIATE_TREE_BROADPHASE)
#undef VELKOR_INSTANTIATE_TREE_BROADPHASE
}  // namespace velkor
