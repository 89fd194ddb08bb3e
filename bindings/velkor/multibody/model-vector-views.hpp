#pragma once
// NumPy views of a model's parameter vectors (armature, rotor data, friction, damping, limits). A view keeps
// the Python Model alive; before an edit may reallocate those vectors (adding a joint, assigning a vector,
// replacing the whole model) the owner detaches the views: they keep the values they showed and no longer
// reach the model, so that no view ever shows freed storage.

#include <Python.h>

#include <memory>
#include <vector>

#include "bindings/velkor/containers/std-map.hpp"
#include "bindings/velkor/serialization/buffer-serialization.hpp"
#include "bindings/common/element-views.hpp"
#include "velkor/multibody/model.hpp"
#include "vexil/vexil.hpp"

namespace velkor {
namespace python {

/// The nine parameter vectors of `model`, in declaration order.
inline std::vector<Eigen::VectorXd*> modelParameterVectors(Model& model) {
  return {&model.armature,      &model.rotorInertia,  &model.rotorGearRatio,
          &model.friction,      &model.damping,       &model.effortLimit,
          &model.velocityLimit, &model.lowerPositionLimit, &model.upperPositionLimit};
}

/// `member`, one of the parameter vectors of `model`, as a NumPy array: a tracked view that keeps `owner`
/// alive when the shared-memory switch is on, else a copy (new reference).
inline PyObject* modelVectorToNumpy(Model& model, Eigen::VectorXd& member, PyObject* owner) {
  const bool view = vexil::NumpyType::sharedMemory();
  PyArrayObject* array = vexil::newArrayFromReference<Eigen::VectorXd>(member, true);
  boost::python::object wrapped = vexil::NumpyType::make(array);
  if (view && member.size() > 0) {
    std::unique_ptr<internal::ElementViewToken> token(new internal::ElementViewToken);
    token->container = &model;
    token->data = member.data();
    token->owner = owner;
    Py_INCREF(owner);
    PyObject* keeper = internal::newElementViewOwner(token.release());
    if (!keeper) boost::python::throw_error_already_set();
    vexil::setArrayOwner(array, keeper);
    Py_DECREF(keeper);
  }
  return boost::python::incref(wrapped.ptr());
}

/// Detaches every view of the parameter vectors and of the reference configurations of `model`.
inline void detachModelVectorViews(Model& model) {
  detachStdMapViews(model.referenceConfigurations);
  for (Eigen::VectorXd* member : modelParameterVectors(model)) {
    std::vector<void*>* views = internal::attachedElementViews(&model);
    if (!views) return;
    if (!member->data()) continue;
    std::vector<internal::ElementViewToken*> matching;
    for (void* entry : *views) {
      internal::ElementViewToken* t = static_cast<internal::ElementViewToken*>(entry);
      if (t->data == member->data()) matching.push_back(t);
    }
    if (matching.empty()) continue;
    Eigen::VectorXd fresh(*member);  // allocate first: a failure leaves everything attached
    std::shared_ptr<Eigen::VectorXd> kept = std::make_shared<Eigen::VectorXd>();
    kept->swap(*member);
    member->swap(fresh);
    for (internal::ElementViewToken* t : matching) {
      t->adopted = kept;
      internal::forgetElementView(t);
    }
  }
}

namespace internal {
/// A load replaces the model's vectors: their views are detached first.
template <>
struct BeforeLoad<Model> {
  static void run(Model& model) { detachModelVectorViews(model); }
};
}  // namespace internal

}  // namespace python
}  // namespace velkor
