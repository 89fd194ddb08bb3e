#pragma once
// Everything a serializable velkor type needs: the archive kinds, the buffers and the layouts of the
// standard containers and Eigen matrices.

#include "velkor/serialization/archive.hpp"
#include "velkor/serialization/binary.hpp"
#include "velkor/serialization/eigen.hpp"
#include "velkor/serialization/vector.hpp"
