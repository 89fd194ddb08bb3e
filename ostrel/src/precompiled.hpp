#pragma once
// Parsed once for every unit of the collision library: Eigen and the collision object with its geometry.
#include <Eigen/Dense>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ostrel/collision-data.hpp"
#include "ostrel/collision-object.hpp"
