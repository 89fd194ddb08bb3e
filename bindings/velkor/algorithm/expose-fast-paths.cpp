// Fast paths for the algorithm calls made in loops: rnea, crba, aba, forwardKinematics (q; q, v; q, v, a),
// computeJointJacobians and integrate, called with positional arguments. Each takes only the common form of
// its call, a Model whose tables agree and its Data (exactly as the registered function would find them) and
// float64 vectors of the right sizes that own their memory, which are then read in place; it makes the same
// library call and returns the same result as the registered overload. Any other call (keywords, another
// overload, an array that would be converted or copied, a model whose tables were broken by an edit, a Data
// that does not fit the Model, a model with mimic joints where they are refused) is handed to the registered
// function, which converts, checks and raises as before (bindings/common/fast-path.hpp).
// The returned arrays are the registered calls' own: new C-ordered arrays that only the caller holds.
#include <boost/python.hpp>

#include "bindings/common/fast-path.hpp"
#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/algorithm/symmetric-crba.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "velkor/algorithm/aba.hpp"
#include "velkor/algorithm/crba.hpp"
#include "velkor/algorithm/jacobian.hpp"
#include "velkor/algorithm/joint-configuration.hpp"
#include "velkor/algorithm/kinematics.hpp"
#include "velkor/algorithm/rnea.hpp"
#include "velkor/multibody/check-data.hpp"
#include "vexil/input-array.hpp"
#include "vexil/eigen-to-python.hpp"
#include "vexil/numpy.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace fast_paths {

typedef Eigen::Ref<const Eigen::VectorXd> VectorView;
typedef Eigen::Map<const Eigen::VectorXd> VectorMap;

/// The C++ object of a registered class that `object` holds or is derived from, as the registered overload's
/// reference argument finds it; null when there is none.
template <typename T>
T* registeredObject(PyObject* object) {
  return static_cast<T*>(bp::converter::get_lvalue_from_python(object, bp::converter::registered<T>::converters));
}

/// Whether `object` is a NumPy array of `size` float64 entries, one-dimensional, that the registered
/// conversion would copy unchanged and that can be read in place instead (vexil::canViewInputInPlace: it owns
/// its memory, so it is no view of what the call writes).
bool isVectorArgument(PyObject* object, Eigen::Index size) {
  if (Py_TYPE(object) != vexil::getPyArrayType()) return false;
  PyArrayObject* array = reinterpret_cast<PyArrayObject*>(object);
  return PyArray_NDIM(array) == 1 && PyArray_DIMS(array)[0] == size && PyArray_TYPE(array) == NPY_DOUBLE &&
         vexil::canViewInputInPlace<Eigen::VectorXd>(array);
}

VectorMap vectorArgument(PyObject* object) {
  PyArrayObject* array = reinterpret_cast<PyArrayObject*>(object);
  return VectorMap(static_cast<const double*>(PyArray_DATA(array)), PyArray_DIMS(array)[0]);
}

/// `value` as the registered conversion of a copied result gives it: a new C-ordered array.
template <typename T>
PyObject* resultCopy(const T& value) {
  return reinterpret_cast<PyObject*>(vexil::newArrayFromMatrix<T>(value));
}

/// The Model of args[0] when it is one whose tables agree, else null.
const Model* consistentModel(PyObject* const* args) {
  const Model* model = registeredObject<Model>(args[0]);
  return model != nullptr && tablesAgree(*model) ? model : nullptr;
}

/// The Model and the Data of args[0] and args[1]; take() is false unless both are there, the model's tables
/// agree and the Data fits the Model.
struct ModelDataCall {
  const Model* model = nullptr;
  Data* data = nullptr;

  bool take(PyObject* const* args) {
    model = consistentModel(args);
    data = model == nullptr ? nullptr : registeredObject<Data>(args[1]);
    return data != nullptr && fitsSinceLastEdit(*model, *data);
  }
};

