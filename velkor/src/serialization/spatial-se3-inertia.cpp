// Binary buffers of the vectors of placements and of inertias: the archive serializers of SE3, Inertia and
// their vectors are instantiated and registered here only, so that both modules share them.
#include "velkor/serialization/inertia.hpp"
#include "velkor/serialization/se3.hpp"

VELKOR_SERIALIZATION_BINARY_BUFFERS(, velkor::serialization::StdVecSE3);
VELKOR_SERIALIZATION_BINARY_BUFFERS(, velkor::serialization::StdVecInertia);
