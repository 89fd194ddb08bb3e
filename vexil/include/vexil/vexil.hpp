#pragma once
// The NumPy bridge: array accessors, the shared-memory switch and the dense-matrix conversions.

#include "vexil/eigen-register.hpp"
#include "vexil/exception.hpp"
#include "vexil/numpy.hpp"
#include "vexil/types.hpp"
