#pragma once
// Parsed once for every unit of the dynamics libraries: Eigen, the joints, the model and the data (most units
// include them, and their parsing was a third of a small unit's time).
#include <Eigen/Dense>
#include <stdexcept>
#include <string>
#include <vector>

#include "velkor/multibody/data.hpp"
#include "velkor/multibody/model.hpp"
