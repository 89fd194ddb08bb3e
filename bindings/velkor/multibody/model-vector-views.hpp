#pragma once
// NumPy views of a model's parameter vectors (armature, rotor data, friction, damping, limits) and of the
// members of its elements (the lever of an inertia, the translation of a joint placement). A view keeps the
// Python Model alive; before an edit may reallocate that storage (adding a joint or a frame, assigning a
// vector, replacing the whole model) the owner detaches the views: they keep the values they showed, no
// longer reach the model and are read-only, so that no view ever shows freed storage.

#include <Python.h>

#include <vector>

#include "bindings/velkor/containers/std-map.hpp"
#include "bindings/velkor/serialization/buffer-serialization.hpp"
#include "bindings/common/member-views.hpp"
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
  return boost::python::incref(memberToNumpy<Eigen::VectorXd>(owner, model, member).ptr());
}

/// Detaches every view of the parameter vectors and of the reference configurations of `model`, and of
/// the elements of its vectors, before an edit that may reallocate them.
inline void detachModelVectorViews(Model& model) {
  detachStdMapViews(model.referenceConfigurations);
  for (Eigen::VectorXd* member : modelParameterVectors(model)) vexil::detachStorageViews(*member);
  vexil::detachElementViews(model.inertias);
  vexil::detachElementViews(model.jointPlacements);
  vexil::detachElementViews(model.joints);
  vexil::detachElementViews(model.frames);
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
