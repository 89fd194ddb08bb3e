// The class GeometryData.
#include <boost/python.hpp>
#include <memory>
#include <type_traits>

#include "bindings/common/keep-value.hpp"
#include "bindings/velkor/multibody/geometry.hpp"
#include "bindings/velkor/multibody/stable-model-policy.hpp"
#include "bindings/velkor/utils/address.hpp"
#include "bindings/velkor/utils/printable.hpp"
#include "bindings/common/registered-class.hpp"
#include "bindings/common/element-views.hpp"
#include "bindings/common/member-references.hpp"
#include "vexil/reinit.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_geometry_data {

// Makes GeometryData usable from Python, with its per-pair and per-object vectors as properties
// and its activation and margin functions as methods. Most of the work is about lifetimes: the
// data refers to geometry objects of its model, so construction ties the model to the data, a copy
// ties itself to its source, and assigned functor vectors are tied to the data that receives them.
// defVectorMember produces the vector properties from one template, reading in place and writing
// by copy. exposeGeometryData registers everything once.
typedef bp::class_<GeometryData> GeometryDataClass;

/// A vector member read in place (keeping the data alive) and written as a copy. `KeepValue`: the data also
/// keeps the assigned object alive (functors refer to the geometry objects of the model they came from).
template <typename T, T GeometryData::*member, bool KeepValue = false>
void defVectorMember(GeometryDataClass& cl, const char* name, const char* doc) {
  // A local struct with static functions gives each instantiation its own pair of plain function
  // pointers, which Boost.Python can wrap; the member pointer is a template argument and needs no
  // storage.
  struct Access {
    static bp::object get(bp::back_reference<GeometryData&> self) {
      // Because the vector is read in place, a Python edit such as data.activeCollisionPairs[3] =
      // False changes the data itself without going through set.
      return memberReference<GeometryData>(self, self.get().*member);
    }
    static void set(GeometryData& self, const T& value) {
      // Reading gives the member itself, so data.radius = data.radius arrives here with value and
      // member at the same address. The test turns that into a no-op instead of copying a vector
      // onto itself.
      if (&(self.*member) != &value) assignVector(self.*member, value);
    }
  };
  // In Boost.Python numbering, argument 1 is the data and argument 2 the assigned object. The tie
  // is made on every assignment and ends with the data, so values assigned earlier and since
  // replaced also stay alive until then.
  typedef typename std::conditional<KeepValue, bp::with_custodian_and_ward<1, 2>, bp::default_call_policies>::type
      SetPolicy;
  // The setter goes through make_function because that is where a call policy can be attached. The
  // getter needs none: it receives the Python object through back_reference and passes it to
  // memberReference.
  cl.add_property(name, &Access::get, bp::make_function(&Access::set, SetPolicy()), doc);
}

/// Copies refer to the same model as their source: each keeps its source, hence the model, alive.
GeometryData copy(const GeometryData& self) { return GeometryData(self); }
// The memo dictionary is neither read nor filled here, and the model is shared just as with copy:
// a deep copy of the data does not duplicate the geometry model.
GeometryData deepcopy(const GeometryData& self, bp::dict) { return GeometryData(self); }

}  // namespace expose_geometry_data

