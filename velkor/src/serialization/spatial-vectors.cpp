// Binary buffers of the vectors of Symmetric3, Force and Motion, compiled once in velkor_default.
#include "velkor/serialization/force.hpp"
#include "velkor/serialization/motion.hpp"
#include "velkor/serialization/symmetric3.hpp"

VELKOR_SERIALIZATION_BINARY_BUFFERS(, velkor::serialization::StdVecSymmetric3);
VELKOR_SERIALIZATION_BINARY_BUFFERS(, velkor::serialization::StdVecForce);
VELKOR_SERIALIZATION_BINARY_BUFFERS(, velkor::serialization::StdVecMotion);