PyObject* rneaFast(PyObject* const* args, Py_ssize_t nargs) {
  ModelDataCall call;
  if (nargs != 5 || !call.take(args) || !isVectorArgument(args[2], call.model->nq) ||
      !isVectorArgument(args[3], call.model->nv) || !isVectorArgument(args[4], call.model->nv))
    return nullptr;
  return resultCopy(impl::rnea(*call.model, *call.data, VectorView(vectorArgument(args[2])),
                               VectorView(vectorArgument(args[3])), VectorView(vectorArgument(args[4]))));
}

PyObject* crbaFast(PyObject* const* args, Py_ssize_t nargs) {
  ModelDataCall call;
  if (nargs != 3 || !call.take(args) || !isVectorArgument(args[2], call.model->nq)) return nullptr;
  return symmetricCrba(*call.model, *call.data, VectorView(vectorArgument(args[2])), Convention::LOCAL);
}

PyObject* abaFast(PyObject* const* args, Py_ssize_t nargs) {
  ModelDataCall call;
  if (nargs != 5 || !call.take(args) || !call.model->mimicking_joints.empty() ||
      !isVectorArgument(args[2], call.model->nq) || !isVectorArgument(args[3], call.model->nv) ||
      !isVectorArgument(args[4], call.model->nv))
    return nullptr;
  return resultCopy(abaLocalConvention(*call.model, *call.data, VectorView(vectorArgument(args[2])),
                                       VectorView(vectorArgument(args[3])), VectorView(vectorArgument(args[4]))));
}

PyObject* forwardKinematicsFast(PyObject* const* args, Py_ssize_t nargs) {
  ModelDataCall call;
  if (nargs < 3 || nargs > 5 || !call.take(args) || !isVectorArgument(args[2], call.model->nq)) return nullptr;
  for (Py_ssize_t k = 3; k < nargs; ++k)
    if (!isVectorArgument(args[k], call.model->nv)) return nullptr;
  const VectorView q(vectorArgument(args[2]));
  if (nargs == 3) {
    impl::forwardKinematics(*call.model, *call.data, q);
  } else if (nargs == 4) {
    impl::forwardKinematics(*call.model, *call.data, q, VectorView(vectorArgument(args[3])));
  } else {
    impl::forwardKinematics(*call.model, *call.data, q, VectorView(vectorArgument(args[3])),
                            VectorView(vectorArgument(args[4])));
  }
  Py_RETURN_NONE;
}

PyObject* computeJointJacobiansFast(PyObject* const* args, Py_ssize_t nargs) {
  ModelDataCall call;
  if (nargs != 3 || !call.take(args) || !isVectorArgument(args[2], call.model->nq)) return nullptr;
  return resultCopy(impl::computeJointJacobians(*call.model, *call.data, VectorView(vectorArgument(args[2]))));
}

PyObject* integrateFast(PyObject* const* args, Py_ssize_t nargs) {
  const Model* model = nargs == 3 ? consistentModel(args) : nullptr;
  if (model == nullptr || !isVectorArgument(args[1], model->nq) || !isVectorArgument(args[2], model->nv))
    return nullptr;
  const Eigen::VectorXd result =
      integrate(*model, VectorView(vectorArgument(args[1])), VectorView(vectorArgument(args[2])));
  return resultCopy(result);
}

}  // namespace fast_paths

void exposeFastPaths() {
  using namespace fast_paths;
  PyObject* scope = bp::scope().ptr();
  bindings::installFastPath<&rneaFast>(scope, "rnea");
  bindings::installFastPath<&crbaFast>(scope, "crba");
  bindings::installFastPath<&abaFast>(scope, "aba");
  bindings::installFastPath<&forwardKinematicsFast>(scope, "forwardKinematics");
  bindings::installFastPath<&computeJointJacobiansFast>(scope, "computeJointJacobians");
  bindings::installFastPath<&integrateFast>(scope, "integrate");
}

}  // namespace python
}  // namespace velkor
