// The class GeometryModel.
#include <boost/python.hpp>
#include <memory>

#include "bindings/common/keep-value.hpp"
#include "bindings/velkor/multibody/geometry.hpp"
#include "bindings/velkor/multibody/stable-model-policy.hpp"
#include "bindings/velkor/utils/address.hpp"
#include "bindings/common/copyable.hpp"
#include "bindings/velkor/utils/printable.hpp"
#include "bindings/common/registered-class.hpp"
#include "bindings/common/member-references.hpp"
#include "bindings/common/member-views.hpp"
#include "vexil/eigen-register.hpp"
#include "vexil/eigen-to-python.hpp"
#include "vexil/vexil.hpp"
#include "vexil/reinit.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_geometry_model {

// Makes GeometryModel usable from Python, with its objects and collision pairs read in place and
// its pair table read as a NumPy array. Adding or removing an object goes through wrappers that
// detach the array views first, because these calls may replace the storage the views show. Data
// created from a model keeps that model alive, whether it comes from createData or from the
// GeometryData constructor. exposeGeometryModel registers the class once, together with the
// boolean matrix converters that its pair maps and those of GeometryData use.
GeomIndex getNgeoms(const GeometryModel& self) { return self.ngeoms; }
// The result refers to the model's own vector, so edits made through it change the model. The
// Python object is passed along with the member so that the reference can keep its owner alive.
bp::object getGeometryObjects(bp::back_reference<GeometryModel&> self) {
  return memberReference<GeometryModel>(self, self.get().geometryObjects);
}
bp::object getCollisionPairs(bp::back_reference<GeometryModel&> self) {
  return memberReference<GeometryModel>(self, self.get().collisionPairs);
}
/// A view of the pair table (its storage changes when an object is added or removed: the view is detached
/// then). The model's functions check what they read from it.
bp::object getCollisionPairMapping(bp::back_reference<GeometryModel&> self) {
  // Each read asks for the array anew, so reading the property again after an object was added
  // gives the current table, while an array read before keeps its old values.
  return memberToNumpy<GeometryModel::MatrixXi>(self, self.get().collisionPairMapping);
}

// The steps run in a fixed order: copy the argument, detach the views, then let the model grow.
// For model.addGeometryObject(model.geometryObjects[0]) the argument lies inside the vector being
// extended, and the local copy stays valid whatever happens to that element.
GeomIndex addObject(GeometryModel& self, const GeometryObject& object) {
  const GeometryObject added(object);  // `object` may be an element of the vector that moves
  // Must come before the add: afterwards the old storage may be gone, and there would be nothing
  // left to copy the values of the views from.
  detachGeometryModelViews(self);
  return self.addGeometryObject(added);
}
GeomIndex addObjectOnModel(GeometryModel& self, const GeometryObject& object, const Model& model) {
  // Copied for the same reason as in addObject; the model argument is only read.
  const GeometryObject added(object);
  detachGeometryModelViews(self);
  return self.addGeometryObject(added, model);
}
void removeObject(GeometryModel& self, const std::string& name) {
  // The views are detached before the name is looked up, so they are detached even if the removal
  // then fails. The name itself is a string converted from the Python argument, not a reference to
  // the name of the object being removed.
  detachGeometryModelViews(self);
  self.removeGeometryObject(name);
}
// Returns by value, so Python owns the new data. The tie to the model is not made here but by the
// call policy at registration, where 0 is the result and 1 the model; the constructor of
// GeometryData uses 1 and 2 for the same two roles.
GeometryData createData(const GeometryModel& self) { return GeometryData(self); }
// Registered without a keep-alive policy: the clone does not hold on to the model it came from.
GeometryModel clone(const GeometryModel& self) { return self.clone(); }

}  // namespace expose_geometry_model

