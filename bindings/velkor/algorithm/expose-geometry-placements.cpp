// updateGeometryPlacements: the world placements of the geometry objects.
#include <boost/python.hpp>

#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "velkor/algorithm/geometry.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_geometry_placements {

// Gives Python one function name, updateGeometryPlacements, with two overloads told apart by the
// presence of q. With q the call takes data as mutable and may write to it; without q the
// placements rest on the joint placements data already holds, so those must be up to date first.
// Both return nothing and leave their result in geometry_data.
void updateFromConfiguration(const Model& model, Data& data, const GeometryModel& geometry_model,
                             GeometryData& geometry_data, const Eigen::VectorXd& q) {
  updateGeometryPlacements(model, data, geometry_model, geometry_data, q);
}
// data is const here, so nothing in it is refreshed: after a change of q, an earlier kinematics
// call has to update it.
void updateFromData(const Model& model, const Data& data, const GeometryModel& geometry_model,
                    GeometryData& geometry_data) {
  updateGeometryPlacements(model, data, geometry_model, geometry_data);
}

}  // namespace expose_geometry_placements

void exposeGeometryPlacements() {
  using namespace expose_geometry_placements;
  bp::def("updateGeometryPlacements", &updateFromConfiguration, model_data_checked<>(),
          (bp::arg("model"), bp::arg("data"), bp::arg("geometry_model"), bp::arg("geometry_data"), bp::arg("q")),
          "Update the placement of the collision objects according to the current configuration.\nThe algorithm "
          "also updates the current placement of the joint in Data.");
  bp::def("updateGeometryPlacements", &updateFromData, model_data_checked<>(),
          (bp::arg("model"), bp::arg("data"), bp::arg("geometry_model"), bp::arg("geometry_data")),
          "Update the placement of the collision objects according to the current joint placement stored in data.");
}

}  // namespace python
}  // namespace velkor
