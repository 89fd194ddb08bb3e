// Collision tests and distances over a geometry model and its data.
#include <boost/python.hpp>

#include "bindings/common/member-references.hpp"
#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "bindings/velkor/algorithm/broadphase-registration.hpp"
#include "velkor/algorithm/geometry-collision.hpp"
#include "vexil/reinit.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_geometry_collision {

// The request is a mutable reference, so Python must pass an existing CollisionRequest object, and
// any change the library makes to it is seen by the caller.
bool collisionWithRequest(const GeometryModel& geometry_model, GeometryData& geometry_data,
                          const PairIndex pair_index, ostrel::CollisionRequest& collision_request) {
  return computeCollision(geometry_model, geometry_data, pair_index, collision_request);
}
bool collisionOfPair(const GeometryModel& geometry_model, GeometryData& geometry_data, const PairIndex pair_index) {
  return computeCollision(geometry_model, geometry_data, pair_index);
}
// Takes no configuration: the test uses the geometry placements already in geometry_data, which
// must be current for the result to mean anything.
bool collisionsAtPlacements(const GeometryModel& geometry_model, GeometryData& geometry_data, const bool stop) {
  return computeCollisions(geometry_model, geometry_data, stop);
}
// Starts from q, updating the geometry before the tests, so model, data and both geometry objects
// are needed together.
bool collisionsAtConfiguration(const Model& model, Data& data, const GeometryModel& geometry_model,
                               GeometryData& geometry_data, const Eigen::VectorXd& q, const bool stop) {
  return computeCollisions(model, data, geometry_model, geometry_data, q, stop);
}
// Like collisionsAtPlacements, depends on placements set earlier; the returned number is passed on
// from the library as it is.
std::size_t distancesAtPlacements(const GeometryModel& geometry_model, GeometryData& geometry_data) {
  return computeDistances(geometry_model, geometry_data);
}
std::size_t distancesAtConfiguration(const Model& model, Data& data, const GeometryModel& geometry_model,
                                     GeometryData& geometry_data, const Eigen::VectorXd& q) {
  return computeDistances(model, data, geometry_model, geometry_data, q);
}
/// The data's own entry of the pair, as an element of its vector of distance results reached through the value
/// that the data holds now: it finds the entry wherever the vector moves it, and goes on with that value,
/// which the data keeps (keepValueForLife), across a new __init__ of the data.
bp::object distanceOfPair(const GeometryModel& geometry_model, bp::back_reference<GeometryData&> geometry_data,
                          const PairIndex pair_index) {
  // Runs first, so that the entry looked up below already holds the new distance for this pair.
  computeDistance(geometry_model, geometry_data.get(), pair_index);
  // The value has to be kept before a reference to it is handed out, or a new __init__ of the data
  // could leave the returned entry without its owner.
  vexil::keepValueForLife(geometry_data.source().ptr());
  const bp::object value = stableReference(geometry_data.source().ptr(), geometry_data.get());
  // The back reference is built on value, not on the original Python object, so the vector
  // reference hangs on the value the data holds now and does not follow a later replacement.
  const bp::object results =
      memberReference(bp::back_reference<GeometryData&>(value.ptr(), geometry_data.get()),
                      geometry_data.get().distanceResults);
  // Indexing a bp::object gives a lazy proxy; making a bp::object of it performs the lookup here,
  // and what is returned is the element itself.
  return bp::object(results[pair_index]);
}
void bodyRadius(const Model& model, const GeometryModel& geometry_model, GeometryData& geometry_data) {
  computeBodyRadius(model, geometry_model, geometry_data);
}

}  // namespace expose_geometry_collision

// Overloads that share a name are told apart by their argument count. Only functions that take a
// Model carry a checking policy, since the others have nothing for it to compare.
void exposeGeometryCollision() {
  using namespace expose_geometry_collision;
  const char* collision_doc =
      "Check if the collision objects of a collision pair for a given Geometry Model and Data are in collision.\n"
      "The collision pair is given by the two index of the collision objects.";
  bp::def("computeCollision", &collisionWithRequest,
          (bp::arg("geometry_model"), bp::arg("geometry_data"), bp::arg("pair_index"), bp::arg("collision_request")),
          collision_doc);
  bp::def("computeCollision", &collisionOfPair,
          (bp::arg("geometry_model"), bp::arg("geometry_data"), bp::arg("pair_index")), collision_doc);
  // With the default this accepts two or three arguments, while the overload from a configuration
  // takes five or six, so the ranges never meet. Omitting the flag passes false, and the library
  // is not asked to stop early.
  bp::def("computeCollisions", &collisionsAtPlacements,
          (bp::arg("geometry_model"), bp::arg("geometry_data"), bp::arg("stop_at_first_collision") = false),
          "Determine if all collision pairs are effectively in collision or not.");
  bp::def("computeCollisions", &collisionsAtConfiguration, model_data_checked<>(),
          (bp::arg("model"), bp::arg("data"), bp::arg("geometry_model"), bp::arg("geometry_data"), bp::arg("q"),
           bp::arg("stop_at_first_collision") = false),
          "Update the geometry for a given configuration and determine if all collision pairs are effectively in "
          "collision or not.");
  // The result is the data's own entry: it keeps the geometry data (argument 2) alive.
  bp::def("computeDistance", &distanceOfPair,
          (bp::arg("geometry_model"), bp::arg("geometry_data"), bp::arg("pair_index")),
          "Compute the distance between the two geometry objects of a given collision pair for a GeometryModel "
          "and associated GeometryData.");
  bp::def("computeDistances", &distancesAtPlacements, (bp::arg("geometry_model"), bp::arg("geometry_data")),
          "Compute the distance between each collision pair for a given GeometryModel and associated "
          "GeometryData.");
  bp::def("computeDistances", &distancesAtConfiguration, model_data_checked<>(),
          (bp::arg("model"), bp::arg("data"), bp::arg("geometry_model"), bp::arg("geometry_data"), bp::arg("q")),
          "Update the geometry for a given configuration and compute the distance between each collision pair");
  // There is a Model but no Data among the arguments, so the policy here is the one for the model
  // alone.
  bp::def("computeBodyRadius", &bodyRadius, model_checked<>(),
          (bp::arg("model"), bp::arg("geometry_model"), bp::arg("geometry_data")),
          "Compute the radius of the geometry volumes attached to every joints.");
  // The broad-phase managers are registered from here, so calling exposeGeometryCollision is
  // enough to expose them as well.
  exposeBroadPhaseManagers();
}

}  // namespace python
}  // namespace velkor
