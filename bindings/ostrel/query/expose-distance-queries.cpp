// The distance-query unit: DistanceRequest, StdVec_DistanceRequest, DistanceResult, StdVec_DistanceResult
// and the distance functions, registered in this order.
#include <boost/python.hpp>
#include <vector>

#include "bindings/ostrel/fwd.hpp"
#include "bindings/ostrel/math/plain-vector.hpp"
#include "bindings/ostrel/query/query-members.hpp"
#include "bindings/ostrel/serialization/archive-methods.hpp"
#include "ostrel/serialization/collision-data.hpp"

namespace bp = boost::python;

namespace ostrel {
namespace python {

namespace expose_distance_queries {

const char* const kNearestPointsDeprecated =
    "enable_nearest_points has been marked as deprecated. Nearest points are always computed when computing "
    "distance. They are the points of the shapes that achieve a distance of DistanceResult::min_distance.\n"
    "Use `enable_signed_distance` if you want to compute a signed minimum distance (and thus its "
    "corresponding nearest points).";

Vec3s nearestPoint1(const DistanceResult& self) { return self.getNearestPoint1(); }
Vec3s nearestPoint2(const DistanceResult& self) { return self.getNearestPoint2(); }

void exposeDistanceRequest() {
  if (linkRegisteredClass<DistanceRequest>()) return;
  bp::class_<DistanceRequest, bp::bases<QueryRequest>> cl("DistanceRequest", "", bp::no_init);
  cl.def(bp::init<bool, double, double>(
             (bp::arg("self"), bp::arg("enable_nearest_points"), bp::arg("rel_err"), bp::arg("abs_err")), "Constructor"))
      .def(bp::init<bool, double>((bp::arg("self"), bp::arg("enable_nearest_points"), bp::arg("rel_err")),
                                  "Constructor"))
      .def(bp::init<bool>((bp::arg("self"), bp::arg("enable_nearest_points")), "Constructor"))
      .def(bp::init<>(bp::arg("self"), "Constructor"));
  DeprecatedFlag<DistanceRequest, &DistanceRequest::enable_nearest_points, &kNearestPointsDeprecated>::add(
      cl, "enable_nearest_points");
  cl.def_readwrite("enable_signed_distance", &DistanceRequest::enable_signed_distance, "")
      .def_readwrite("rel_err", &DistanceRequest::rel_err, "")
      .def_readwrite("abs_err", &DistanceRequest::abs_err, "")
      .def(ArchiveFileMethods<DistanceRequest>());
}

void exposeDistanceResult() {
  if (linkRegisteredClass<DistanceResult>()) return;
  bp::class_<DistanceResult, bp::bases<QueryResult>> cl("DistanceResult", "", bp::init<>(""));
  cl.def_readwrite("min_distance", &DistanceResult::min_distance, "");
  addArrayProperty<DistanceResult, Vec3s, &DistanceResult::normal>(cl, "normal");
  cl.def("getNearestPoint1", &nearestPoint1, "")
      .def("getNearestPoint2", &nearestPoint2, "")
      .add_property("nearest_points", &getPointPair<DistanceResult, &DistanceResult::nearest_points>, "")
      .add_property("o1", &getGeometry<DistanceResult, &DistanceResult::o1>, "")
      .add_property("o2", &getGeometry<DistanceResult, &DistanceResult::o2>, "")
      .def_readwrite("b1", &DistanceResult::b1, "")
      .def_readwrite("b2", &DistanceResult::b2, "")
      .def("clear", &DistanceResult::clear, "")
      .def(ArchiveFileMethods<DistanceResult>());
}

}  // namespace expose_distance_queries

void exposeDistanceQueries() {
  using namespace expose_distance_queries;
  registerPointPairConverters();
  exposeDistanceRequest();
  exposePlainVector<std::vector<DistanceRequest>>("StdVec_DistanceRequest");
  exposeDistanceResult();
  exposePlainVector<std::vector<DistanceResult>>("StdVec_DistanceResult");
  exposeDistanceFunctions();
}

}  // namespace python
}  // namespace ostrel
