// The class GeometryData.
#include <boost/python.hpp>
#include <memory>

#include "bindings/velkor/multibody/geometry.hpp"
#include "bindings/velkor/utils/address.hpp"
#include "bindings/velkor/utils/copyable.hpp"
#include "bindings/velkor/utils/printable.hpp"
#include "bindings/velkor/utils/registered-class.hpp"
#include "bindings/velkor/utils/wrapped-member.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace {

typedef bp::class_<GeometryData> GeometryDataClass;

/// A vector member read in place (keeping the data alive) and written as a copy.
template <typename T, T GeometryData::*member>
void defVectorMember(GeometryDataClass& cl, const char* name, const char* doc) {
  struct Access {
    static bp::object get(bp::back_reference<GeometryData&> self) {
      return wrappedMember<GeometryData>(self, self.get().*member);
    }
    static void set(GeometryData& self, const T& value) {
      if (&(self.*member) != &value) self.*member = value;
    }
  };
  cl.add_property(name, &Access::get, &Access::set, doc);
}

}  // namespace

void exposeGeometryData() {
  if (linkRegisteredClass<GeometryData>()) return;
  GeometryDataClass cl("GeometryData", "Geometry data linked to a Geometry Model and a Data struct.", bp::no_init);
  // The data keeps its model alive: what it holds per pair refers to the model's geometry objects.
  cl.def(bp::init<const GeometryModel&>((bp::arg("self"), bp::arg("geometry_model")),
                                        "Default constructor from a given GeometryModel.")[bp::with_custodian_and_ward<1, 2>()]);
  defVectorMember<GeometryData::SE3Vector, &GeometryData::oMg>(
      cl, "oMg",
      "Vector of collision objects placement relative to the world frame.\nnote: These quantities have to be "
      "updated by calling updateGeometryPlacements.");
  defVectorMember<std::vector<bool>, &GeometryData::activeCollisionPairs>(cl, "activeCollisionPairs",
                                                                          "Vector of active CollisionPairs");
  defVectorMember<std::vector<double>, &GeometryData::radius>(
      cl, "radius",
      "Vector of radius of bodies, i.e. the distance between the further point of the geometry object from the "
      "joint center.\nnote: This radius information might be usuful in continuous collision checking");
  cl.def("fillInnerOuterObjectMaps", &GeometryData::fillInnerOuterObjectMaps,
         (bp::arg("self"), bp::arg("geometry_model")), "Fill inner and outer objects maps")
      .def("activateCollisionPair", &GeometryData::activateCollisionPair, (bp::arg("self"), bp::arg("pair_id")),
           "Activate the collsion pair pair_id in geomModel.collisionPairs if it exists.\nnote: Only active pairs "
           "are check for collision and distance computations.")
      .def("setGeometryCollisionStatus", &GeometryData::setGeometryCollisionStatus,
           (bp::arg("self"), bp::arg("geom_model"), bp::arg("geom_id"), bp::arg("enable_collision")),
           "Enable or disable collision for the given geometry given by its geometry id with all the other "
           "geometries registered in the list of collision pairs.")
      .def("setActiveCollisionPairs", &GeometryData::setActiveCollisionPairs,
           (bp::arg("self"), bp::arg("geometry_model"), bp::arg("collision_map"), bp::arg("upper") = true),
           "Set the collision pair association from a given input array.\nEach entry of the input matrix defines "
           "the activation of a given collision pair.")
      .def("deactivateCollisionPair", &GeometryData::deactivateCollisionPair, (bp::arg("self"), bp::arg("pair_id")),
           "Deactivate the collsion pair pair_id in geomModel.collisionPairs if it exists.")
      .def("deactivateAllCollisionPairs", &GeometryData::deactivateAllCollisionPairs, bp::arg("self"),
           "Deactivate all collision pairs.")
      .def(bp::self == bp::self)
      .def(bp::self != bp::self);
  bp::register_ptr_to_python<std::shared_ptr<GeometryData>>();
  cl.def(defPrintable<GeometryData>())
      .def(defCopyable<GeometryData>())
      .def(PendingArchiveMethods<GeometryData>())
      .def(defAddress<GeometryData>());
}

}  // namespace python
}  // namespace velkor
