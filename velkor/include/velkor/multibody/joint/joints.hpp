#pragma once
// Every joint kind, the generic joint model and data, and the composite and mimic joints.

#include "velkor/multibody/joint/joint-generic.hpp"