// The two addGeometryObject overloads are told apart by the presence of a model argument. The pair
// methods are bound straight to the C++ members, without a detach: a new method that adds or
// removes objects needs a wrapper like addObject instead.
void exposeGeometryModel() {
  using namespace expose_geometry_model;
  // A true result skips the matrix converters and the shared_ptr conversion as well as the class.
  if (linkRegisteredClass<GeometryModel>()) return;
  // The boolean maps of setCollisionPairs and setActiveCollisionPairs.
  vexil::registerMatrixConverters<GeometryModel::MatrixXb>();
  vexil::keepOldValueOnReinit<GeometryModel>();  // geometry data, managers and callbacks keep its address
  bp::class_<GeometryModel>("GeometryModel",
                            "Geometry model containing the collision or visual geometries associated to a model.",
                            bp::no_init)
      .def(bp::init<>(bp::arg("self"), "Default constructor"))
      .def(bp::init<const GeometryModel&>((bp::arg("self"), bp::arg("other")),
                                          "Copy constructor"))
      .add_property("ngeoms", &getNgeoms, "Number of geometries contained in the Geometry Model.")
      .add_property("geometryObjects", &getGeometryObjects, "Vector of geometries objects.")
      .def("addGeometryObject", &addObject, (bp::arg("self"), bp::arg("geometry_object")),
           "Add a GeometryObject to a GeometryModel.\nParameters\n\tgeometry_object : a GeometryObject\n")
      .def("addGeometryObject", &addObjectOnModel, (bp::arg("self"), bp::arg("geometry_object"), bp::arg("model")),
           "Add a GeometryObject to a GeometryModel and set its parent joint by reading its value in the model.\n"
           "Parameters\n\tgeometry_object : a GeometryObject\n\tmodel : a Model of the system\n")
      .def("removeGeometryObject", &removeObject, (bp::arg("self"), bp::arg("name")),
           "Remove a GeometryObject. Remove also the collision pairs that contain the object.")
      .def("getGeometryId", &GeometryModel::getGeometryId, (bp::arg("self"), bp::arg("name")),
           "Returns the index of a GeometryObject given by its name.")
      .def("existGeometryName", &GeometryModel::existGeometryName, (bp::arg("self"), bp::arg("name")),
           "Checks if a GeometryObject  given by its name exists.")
      // The data keeps its model alive: what it holds per pair refers to the model's geometry objects.
      .def("createData", &createData, StableGeometryModel<0, FunctorsKeepGeometryModel<0, 1, KeepWardValuePostcall<0, 1>>>(),
           bp::arg("self"), "Create a GeometryData associated to the current model.")
      .def("clone", &clone, bp::arg("self"), "Create a deep copy of *this.")
      .add_property("collisionPairs", &getCollisionPairs, "Vector of collision pairs.")
      .add_property("collisionPairMapping", &getCollisionPairMapping,
                    "Matrix relating the collision pair ID to a pair of two GeometryObject indexes.")
      .def("addCollisionPair", &GeometryModel::addCollisionPair, (bp::arg("self"), bp::arg("collision_pair")),
           "Add a collision pair given by the index of the two collision objects.")
      .def("addAllCollisionPairs", &GeometryModel::addAllCollisionPairs,
           "Add all collision pairs.\nnote : collision pairs between geometries having the same parent joint are "
           "not added.")
      .def("setCollisionPairs", &GeometryModel::setCollisionPairs,
           (bp::arg("self"), bp::arg("collision_map"), bp::arg("upper") = true),
           "Set the collision pairs from a given input array.\nEach entry of the input matrix defines the "
           "activation of a given collision pair(map[i,j] == True means that the pair (i,j) is active).")
      .def("removeCollisionPair", &GeometryModel::removeCollisionPair, (bp::arg("self"), bp::arg("collision_pair")),
           "Remove a collision pair.")
      .def("removeAllCollisionPairs", &GeometryModel::removeAllCollisionPairs, "Remove all collision pairs.")
      .def("existCollisionPair", &GeometryModel::existCollisionPair, (bp::arg("self"), bp::arg("collision_pair")),
           "Check if a collision pair exists.")
      .def("findCollisionPair", &GeometryModel::findCollisionPair, (bp::arg("self"), bp::arg("collision_pair")),
           "Return the index of a collision pair.")
      .def(bp::self == bp::self)
      .def(bp::self != bp::self)
      .def(defPrintable<GeometryModel>())
      .def(SerializableMethods<GeometryModel>())
      .def(defCopyable<GeometryModel>())
      .def(defAddress<GeometryModel>())
      .def(TextArchivePickle<GeometryModel>());
  // Lets C++ functions that return a shared_ptr<GeometryModel> hand it to Python, which the class,
  // holding its value directly, does not provide by itself.
  bp::register_ptr_to_python<std::shared_ptr<GeometryModel>>();
}

}  // namespace python
}  // namespace velkor
