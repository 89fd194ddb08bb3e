// The collision-query unit: request flags, timings, requests, contacts, results, their vector classes and
// the collision functions, registered in this order.
#include <boost/python.hpp>

#include "bindings/ostrel/fwd.hpp"
#include "bindings/ostrel/query/query-members.hpp"

namespace bp = boost::python;

namespace ostrel {
namespace python {

namespace expose_collision_queries {

void clearTimes(CPUTimes& self) { self.clear(); }

void exposeRequestFlag() {
  if (linkRegisteredClass<CollisionRequestFlag>()) return;
  bp::enum_<CollisionRequestFlag>("CollisionRequestFlag")
      .value("CONTACT", CONTACT)
      .value("DISTANCE_LOWER_BOUND", DISTANCE_LOWER_BOUND)
      .value("NO_REQUEST", NO_REQUEST)
      .export_values();
}

void exposeCPUTimes() {
  if (linkRegisteredClass<CPUTimes>()) return;
  bp::class_<CPUTimes>("CPUTimes", bp::no_init)
      .add_property("wall", bp::make_getter(&CPUTimes::wall), "wall time in micro seconds (us)")
      .add_property("user", bp::make_getter(&CPUTimes::user), "user time in micro seconds (us)")
      .add_property("system", bp::make_getter(&CPUTimes::system), "system time in micro seconds (us)")
      .def("clear", &clearTimes, bp::arg("self"), "Reset the time values.");
}

}  // namespace expose_collision_queries

void exposeCollisionQueries() {
  using namespace expose_collision_queries;
  exposeRequestFlag();
  exposeCPUTimes();
  exposeQueryRequests();  // QueryRequest, CollisionRequest, StdVec_CollisionRequest
  exposeContact();        // Contact, StdVec_Contact
  exposeQueryResults();   // QueryResult, CollisionResult, StdVec_CollisionResult
  exposeCollisionFunctions();
}

}  // namespace python
}  // namespace ostrel
