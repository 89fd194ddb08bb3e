// Convex polytopes: ConvexBase (vertices, planes, neighbours) and Convex over triangles.
#include <boost/python.hpp>
#include <limits>
#include <stdexcept>

#include "vexil/reinit.hpp"
#include "bindings/ostrel/fwd.hpp"
#include "bindings/ostrel/serialization/archive-methods.hpp"
#include "bindings/ostrel/shape/shape-members.hpp"
#include "ostrel/serialization/shapes.hpp"
#include "ostrel/shape/convex.hpp"

namespace bp = boost::python;

namespace ostrel {
namespace python {

namespace expose_convex {

// Registers convex polytopes with Python: the base with its points, normals, offsets and
// neighbours, and the concrete class over triangles. The polytope stores each list behind a shared
// pointer with a separate count, so the accessors go through checkedCount or checkIndex before
// they touch a list. Points, normals and offsets are handed out as arrays built from the Python
// owner and the shared list, whereas neighbours, polygons and single offsets are returned as
// copies. Hulls and polytopes built from Python lists first check that their sizes fit the
// unsigned counts.
typedef Convex<Triangle> ConvexTriangle;

const char* const kDeprecated =
    "This class member has been marked as deprecated and will be removed in a future release.";

/// The first `count` entries of `list`, checked against its length.
template <typename List>
std::size_t checkedCount(const std::shared_ptr<List>& list, unsigned int count) {
  // A null list counts as empty, whatever its count says, so callers need no null test of their
  // own.
  if (count == 0 || !list) return 0;
  // Count and list are separate fields and can disagree. With a count of 8, a list of 10 yields 8
  // usable entries, while a list of 6 throws, because mapping 8 entries would read past its end.
  if (count > list->size()) throw std::logic_error("ConvexBase: a count exceeds the length of its list.");
  return count;
}

template <typename List>
void checkIndex(const std::shared_ptr<List>& list, unsigned int count, unsigned int index) {
  // The last valid index is count - 1: with 8 points, 7 passes and 8 throws. A null or empty list
  // rejects every index, so a caller may dereference the list once this returns. Boost.Python
  // turns std::out_of_range into IndexError.
  if (index >= checkedCount(list, count)) throw std::out_of_range("index is out of range");
}

bp::object point(bp::back_reference<ConvexBase&> convex, unsigned int index) {
  const ConvexBase& self = convex.get();
  checkIndex(self.points, self.num_points, index);
  return listBlockToNumpy<Vec3s>(convex.source().ptr(), self.points, (*self.points)[index]);
}

bp::object pointDeprecated(bp::back_reference<ConvexBase&> self, unsigned int index) {
  // When the warning filters turn the warning into an error, PyErr_WarnEx returns nonzero with the
  // Python exception already set, and the access stops here.
  if (PyErr_WarnEx(PyExc_DeprecationWarning, kDeprecated, 1) != 0) bp::throw_error_already_set();
  return point(self, index);
}

bp::object points(bp::back_reference<ConvexBase&> convex) {
  const ConvexBase& self = convex.get();
  const std::size_t n = checkedCount(self.points, self.num_points);
  // Returns a fresh array of shape (0, 3). This has to come before the map below, since front() is
  // undefined on an empty vector and the list pointer may be null.
  if (n == 0) return vexil::NumpyType::make(vexil::newArrayFromMatrix<vexil::MatrixX3d>(vexil::MatrixX3d(0, 3)));
  // The map starts at the first coordinate of the first point and covers n rows of 3, so 4 points
  // span 12 scalars. This relies on the vectors lying back to back without padding.
  return listBlockToNumpy<vexil::MatrixX3d>(convex.source().ptr(), self.points,
                                            Eigen::Map<vexil::MatrixX3d>(self.points->front().data(), n, 3));
}

bp::object normal(bp::back_reference<ConvexBase&> convex, unsigned int index) {
  const ConvexBase& self = convex.get();
  // Normals and offsets share one count, but each is checked against its own list, so a short
  // offsets list does not block access to the normals.
  checkIndex(self.normals, self.num_normals_and_offsets, index);
  return listBlockToNumpy<Vec3s>(convex.source().ptr(), self.normals, (*self.normals)[index]);
}

bp::object normals(bp::back_reference<ConvexBase&> convex) {
  const ConvexBase& self = convex.get();
  const std::size_t n = checkedCount(self.normals, self.num_normals_and_offsets);
  if (n == 0) return vexil::NumpyType::make(vexil::newArrayFromMatrix<vexil::MatrixX3d>(vexil::MatrixX3d(0, 3)));
  return listBlockToNumpy<vexil::MatrixX3d>(convex.source().ptr(), self.normals,
                                            Eigen::Map<vexil::MatrixX3d>(self.normals->front().data(), n, 3));
}

Scalar offset(const ConvexBase& self, unsigned int index) {
  checkIndex(self.offsets, self.num_normals_and_offsets, index);
  return (*self.offsets)[index];
}

bp::object offsets(bp::back_reference<ConvexBase&> convex) {
  const ConvexBase& self = convex.get();
  const std::size_t n = checkedCount(self.offsets, self.num_normals_and_offsets);
  // Offsets are scalars, so the empty case is a one-dimensional array of length 0, not a (0, 3)
  // one.
  if (n == 0) return vexil::NumpyType::make(vexil::newArrayFromMatrix<Eigen::VectorXd>(Eigen::VectorXd(0)));
  return listBlockToNumpy<Eigen::VectorXd>(convex.source().ptr(), self.offsets,
                                           Eigen::Map<Eigen::VectorXd>(self.offsets->data(), n));
}

bp::list neighbors(const ConvexBase& self, unsigned int index) {
  // The index is checked against the points, not the neighbours: a bad index raises, while a valid
  // point without an adjacency record gives an empty list.
  checkIndex(self.points, self.num_points, index);
  bp::list result;
  if (!self.neighbors || index >= self.neighbors->size()) return result;  // no adjacency graph built
  const ConvexBase::Neighbors& record = (*self.neighbors)[index];
  for (int k = 0; k < record.count; ++k) result.append(record[k]);
  return result;
}

ConvexBase* convexHull(const std::vector<Vec3s>& points, bool keepTriangles, bp::object qhullCommand) {
  // The size is narrowed to unsigned int below; with 32 bits, 4294967296 points would wrap to 0
  // without this check. Boost.Python reports std::invalid_argument as ValueError.
  if (points.size() > std::numeric_limits<unsigned int>::max())
    throw std::invalid_argument("convexHull: too many points.");
  // Declared outside the condition because the hull call receives a pointer into this string,
  // which must stay valid until that call returns.
  std::string command;
  if (!qhullCommand.is_none()) command = bp::extract<std::string>(qhullCommand);
  // None becomes a null pointer, distinct from an empty string. The raw pointer returned is owned
  // by Python through manage_new_object in the binding.
  return ConvexBase::convexHull(points.data(), static_cast<unsigned int>(points.size()), keepTriangles,
                                qhullCommand.is_none() ? nullptr : command.c_str());
}

std::shared_ptr<ConvexTriangle> makeConvex(const std::vector<Vec3s>& points, const std::vector<Triangle>& polygons) {
  if (points.size() > std::numeric_limits<unsigned int>::max() ||
      polygons.size() > std::numeric_limits<unsigned int>::max())
    throw std::invalid_argument("Convex: too many points or polygons.");
  // Both vectors are copied into new shared lists, so later changes to the Python lists passed in
  // do not reach the polytope.
  return std::make_shared<ConvexTriangle>(std::make_shared<std::vector<Vec3s>>(points),
                                          static_cast<unsigned int>(points.size()),
                                          std::make_shared<std::vector<Triangle>>(polygons),
                                          static_cast<unsigned int>(polygons.size()));
}

Triangle polygon(const ConvexTriangle& self, unsigned int index) {
  checkIndex(self.polygons, self.num_polygons, index);
  return (*self.polygons)[index];
}

void exposeConvexBase() {
  if (linkRegisteredClass<ConvexBase>()) return;
  // The name points has two overloads told apart by argument count: with an index it warns and
  // returns one point, without one it returns them all.
  bp::class_<ConvexBase, bp::bases<ShapeBase>, std::shared_ptr<ConvexBase>, boost::noncopyable>("ConvexBase", "",
                                                                                                 bp::no_init)
      .add_property("center", &getField<ConvexBase, &ConvexBase::center>, "")
      .def_readonly("num_points", &ConvexBase::num_points, "")
      .def_readonly("num_normals_and_offsets", &ConvexBase::num_normals_and_offsets, "")
      .def("point", &point, (bp::arg("self"), bp::arg("index")), "Retrieve the point given by its index.")
      .def("points", &pointDeprecated, (bp::arg("self"), bp::arg("index")), "Retrieve the point given by its index.")
      .def("points", &points, bp::arg("self"), "Retrieve all the points.")
      .def("normal", &normal, (bp::arg("self"), bp::arg("index")), "Retrieve the normal given by its index.")
      .def("normals", &normals, bp::arg("self"), "Retrieve all the normals.")
      .def("offset", &offset, (bp::arg("self"), bp::arg("index")), "Retrieve the offset given by its index.")
      .def("offsets", &offsets, bp::arg("self"), "Retrieve all the offsets.")
      .def("neighbors", &neighbors)
      .def("convexHull", &convexHull, bp::return_value_policy<bp::manage_new_object>())
      .staticmethod("convexHull")
      .def(CloneVisitor<ConvexBase>());
}

void exposeConvex() {
  if (linkRegisteredClass<ConvexTriangle>()) return;
  vexil::keepOldValueOnReinit<ConvexTriangle>();  // collision objects and managers keep its address
  // Three constructors are offered: from points and triangles, empty, and copy. Unpickling needs
  // the empty one, because it creates the object without arguments before loading its state.
  bp::class_<ConvexTriangle, bp::bases<ConvexBase>, std::shared_ptr<ConvexTriangle>, boost::noncopyable>("Convex", "",
                                                                                                         bp::no_init)
      .def("__init__", bp::make_constructor(&makeConvex))
      .def(bp::init<>(""))
      .def(bp::init<const ConvexTriangle&>(""))
      .def_readonly("num_polygons", &ConvexTriangle::num_polygons, "")
      .def("polygons", &polygon)
      .def(Archivable<ConvexTriangle>())
      .def(IdentityVisitor<ConvexTriangle>());
}

}  // namespace expose_convex

void exposeConvexClasses() {
  using namespace expose_convex;
  // Convex names ConvexBase in bp::bases, so the base must be registered first. Each function
  // tests its own class, so one being registered already does not skip the other.
  exposeConvexBase();
  exposeConvex();
}

}  // namespace python
}  // namespace ostrel
