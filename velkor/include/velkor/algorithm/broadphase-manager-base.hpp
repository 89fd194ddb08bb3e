#pragma once
// What the broad-phase manager over a geometry model and its tree form share: the model, the geometry
// model and the geometry data they refer to (none owned), and the test of a callback against them.

#include <stdexcept>
#include <string>

#include "velkor/algorithm/geometry-callbacks.hpp"
#include "velkor/multibody/geometry-data.hpp"
#include "velkor/multibody/geometry-model.hpp"
#include "velkor/multibody/model.hpp"

namespace velkor {

/// Base of the broad-phase managers (static dispatch to Derived: check, update, collide).
template <typename Derived>
class BroadPhaseManagerBase {
 public:
  typedef ModelTpl<double, 0, JointCollectionDefaultTpl> Model;

  BroadPhaseManagerBase(const Model* model, const GeometryModel* geometry_model, GeometryData* geometry_data)
      : model_ptr(required(model, "model")),
        geometry_model_ptr(required(geometry_model, "geometry_model")),
        geometry_data_ptr(required(geometry_data, "geometry_data")) {}

  const Model& getModel() const { return *model_ptr; }
  const GeometryModel& getGeometryModel() const { return *geometry_model_ptr; }
  GeometryData& getGeometryData() const { return *geometry_data_ptr; }

  Derived& derived() { return static_cast<Derived&>(*this); }
  const Derived& derived() const { return static_cast<const Derived&>(*this); }

  /// Whether the callback was made for this very geometry model and geometry data.
  bool check(const CollisionCallBackBase& callback) const {
    return &callback.geometry_model == geometry_model_ptr && &callback.geometry_data == geometry_data_ptr;
  }

 protected:
  template <typename T>
  static T* required(T* pointer, const char* name) {
    if (pointer == nullptr) throw std::invalid_argument(std::string("The broad-phase manager needs a ") + name + ".");
    return pointer;
  }

  const Model* model_ptr;
  const GeometryModel* geometry_model_ptr;
  GeometryData* geometry_data_ptr;
};

}  // namespace velkor
