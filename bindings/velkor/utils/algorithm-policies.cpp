#include "bindings/velkor/utils/algorithm-policies.hpp"

#include "velkor/multibody/check-data.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace {
const char* const kMimicMessage = "This algorithm does not support Joint Mimic type in the model.";
const char* const kDataMessage =
    "The Data object does not fit the Model: build it with model.createData() (and do not resize its arrays).";
}  // namespace

bool refuseMimicModel(PyObject* args, std::size_t model_position) {
  // Boost.Python has already merged keyword arguments into position order and checked that they convert.
  bp::extract<const Model&> model(PyTuple_GET_ITEM(args, model_position));
  if (!model().mimicking_joints.empty()) {
    PyErr_SetString(PyExc_RuntimeError, kMimicMessage);
    return false;
  }
  return true;
}

bool checkModelData(PyObject* args, std::size_t model_position, std::size_t data_position) {
  bp::extract<const Model&> model(PyTuple_GET_ITEM(args, model_position));
  bp::extract<const Data&> data(PyTuple_GET_ITEM(args, data_position));
  if (!dataFitsModel(model(), data())) {
    PyErr_SetString(PyExc_ValueError, kDataMessage);
    return false;
  }
  return true;
}

}  // namespace python
}  // namespace velkor
