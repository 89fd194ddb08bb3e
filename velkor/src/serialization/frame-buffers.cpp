// Binary buffers of the vector of frames.
#include "velkor/serialization/frame.hpp"

VELKOR_SERIALIZATION_BINARY_BUFFERS(, velkor::serialization::StdVecFrame);
