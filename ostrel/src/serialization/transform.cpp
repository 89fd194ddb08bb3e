// The archive operations of Transform3s, instantiated once for every module of the process.
#include "ostrel/serialization/transform.hpp"

OSTREL_INSTANTIATE_ARCHIVE_OPERATIONS(ostrel::Transform3s)
