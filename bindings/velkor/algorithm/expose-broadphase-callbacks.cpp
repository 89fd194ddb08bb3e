// The collision callbacks of broad-phase passes over a geometry model.
#include <boost/python.hpp>

#include "bindings/velkor/algorithm/broadphase-registration.hpp"
#include "bindings/velkor/utils/registered-class.hpp"
#include "velkor/algorithm/broadphase-callbacks.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace {

// Makes the broad-phase collision callbacks available to Python: a base class that gives read
// access to its state, and a default callback that Python can construct. The base is registered
// first, because bp::bases needs a class that Boost.Python already knows. Construction goes
// through initDefault, which installs a C++ callback in the Python instance with references to the
// caller's geometry model and data.
void initDefault(PyObject* self, const GeometryModel& geometry_model, GeometryData& geometry_data,
                 const bool stopAtFirstCollision) {
  typedef bp::objects::value_holder<CollisionCallBackDefault> Holder;
  // The memory lies in the instance itself if it has enough room and on the heap otherwise;
  // Holder::deallocate handles both cases.
  void* memory = Holder::allocate(self, offsetof(bp::objects::instance<>, storage), sizeof(Holder));
  // boost::ref makes the callback refer to the caller's model and data; plain arguments would
  // reach the holder as copies that die once its constructor returns.
  try {
    (new (memory) Holder(self, boost::ref(geometry_model), boost::ref(geometry_data), stopAtFirstCollision))
        ->install(self);
  } catch (...) {
    // The instance owns a holder only after install, so a constructor that throws leaves this
    // memory to be released here.
    Holder::deallocate(self, memory);
    throw;
  }
}

bool getCollision(const CollisionCallBackBase& self) { return self.collision; }
bool getAccumulate(const CollisionCallBackBase& self) { return self.accumulate; }
// Python gets a reference, not a copy: return_internal_reference<1> keeps the callback alive for
// as long as the returned object exists.
const GeometryModel& getGeometryModel(const CollisionCallBackBase& self) { return self.getGeometryModel(); }
GeometryData& getGeometryData(const CollisionCallBackBase& self) { return self.getGeometryData(); }
std::int64_t getPairIndex(const CollisionCallBackDefault& self) { return self.collisionPairIndex; }
std::size_t getCount(const CollisionCallBackDefault& self) { return self.count; }

}  // namespace

void exposeBroadPhaseCallbacks() {
  if (!linkRegisteredClass<CollisionCallBackBase>()) {
    bp::class_<CollisionCallBackBase, boost::noncopyable>(
        "CollisionCallBackBase", "Collision callback of a broad-phase pass over a geometry model.", bp::no_init)
        .add_property("collision", &getCollision, "Whether a collision was found.")
        .add_property("accumulate", &getAccumulate, "Whether successive passes add to one result.")
        .def("getGeometryModel", &getGeometryModel, bp::arg("self"), "Returns the related geometry model.",
             bp::return_internal_reference<1>())
        .def("getGeometryData", &getGeometryData, bp::arg("self"), "Returns the related geometry data.",
             bp::return_internal_reference<1>());
  }
  // In the nested policies, 1 is the new instance, 2 the model and 3 the data.
  if (!linkRegisteredClass<CollisionCallBackDefault>()) {
    // The callback refers to the geometry model and data: it keeps both alive.
    bp::class_<CollisionCallBackDefault, bp::bases<CollisionCallBackBase>>(
        "CollisionCallBackDefault",
        "Default collision callback: tests the active collision pairs of the geometry model that a broad-phase "
        "pass offers.",
        bp::no_init)
        .def("__init__",
             bp::make_function(&initDefault,
                               bp::with_custodian_and_ward<1, 2, bp::with_custodian_and_ward<1, 3>>(),
                               (bp::arg("self"), bp::arg("geometry_model"), bp::arg("geometry_data"),
                                bp::arg("stopAtFirstCollision") = false)),
             "Constructor from a geometry model, its geometry data and whether to stop at the first collision.")
        .def_readwrite("stopAtFirstCollision", &CollisionCallBackDefault::stopAtFirstCollision,
                       "Whether the pass ends at the first collision.")
        .add_property("collisionPairIndex", &getPairIndex, "The first colliding pair, -1 for none.")
        .add_property("count", &getCount, "Number of pairs tested since init.");
  }
}

}  // namespace python
}  // namespace velkor
