#include "ostrel/shape/convex.hxx"

namespace ostrel {

template class Convex<Triangle>;

}  // namespace ostrel
