// QueryRequest (the solver settings every query shares), CollisionRequest and StdVec_CollisionRequest.
#include <boost/python.hpp>
#include <vector>

#include "bindings/ostrel/math/plain-vector.hpp"
#include "bindings/ostrel/query/query-members.hpp"
#include "bindings/ostrel/serialization/archive-methods.hpp"
#include "ostrel/serialization/collision-data.hpp"
#include "vexil/eigen-register.hpp"

namespace bp = boost::python;

namespace ostrel {
namespace python {

namespace expose_requests {

const char* const kCachedGuessDeprecated =
    "enable_cached_gjk_guess has been marked as deprecated and will be removed in a future release.\n"
    "Please use gjk_initial_guess instead.";
const char* const kLowerBoundDeprecated =
    "enable_distance_lower_bound has been marked as deprecated. A lower bound on distance is always computed.\n";

/// Read-write property over a number, a bool or an enumeration (read as a new value).
template <class PyClass, typename T, typename M>
void addReadWrite(PyClass& cl, const char* name, M T::*member) {
  cl.add_property(name, bp::make_getter(member), bp::make_setter(member), "");
}

void exposeQueryRequest() {
  if (linkRegisteredClass<QueryRequest>()) return;
  bp::class_<QueryRequest> cl("QueryRequest", "", bp::no_init);
  addReadWrite(cl, "gjk_tolerance", &QueryRequest::gjk_tolerance);
  addReadWrite(cl, "gjk_max_iterations", &QueryRequest::gjk_max_iterations);
  addReadWrite(cl, "gjk_variant", &QueryRequest::gjk_variant);
  addReadWrite(cl, "gjk_convergence_criterion", &QueryRequest::gjk_convergence_criterion);
  addReadWrite(cl, "gjk_convergence_criterion_type", &QueryRequest::gjk_convergence_criterion_type);
  addReadWrite(cl, "gjk_initial_guess", &QueryRequest::gjk_initial_guess);
  DeprecatedFlag<QueryRequest, &QueryRequest::enable_cached_gjk_guess, &kCachedGuessDeprecated>::add(
      cl, "enable_cached_gjk_guess");
  addArrayProperty<QueryRequest, Vec3s, &QueryRequest::cached_gjk_guess>(cl, "cached_gjk_guess");
  addArrayProperty<QueryRequest, SupportFuncGuess, &QueryRequest::cached_support_func_guess>(
      cl, "cached_support_func_guess");
  addReadWrite(cl, "epa_max_iterations", &QueryRequest::epa_max_iterations);
  addReadWrite(cl, "epa_tolerance", &QueryRequest::epa_tolerance);
  addReadWrite(cl, "enable_timings", &QueryRequest::enable_timings);
  cl.def("updateGuess", &QueryRequest::updateGuess, "");
}

void exposeCollisionRequest() {
  if (linkRegisteredClass<CollisionRequest>()) return;
  bp::class_<CollisionRequest, bp::bases<QueryRequest>> cl("CollisionRequest", "", bp::init<>(""));
  cl.def(bp::init<CollisionRequestFlag, std::size_t>(""));
  addReadWrite(cl, "num_max_contacts", &CollisionRequest::num_max_contacts);
  addReadWrite(cl, "enable_contact", &CollisionRequest::enable_contact);
  DeprecatedFlag<CollisionRequest, &CollisionRequest::enable_distance_lower_bound, &kLowerBoundDeprecated>::add(
      cl, "enable_distance_lower_bound");
  addReadWrite(cl, "security_margin", &CollisionRequest::security_margin);
  addReadWrite(cl, "break_distance", &CollisionRequest::break_distance);
  addReadWrite(cl, "distance_upper_bound", &CollisionRequest::distance_upper_bound);
  cl.def(ArchiveFileMethods<CollisionRequest>());
}

}  // namespace expose_requests

void exposeQueryRequests() {
  using namespace expose_requests;
  vexil::registerMatrixConverters<SupportFuncGuess>();
  exposeQueryRequest();
  exposeCollisionRequest();
  exposePlainVector<std::vector<CollisionRequest>>("StdVec_CollisionRequest");
}

}  // namespace python
}  // namespace ostrel
