#pragma once
// A fast test that a Data has the shape of a model: every array an algorithm indexes by the model's sizes
// has that size, and every index table holds in-range entries. Unlike Model::check(data), which also
// re-derives the sparsity tables (quadratic in the number of joints), it does not tell whether the tables'
// values are the model's own; it tells that no algorithm can read or write out of bounds with them.
#include <string>

#include "velkor/multibody/data.hpp"
#include "velkor/multibody/model.hpp"

namespace velkor {

/// Also, for a workspace loaded without a model (data.unchecked_tables), the first time: whether its tables that
/// follow from the model and its joint data are the model's (uncheckedTableDiffering); if they are, the flag is
/// cleared and later calls cost what they cost for a workspace built for the model.
bool dataFitsModel(const Model& model, const Data& data);

/// For a workspace whose tables are unchecked: the name of the first table that is not the one `model` gives
/// ("joints" for joint data of another kind or shape, or whose constant parts are not those the model gives,
/// joint-data-constants.hpp), else null. Reads only; allocates nothing but the joint data of the model's
/// composite and mimic joints that it compares with.
const char* uncheckedTableDiffering(const Model& model, const Data& data);

/// What makes the joint data of `data` other than those `model` creates, as text ("the M.translation of the
/// data of joint 3", "the shape of the data of joint 2"), or an empty string when they agree.
std::string jointDataDifference(const Model& model, const Data& data);

}  // namespace velkor
