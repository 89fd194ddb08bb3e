#pragma once
// The whole spatial algebra: Symmetric3, Motion, Force, Inertia, PseudoInertia, LogCholeskyParameters, SE3 and
// the exponential and logarithm maps.

#include "velkor/spatial/explog.hpp"
#include "velkor/spatial/se3.hpp"
