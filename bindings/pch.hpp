#pragma once
// Precompiled for every binding unit: Boost.Python, Eigen and the NumPy bridge.
#include <boost/python.hpp>
#include <Eigen/Core>

#include "vexil/vexil.hpp"
