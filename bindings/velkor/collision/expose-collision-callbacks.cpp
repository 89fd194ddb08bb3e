// The broad-phase callbacks over a geometry model: CollisionCallBackBase (a collision-module callback bound
// to a geometry model and data, not constructible) and CollisionCallBackDefault.
#include <boost/python.hpp>

#include "bindings/common/keep-value.hpp"
#include "bindings/velkor/collision/collision.hpp"
#include "bindings/velkor/multibody/stable-model-policy.hpp"
#include "bindings/common/registered-class.hpp"
#include "velkor/algorithm/geometry-callbacks.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_collision_callbacks {

GeometryModel geometryModel(const CollisionCallBackBase& self) { return self.getGeometryModel(); }
GeometryData& geometryData(CollisionCallBackDefault& self) { return self.getGeometryData(); }
bool collision(const CollisionCallBackBase& self) { return self.collision; }
bool accumulate(const CollisionCallBackBase& self) { return self.accumulate; }
bool stop(const CollisionCallBackBase& self) { return self.stop(); }
void done(CollisionCallBackBase& self) { self.done(); }

// The callback refers to both the model and the data: it keeps both alive, and refuses a model that is an
// element of a vector (its storage may move).
typedef StableGeometryModel<1, KeepWardValue<1, 2, KeepWardValue<1, 3>>> KeepModelAndData;

}  // namespace expose_collision_callbacks

void exposeCollisionCallbacks() {
  using namespace expose_collision_callbacks;
  // The classes derive from the collision module's callback: without that module loaded first there is no
  // base to derive from, and they are left out.
  const bp::converter::registration* base =
      bp::converter::registry::query(bp::type_id<ostrel::CollisionCallBackBase>());
  if (!base || !base->m_class_object) return;
  if (!linkRegisteredClass<CollisionCallBackBase>())
    bp::class_<CollisionCallBackBase, bp::bases<ostrel::CollisionCallBackBase>, boost::noncopyable>(
        "CollisionCallBackBase", bp::no_init)
        .def("getGeometryModel", &geometryModel, bp::arg("self"))
        .def("getGeometryData", &geometryData, bp::arg("self"), bp::return_internal_reference<>())
        .add_property("collision", &collision, "Whether there is a collision or not.")
        .add_property("accumulate", &accumulate,
                      "Whether the callback is used in an accumulate mode where several collide methods are called "
                      "successively.")
        .def("stop", &stop, bp::arg("self"),
             "If true, the stopping criteria related to the collision callback has been met and one can stop.")
        .def("done", &done, "Callback method called after the termination of a collisition detection algorithm.");

  if (!linkRegisteredClass<CollisionCallBackDefault>()) {
    const char* init_doc = "Default constructor from a given GeometryModel and a GeometryData";
    bp::class_<CollisionCallBackDefault, bp::bases<CollisionCallBackBase>>("CollisionCallBackDefault", bp::no_init)
        .def(bp::init<const GeometryModel&, GeometryData&, bool>(
            (bp::arg("self"), bp::arg("geometry_model"), bp::arg("geometry_data"), bp::arg("stopAtFirstCollision")),
            init_doc)[KeepModelAndData()])
        .def(bp::init<const GeometryModel&, GeometryData&>(
            (bp::arg("self"), bp::arg("geometry_model"), bp::arg("geometry_data")), init_doc)[KeepModelAndData()])
        .def_readwrite("stopAtFirstCollision", &CollisionCallBackDefault::stopAtFirstCollision,
                       "Whether to stop or not when localizing a first collision")
        .def_readonly("collisionPairIndex", &CollisionCallBackDefault::collisionPairIndex,
                      "The collision index of the first pair in collision")
        .def_readonly("count", &CollisionCallBackDefault::count, "Number of visits of the collide method");
  }
}

}  // namespace python
}  // namespace velkor
