#pragma once
// A fast test that a Data has the shape of a model: every array an algorithm indexes by the model's sizes
// has that size, and every index table holds in-range entries. Unlike Model::check(data), which also
// re-derives the sparsity tables (quadratic in the number of joints), it does not tell whether the tables'
// values are the model's own; it tells that no algorithm can read or write out of bounds with them.
#include "velkor/multibody/data.hpp"
#include "velkor/multibody/model.hpp"

namespace velkor {

bool dataFitsModel(const Model& model, const Data& data);

}  // namespace velkor
