// The two dynamic AABB tree managers, instantiated once.
#include "ostrel/broadphase/broadphase-dynamic-aabb-tree.hxx"

namespace ostrel {
namespace detail {

template class TreeCollisionManager<PointerNodeStore>;
template class TreeCollisionManager<ArrayNodeStore>;

}  // namespace detail
}  // namespace ostrel
