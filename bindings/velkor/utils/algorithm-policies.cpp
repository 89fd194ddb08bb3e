/*
 * Tests a Model, and the Data passed with it, before an algorithm runs, and turns a failed test
 * into a Python error. The bool functions read the argument tuple and return false with the error
 * set, while the require functions take references and throw error_already_set. Both forms share
 * the helpers that set the table and Data errors, so the messages are the same. Where the tests
 * are combined, mimic joints come first, then the model's tables, then the Data, which is compared
 * only with tables that have passed.
 */
#include "bindings/velkor/utils/algorithm-policies.hpp"

#include <string>

#include "velkor/multibody/check-data.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace {
const char* const kMimicMessage = "This algorithm does not support Joint Mimic type in the model.";
const char* const kDataMessage =
    "The Data object does not fit the Model: build it with model.createData() (and do not resize its arrays).";

// The table's name is looked up again for the message, a cost paid only on failure.
bool tablesAgreeOrSetError(const Model& model) {
  if (tablesAgree(model)) return true;
  const std::string message = std::string("The Model's table ") + model.inconsistentTable() +
                              " does not agree with the rest of the model (was it edited in place?)";
  PyErr_SetString(PyExc_ValueError, message.c_str());
  return false;
}

/// The error of a Data that does not fit: a loaded Data whose tables are not the model's names the first.
void setDataError(const Model& model, const Data& data) {
  // Null means that no table differs, so the misfit lies elsewhere and the general message
  // applies.
  const char* table = uncheckedTableDiffering(model, data);
  if (table == nullptr) {
    PyErr_SetString(PyExc_ValueError, kDataMessage);
    return;
  }
  // The joint data name the joint and the part that differs.
  const std::string detail = std::string(table) == "joints" ? jointDataDifference(model, data) + "; " : "";
  const std::string message = std::string("The Data object does not fit the Model: its table ") + table +
                              " differs from the one the model gives (" + detail +
                              "was it loaded from the Data of another model?)";
  PyErr_SetString(PyExc_ValueError, message.c_str());
}

bool dataFits(const Model& model, PyObject* args, std::size_t data_position) {
  // Returns at once on failure, keeping the error already set and leaving the Data unread.
  if (!tablesAgreeOrSetError(model)) return false;
  // PyTuple_GET_ITEM does no bounds check and returns a borrowed reference, so the position has to
  // lie within the tuple.
  bp::extract<const Data&> data(PyTuple_GET_ITEM(args, data_position));
  if (!fitsSinceLastEdit(model, data())) {
    setDataError(model, data());
    return false;
  }
  return true;
}
}  // namespace

void requireTablesAgree(const Model& model) {
  if (!tablesAgreeOrSetError(model)) bp::throw_error_already_set();
}

bool checkModelTables(PyObject* args, std::size_t model_position) {
  // Boost.Python has already merged keyword arguments into position order and checked that they convert.
  bp::extract<const Model&> model(PyTuple_GET_ITEM(args, model_position));
  return tablesAgreeOrSetError(model());
}

bool refuseMimicModel(PyObject* args, std::size_t model_position) {
  bp::extract<const Model&> model(PyTuple_GET_ITEM(args, model_position));
  // A model with mimic joints and inconsistent tables gets the RuntimeError.
  if (!model().mimicking_joints.empty()) {
    PyErr_SetString(PyExc_RuntimeError, kMimicMessage);
    return false;
  }
  return tablesAgreeOrSetError(model());
}

bool checkModelData(PyObject* args, std::size_t model_position, std::size_t data_position) {
  bp::extract<const Model&> model(PyTuple_GET_ITEM(args, model_position));
  return dataFits(model(), args, data_position);
}

void requireDataFitsModel(const Model& model, const Data& data) {
  requireTablesAgree(model);
  if (fitsSinceLastEdit(model, data)) return;
  setDataError(model, data);
  // Turns the pending Python error into the C++ exception that Boost.Python hands back to the
  // caller.
  bp::throw_error_already_set();
}

void requireNoMimicAndDataFitsModel(const Model& model, const Data& data) {
  if (!model.mimicking_joints.empty()) {
    PyErr_SetString(PyExc_RuntimeError, kMimicMessage);
    bp::throw_error_already_set();
  }
  requireDataFitsModel(model, data);
}

bool checkModelDataRefusingMimic(PyObject* args, std::size_t model_position, std::size_t data_position) {
  bp::extract<const Model&> extracted(PyTuple_GET_ITEM(args, model_position));
  // Refers to the object inside the argument tuple, which outlives this call.
  const Model& model = extracted();
  if (!model.mimicking_joints.empty()) {
    PyErr_SetString(PyExc_RuntimeError, kMimicMessage);
    return false;
  }
  return dataFits(model, args, data_position);
}

}  // namespace python
}  // namespace velkor
