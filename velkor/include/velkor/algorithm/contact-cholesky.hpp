#pragma once
// The contact Cholesky decomposition of the constrained KKT matrix and the Delassus operator it gives.

#include "velkor/algorithm/contact-info.hpp"
#include "velkor/algorithm/delassus-operators.hpp"
#include "velkor/algorithm/constraint-cholesky.hpp"

#include "velkor/algorithm/contact-cholesky.hxx"
