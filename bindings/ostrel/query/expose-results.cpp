// QueryResult (guesses cached for a later query, timings), CollisionResult and StdVec_CollisionResult.
#include <boost/python.hpp>
#include <vector>

#include "bindings/ostrel/math/plain-vector.hpp"
#include "bindings/ostrel/query/query-members.hpp"
#include "vexil/reinit.hpp"
#include "bindings/ostrel/serialization/archive-methods.hpp"
#include "ostrel/serialization/collision-data.hpp"

namespace bp = boost::python;

namespace ostrel {
namespace python {

namespace expose_results {

// Registers the query result classes with Python, plus a list type over collision results. Vector
// fields are read through array properties, while timings and contacts go through memberReference,
// which takes the Python owner along with the field so that what is handed out stays tied to the
// result. Each class is registered only when linkRegisteredClass returns false, and the base class
// goes first.
bp::object timings(bp::back_reference<QueryResult&> self) { return memberReference(self, self.get().timings); }

/// The result's own contact list, as a StdVec_Contact that keeps the result alive.
bp::object contacts(bp::back_reference<CollisionResult&> self) { return memberReference(self, self.get().contacts); }

// Backs the two-argument getContacts, which fills a list supplied by the caller and returns None;
// the call with no argument goes to contacts instead.
void fillContacts(const CollisionResult& self, std::vector<Contact>& out) { self.getContacts(out); }

void exposeQueryResult() {
  if (linkRegisteredClass<QueryResult>()) return;
  bp::class_<QueryResult> cl("QueryResult", "", bp::no_init);
  addArrayProperty<QueryResult, Vec3s, &QueryResult::cached_gjk_guess>(cl, "cached_gjk_guess");
  addArrayProperty<QueryResult, SupportFuncGuess, &QueryResult::cached_support_func_guess>(
      cl, "cached_support_func_guess");
  // Reading gives a reference into the result, so edits to the returned object reach it; assigning
  // copies a whole value into the field.
  cl.add_property("timings", &timings, bp::make_setter(&QueryResult::timings), "");
}

void exposeCollisionResult() {
  if (linkRegisteredClass<CollisionResult>()) return;
  vexil::keepOldValueOnReinit<CollisionResult>();  // the contacts' patches refer into it
  bp::class_<CollisionResult, bp::bases<QueryResult>>("CollisionResult", "", bp::init<>(""))
      .def("isCollision", &CollisionResult::isCollision, "")
      .def("numContacts", &CollisionResult::numContacts, "")
      .def("addContact", &CollisionResult::addContact, "")
      .def("clear", &CollisionResult::clear, "")
      .def("getContact", &CollisionResult::getContact, bp::return_value_policy<bp::copy_const_reference>(), "")
      .def("getContacts", &fillContacts, "")
      .def("getContacts", &contacts, "")
      .def_readwrite("distance_lower_bound", &CollisionResult::distance_lower_bound, "")
      .def(ArchiveFileMethods<CollisionResult>());
}

}  // namespace expose_results

void exposeQueryResults() {
  using namespace expose_results;
  // The order matters: bp::bases<QueryResult> looks up the Python class of the base while
  // CollisionResult is being created, and raises an error if there is none.
  exposeQueryResult();
  exposeCollisionResult();
  exposePlainVector<std::vector<CollisionResult>>("StdVec_CollisionResult");
}

}  // namespace python
}  // namespace ostrel
