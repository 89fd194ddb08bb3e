#pragma once
// Everything a serializable velkor type needs: the archive kinds, the buffers and the layouts of the
// standard containers and Eigen matrices.

#include "skald/archive.hpp"
#include "skald/binary.hpp"
#include "skald/eigen.hpp"
#include "skald/vector.hpp"
