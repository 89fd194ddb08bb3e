// The BVH models of every bounding-volume kind.
#include "ostrel/bvh/bvh-model.hxx"

namespace ostrel {

// A layout change that alters one of these sizes stops the build here.
static_assert(sizeof(BVNodeBase) == 16, "node index part is archived as 16 bytes");
static_assert(sizeof(BVNode<OBB>) == 136, "OBB nodes are archived as 136 bytes");
static_assert(sizeof(BVNode<OBBRSS>) == 256, "OBBRSS nodes are archived as 256 bytes");

// Compiles the model's members for these eight volume kinds; another kind needs a line of its own.
template class BVHModel<OBB>;
template class BVHModel<RSS>;
template class BVHModel<OBBRSS>;
template class BVHModel<kIOS>;
template class BVHModel<AABB>;
template class BVHModel<KDOP<16>>;
template class BVHModel<KDOP<18>>;
template class BVHModel<KDOP<24>>;

}  // namespace ostrel
