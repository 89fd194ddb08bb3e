// BVHModelBase: vertices, triangles, build state, convex representation and the building calls.
#include <boost/python.hpp>

#include "bindings/ostrel/fwd.hpp"
#include "bindings/ostrel/shape/list-views.hpp"
#include "bindings/ostrel/shape/shape-members.hpp"
#include "ostrel/bvh/bvh-model.hpp"

namespace bp = boost::python;

namespace ostrel {
namespace python {

namespace expose_bvh_model_base {

// Text of the DeprecationWarning that the indexed form of vertices raises.
const char* const kDeprecated =
    "This class member has been marked as deprecated and will be removed in a future release.";

// Views of vertices show the vertex list itself: the model copies a list that someone else holds before it
// changes it, so a view never sees its storage move or go; the building calls detach the views of a list
// that the model gives up (see list-views.hpp).
bp::object vertex(bp::back_reference<BVHModelBase&> model, unsigned int index) {
  // The function takes a back_reference rather than a plain reference because it needs two things:
  // the native model to read, and the Python object that holds it, which goes along with the view
  // below.
  const BVHModelBase& self = model.get();
  // The counter and the list are separate, so both limit the index: with num_vertices 8 and 5
  // stored vertices, index 6 passes the first test and is stopped by the last. The null test must
  // come before the size is read. Boost.Python turns std::out_of_range into IndexError.
  if (index >= self.num_vertices || !self.vertices || index >= self.vertices->size())
    throw std::out_of_range("index is out of range");
  return listBlockToNumpy<Vec3s>(model.source().ptr(), self.vertices, (*self.vertices)[index]);
}

// Registered as vertices(index); it warns first and then gives the same view as vertex(index).
bp::object vertexDeprecated(bp::back_reference<BVHModelBase&> self, unsigned int index) {
  // When the Python warning filter turns warnings into errors, PyErr_WarnEx returns non-zero with
  // the exception already set; it has to be passed on here, or the call would return a result with
  // an error pending.
  if (PyErr_WarnEx(PyExc_DeprecationWarning, kDeprecated, 1) != 0) bp::throw_error_already_set();
  return vertex(self, index);
}

// Registered as vertices(): one array with a row for each counted vertex. The list may be longer
// than the count; with 8 stored and 5 counted the array is 5×3.
bp::object allVertices(bp::back_reference<BVHModelBase&> model) {
  const BVHModelBase& self = model.get();
  // A model without vertices may have no list at all, and front() of an empty one is undefined, so
  // this case returns before the list is touched. The new 0×3 array keeps the three columns that
  // callers index.
  if (self.num_vertices == 0)
    return vexil::NumpyType::make(vexil::newArrayFromMatrix<vexil::MatrixX3d>(vexil::MatrixX3d(0, 3)));
  // The map below trusts num_vertices and would read past the end of a shorter list. This
  // exception arrives in Python as RuntimeError.
  if (!self.vertices || self.vertices->size() < self.num_vertices)
    throw std::logic_error("BVH model: fewer vertices stored than counted.");
  // The map takes the vertices as one block of numbers from the first vertex on, 12 numbers for 4
  // vertices. It therefore relies on Vec3s being three scalars without padding.
  return listBlockToNumpy<vexil::MatrixX3d>(
      model.source().ptr(), self.vertices,
      Eigen::Map<vexil::MatrixX3d>(self.vertices->front().data(), self.num_vertices, 3));
}

// Returns a copy, unlike vertex: writing to the Triangle in Python leaves the model as it was.
Triangle triangle(const BVHModelBase& self, unsigned int index) {
  if (index >= self.num_tris || !self.tri_indices || index >= self.tri_indices->size())
    throw std::out_of_range("index is out of range");
  return (*self.tri_indices)[index];
}

// Python shares ownership of the result, and a null pointer arrives there as None.
std::shared_ptr<ConvexBase> convex(const BVHModelBase& self) { return self.convex; }

// None for the command becomes a null pointer; any other value must convert to a string, or
// extract raises TypeError.
bool buildConvexHull(BVHModelBase& self, bool keep_triangle, bp::object command) {
  if (command.is_none()) return self.buildConvexHull(keep_triangle, nullptr);
  // The local string must outlive the native call, since c_str() points into it.
  const std::string text = bp::extract<std::string>(command);
  return self.buildConvexHull(keep_triangle, text.c_str());
}

// A function pointer carries no default arguments, so Python has to pass both counts.
int beginModel(BVHModelBase& self, unsigned int num_tris, unsigned int num_vertices) {
  return self.beginModel(num_tris, num_vertices);
}
// addSubModel is overloaded; a separately named function for each signature gives
// GuardingListViews an unambiguous address to take as its template argument.
int addSubModelTriangles(BVHModelBase& self, const std::vector<Vec3s>& points, const std::vector<Triangle>& tris) {
  return self.addSubModel(points, tris);
}
int addSubModelPoints(BVHModelBase& self, const std::vector<Vec3s>& points) { return self.addSubModel(points); }
int endReplaceModel(BVHModelBase& self, bool refit, bool bottomup) { return self.endReplaceModel(refit, bottomup); }

}  // namespace expose_bvh_model_base

// CollisionGeometry must be registered before this runs, because class_ looks up the Python class
// of its base.
void exposeBVHModelBase() {
  using namespace expose_bvh_model_base;
  // Python cannot create or copy this class itself; instances come from the derived models or from
  // native calls. The two vertices overloads, like the two of addSubModel, differ in their
  // argument count. A building call that may change or replace a list belongs behind
  // GuardingListViews, or existing views would not be detached.
  bp::class_<BVHModelBase, bp::bases<CollisionGeometry>, std::shared_ptr<BVHModelBase>, boost::noncopyable>(
      "BVHModelBase", bp::no_init)
      .def("vertex", &vertex, (bp::arg("self"), bp::arg("index")), "Retrieve the vertex given by its index.")
      .def("vertices", &vertexDeprecated, (bp::arg("self"), bp::arg("index")),
           "Retrieve the vertex given by its index.")
      .def("vertices", &allVertices, bp::arg("self"), "Retrieve all the vertices.")
      .def("tri_indices", &triangle, (bp::arg("self"), bp::arg("index")), "Retrieve the triangle given by its index.")
      .def_readonly("num_vertices", &BVHModelBase::num_vertices)
      .def_readonly("num_tris", &BVHModelBase::num_tris)
      .def_readonly("build_state", &BVHModelBase::build_state)
      .add_property("convex", &convex)
      .def("buildConvexRepresentation", &BVHModelBase::buildConvexRepresentation, "")
      .def("buildConvexHull", &buildConvexHull, "")
      .def("beginModel", &GuardingListViews<&beginModel>::call, "")
      .def("addVertex", &GuardingListViews<&BVHModelBase::addVertex>::call, "")
      .def("addVertices", &GuardingListViews<&BVHModelBase::addVertices>::call, "")
      .def("addTriangle", &GuardingListViews<&BVHModelBase::addTriangle>::call, "")
      .def("addTriangles", &GuardingListViews<&BVHModelBase::addTriangles>::call, "")
      .def("addSubModel", &GuardingListViews<&addSubModelTriangles>::call, "")
      .def("addSubModel", &GuardingListViews<&addSubModelPoints>::call, "")
      .def("endModel", &GuardingListViews<&BVHModelBase::endModel>::call, "")
      .def("beginReplaceModel", &GuardingListViews<&BVHModelBase::beginReplaceModel>::call, "")
      .def("replaceVertex", &GuardingListViews<&BVHModelBase::replaceVertex>::call, "")
      .def("replaceTriangle", &GuardingListViews<&BVHModelBase::replaceTriangle>::call, "")
      .def("replaceSubModel", &GuardingListViews<&BVHModelBase::replaceSubModel>::call, "")
      .def("endReplaceModel", &GuardingListViews<&endReplaceModel>::call, "")
      .def("getModelType", &BVHModelBase::getModelType, "");
}

}  // namespace python
}  // namespace ostrel
