#pragma once
// Call policies shared by the algorithm functions. They run before the wrapped function, once Boost.Python
// has chosen the overload and checked that every argument converts, and stop the call with a Python error
// before anything is computed:
// - mimic_not_supported_function refuses a model with mimic joints (RuntimeError);
// - model_checked refuses a model whose tables no longer agree with one another (ValueError naming the
//   table): the algorithms walk the tree by them, and a table edited in place from Python (m.parents[3] =
//   100) would send them outside their arrays;
// - model_data_checked refuses such a model too, and a Data that was not built for the model next to it, or
//   whose arrays were resized since (ValueError): the algorithms index Data's arrays by the model's sizes.
// The tables are checked in full only when an in-place edit was made from Python since the model last
// passed (vexil::internal::inPlaceEdits, recorded in Model::tablesChecked), so that the check costs a
// comparison in a loop of calls.
#include <boost/python.hpp>
#include <cstddef>

#include "velkor/multibody/check-data.hpp"
#include "vexil/std-vector.hpp"

namespace velkor {
namespace python {

/// Whether the tables of `model` agree (Model::inconsistentTable), checked in full only when an in-place edit
/// was made since it last passed.
inline bool tablesAgree(const Model& model) {
  const std::uint64_t edits = vexil::internal::inPlaceEdits();
  if (model.tablesChecked.value == edits) return true;
  if (model.inconsistentTable()) return false;
  model.tablesChecked.value = edits;
  return true;
}
/// Whether `data` fits `model` (dataFitsModel); after an in-place edit made from Python since its tables last
/// passed, they are compared with the model's again, since an entry edited within its range
/// (d.nvSubtree[2] = 3) sends the algorithms outside their arrays all the same.
inline bool fitsSinceLastEdit(const Model& model, const Data& data) {
  const std::uint64_t edits = vexil::internal::inPlaceEdits();
  if (data.tables_checked_at_edit != edits) data.unchecked_tables = true;
  if (!dataFitsModel(model, data)) return false;
  data.tables_checked_at_edit = edits;
  return true;
}
/// Raises ValueError naming the first inconsistent table unless the tables of `model` agree.
void requireTablesAgree(const Model& model);
/// Sets ValueError naming the first inconsistent table and returns false unless the tables of the Model at
/// `model_position` of `args` agree.
bool checkModelTables(PyObject* args, std::size_t model_position);
/// Sets RuntimeError and returns false when the Model at `model_position` of `args` has mimic joints, and
/// ValueError when its tables do not agree.
bool refuseMimicModel(PyObject* args, std::size_t model_position);
/// Sets ValueError and returns false unless the tables of the Model at `model_position` of `args` agree and the
/// Data at `data_position` fits it.
bool checkModelData(PyObject* args, std::size_t model_position, std::size_t data_position);
/// Both, the mimic refusal first, with the Model looked up once.
bool checkModelDataRefusingMimic(PyObject* args, std::size_t model_position, std::size_t data_position);

/// The same tests inside a wrapper, on the arguments Boost.Python has already converted, for the calls made
/// in loops: the policies look the Model and the Data up in the argument tuple a second time. They raise
/// the policies' errors (error_already_set) and run first, before anything is written.
void requireDataFitsModel(const Model& model, const Data& data);
void requireNoMimicAndDataFitsModel(const Model& model, const Data& data);

/// A policy that runs `Test` on the Model at `model_position` before the call.
template <bool (*Test)(PyObject*, std::size_t), class Base>
struct model_test_policy : Base {
  explicit model_test_policy(std::size_t model_position = 0) : model_position(model_position) {}

  template <class ArgumentPackage>
  bool precall(const ArgumentPackage& args) const {
    return Test(args, model_position) && Base::precall(args);
  }

  std::size_t model_position;
};

template <class Base = boost::python::default_call_policies>
using model_checked = model_test_policy<checkModelTables, Base>;

template <class Base = boost::python::default_call_policies>
struct model_data_checked : Base {
  explicit model_data_checked(std::size_t model_position = 0, std::size_t data_position = 1)
      : model_position(model_position), data_position(data_position) {}

  template <class ArgumentPackage>
  bool precall(const ArgumentPackage& args) const {
    return checkModelData(args, model_position, data_position) && Base::precall(args);
  }

  std::size_t model_position;
  std::size_t data_position;
};

template <class Base = boost::python::default_call_policies>
using mimic_not_supported_function = model_test_policy<refuseMimicModel, Base>;

/// Both tests: the mimic refusal first, then the model/data check (model at 0, data at 1). One policy rather
/// than the two above nested, so that the Model argument is looked up once.
template <class Base = boost::python::default_call_policies>
struct checked_mimic_not_supported : Base {
  template <class ArgumentPackage>
  bool precall(const ArgumentPackage& args) const {
    return checkModelDataRefusingMimic(args, 0, 1) && Base::precall(args);
  }
};

/// The policies of functions that return a constant reference into Data: the result is copied.
typedef boost::python::return_value_policy<boost::python::return_by_value> return_copy;

}  // namespace python
}  // namespace velkor