void exposeGeometryData() {
  using namespace expose_geometry_data;
  // On a true result everything below is skipped, including the shared_ptr conversion and the
  // methods.
  if (linkRegisteredClass<GeometryData>()) return;
  vexil::keepOldValueOnReinit<GeometryData>();  // broad-phase managers and callbacks keep its address
  GeometryDataClass cl("GeometryData", "Geometry data linked to a Geometry Model and a Data struct.", bp::no_init);
  // The data keeps its model alive: what it holds per pair refers to the model's geometry objects.
  cl.def(bp::init<const GeometryModel&>((bp::arg("self"), bp::arg("geometry_model")),
                                        "Default constructor from a given GeometryModel.")
             [StableGeometryModel<1, FunctorsKeepGeometryModel<1, 2, KeepWardValue<1, 2>>>()]);
  // The elements are plain placements that refer to nothing else, so KeepValue stays false and the
  // assigned object may die after the copy.
  defVectorMember<GeometryData::SE3Vector, &GeometryData::oMg>(
      cl, "oMg",
      "Vector of collision objects placement relative to the world frame.\nnote: These quantities have to be "
      "updated by calling updateGeometryPlacements.");
  // Replacing the whole vector copies it as it is; neither set nor this property compares its
  // length with the number of collision pairs.
  defVectorMember<std::vector<bool>, &GeometryData::activeCollisionPairs>(cl, "activeCollisionPairs",
                                                                          "Vector of active CollisionPairs");
  defVectorMember<std::vector<ostrel::DistanceRequest>, &GeometryData::distanceRequests>(
      cl, "distanceRequests", "Defines which information should be computed by QUIB for distance computations");
  defVectorMember<std::vector<ostrel::DistanceResult>, &GeometryData::distanceResults>(cl, "distanceResults",
                                                                                        "Vector of distance results.");
  defVectorMember<std::vector<ostrel::CollisionRequest>, &GeometryData::collisionRequests>(
      cl, "collisionRequests",
      "Defines which information should be computed by QUIB for collision computations.\n\nNote: it is possible "
      "to define a security_margin and a break_distance for a collision request.\nMost likely, for robotics "
      "application, these thresholds will be different for each collision pairs\n(e.g. the two hands can have "
      "a large security margin while the two hips cannot.)");
  defVectorMember<std::vector<ostrel::CollisionResult>, &GeometryData::collisionResults>(
      cl, "collisionResults", "Vector of collision results.");
  // KeepValue is true here and for distance_functors: the copied functors still point to geometry
  // objects of the model they were made from. Without the tie, assigning functors taken from
  // another data and then dropping that data could leave them dangling.
  defVectorMember<GeometryData::ComputeCollisionVector, &GeometryData::collision_functors, true>(
      cl, "collision_functors", "Vector of collision functors.");
  defVectorMember<GeometryData::ComputeDistanceVector, &GeometryData::distance_functors, true>(
      cl, "distance_functors", "Vector of distance functors.");
  defVectorMember<std::vector<double>, &GeometryData::radius>(
      cl, "radius",
      "Vector of radius of bodies, i.e. the distance between the further point of the geometry object from the "
      "joint center.\nnote: This radius information might be usuful in continuous collision checking");
  // There is a getter and no setter, so an assignment from Python raises AttributeError; the value
  // changes through collision passes in C++.
  cl.add_property("collisionPairIndex", bp::make_getter(&GeometryData::collisionPairIndex),
                  "Index of the first collision pair found in collision by the last collision pass that found one.");
  // The models passed to these methods are plain arguments: no call policy ties them to the data,
  // unlike the model given to the constructor. The matrix converter for the boolean collision_map
  // is registered by exposeGeometryModel. Where upper is omitted it is true.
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
      .def("setSecurityMargins", &GeometryData::setSecurityMargins,
           (bp::arg("self"), bp::arg("geometry_model"), bp::arg("security_margin_map"), bp::arg("upper") = true,
            bp::arg("sync_distance_upper_bound") = true),
           "Set the security margin of all the collision request in a row, according to the values stored in the "
           "associative map.")
      .def(bp::self == bp::self)
      .def(bp::self != bp::self);
  // The class holds its value directly, so C++ functions that return a shared_ptr<GeometryData>
  // need this separate conversion to reach Python.
  bp::register_ptr_to_python<std::shared_ptr<GeometryData>>();
  // In the postcall policy, 0 is the returned copy and 1 the source. A copy of a copy therefore
  // keeps a chain alive: second copy, first copy, original data, model.
  cl.def(defPrintable<GeometryData>())
      .def("copy", &copy, bp::with_custodian_and_ward_postcall<0, 1>(), bp::arg("self"), "Returns a copy of *this.")
      .def("__copy__", &copy, bp::with_custodian_and_ward_postcall<0, 1>(), bp::arg("self"),
           "Returns a copy of *this.")
      .def("__deepcopy__", &deepcopy, bp::with_custodian_and_ward_postcall<0, 1>(),
           (bp::arg("self"), bp::arg("memo")), "Returns a deep copy of *this.")
      .def(SerializableMethods<GeometryData>())
      .def(defAddress<GeometryData>());
}

}  // namespace python
}  // namespace velkor
