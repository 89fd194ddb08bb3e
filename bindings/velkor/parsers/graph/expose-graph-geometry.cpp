// The geometry primitives of the graph, GeomType, Geometry, StdVec_Geometry and the geometry builder.
#include "bindings/common/keep-value.hpp"
#include "bindings/velkor/parsers/graph/graph-bindings.hpp"
#include "bindings/common/std-vector.hpp"
#include "velkor/parsers/graph/model-graph.hpp"
#include "vexil/eigen-register.hpp"

namespace bp = boost::python;

namespace velkor {
namespace graph {
/// Geometries have no equality: membership in StdVec_Geometry is identity (an element proxy of the vector).
inline bool elementEquals(const Geometry& a, const Geometry& b) { return &a == &b; }
}  // namespace graph
}  // namespace velkor

namespace velkor {
namespace python {

namespace expose_graph_geometry {
using namespace velkor::graph;

// P must have a default constructor, a constructor from its size and a member named size. The
// argument type is read from that member, so one template serves the three-value Box and the
// two-value Cylinder and Capsule.
template <typename P>
void exposeSizedPrimitive(const char* name, const char* doc, const char* ctor_doc, const char* size_doc) {
  bp::class_<P>(name, doc, bp::init<>(bp::arg("self")))
      .def(bp::init<decltype(P::size)>((bp::arg("self"), bp::arg("size")), ctor_doc))
      .VELKOR_GRAPH_ARRAY(P, size, size_doc);
}

// Returns a copy of the variant, which VariantToPython then turns into an object of the held
// class. With a Sphere of radius 1.0 in g, g.geometry.radius = 2.0 changes only that temporary
// object, and the next read gives 1.0 again. To change it, edit the copy and assign it back to
// g.geometry.
GeometryPrimitive getPrimitive(const Geometry& g) { return g.geometry; }
// The assignment may change the kind as well as the values, for example from Box to Sphere. From
// Python, p is usually a temporary variant made by one of the implicit conversions below.
void setPrimitive(Geometry& g, const GeometryPrimitive& p) { g.geometry = p; }

/// A setter of the builder that returns the builder's own Python object.
template <typename A, GeometryBuilder& (GeometryBuilder::*setter)(A)>
bp::object chain(bp::back_reference<GeometryBuilder&> self, A value) {
  (self.get().*setter)(value);
  // Gives back the very object the method was called on, so a chain of calls keeps working on one
  // builder and no second Python object wraps the same C++ builder. The reference returned by the
  // setter is not needed.
  return self.source();
}
}  // namespace expose_graph_geometry

void exposeGraphGeometryPrimitives() {
  using namespace expose_graph_geometry;
  // Two-value vectors carry the sizes of Cylinder and Capsule, four-value ones the RGBA color. Box
  // sizes and scales use Vector3d, whose conversion is not registered by this function.
  vexil::registerMatrixConverters<Eigen::Vector2d>();
  vexil::registerMatrixConverters<Eigen::Vector4d>();
  bp::class_<Mesh>("Mesh", "Represents a mesh geometry.", bp::init<>(bp::arg("self")))
      .def(bp::init<std::string>((bp::arg("self"), bp::arg("path")), "Constructor from mesh file path."))
      .VELKOR_GRAPH_VALUE(Mesh, path, "Path to the mesh file.");
  exposeSizedPrimitive<Box>("Box", "Represents a box.", "Constructor from 3D size vector.", "Size of the box.");
  exposeSizedPrimitive<Cylinder>("Cylinder", "Represents a cylinder.", "Constructor from 2D size vector (radius, height).",
                                 "Size of the cylinder (radius, height).");
  exposeSizedPrimitive<Capsule>("Capsule", "Represents a capsule.", "Constructor from 2D size vector (radius, length).",
                                "Size of the capsule (radius, length).");
  // Written out by hand because a Sphere has a scalar radius and no size member for
  // exposeSizedPrimitive to use.
  bp::class_<Sphere>("Sphere", "Represents a sphere.", bp::init<>(bp::arg("self")))
      .def(bp::init<double>((bp::arg("self"), bp::arg("radius")), "Constructor from radius."))
      .VELKOR_GRAPH_VALUE(Sphere, radius, "Radius of the sphere.");
  // Needed by getPrimitive: returning a GeometryPrimitive raises a TypeError in Python when no
  // converter is registered for it.
  bp::to_python_converter<GeometryPrimitive, graph_members::VariantToPython<GeometryPrimitive>>();
  // These let a plain primitive stand wherever a GeometryPrimitive is taken, as in
  // withGeom(Sphere(0.1)) or an assignment to Geometry.geometry. A new alternative of the variant
  // needs its own class and its own line here.
  bp::implicitly_convertible<Mesh, GeometryPrimitive>();
  bp::implicitly_convertible<Box, GeometryPrimitive>();
  bp::implicitly_convertible<Cylinder, GeometryPrimitive>();
  bp::implicitly_convertible<Capsule, GeometryPrimitive>();
  bp::implicitly_convertible<Sphere, GeometryPrimitive>();
}

void exposeGraphGeometry() {
  using namespace expose_graph_geometry;
  // export_values also puts the names into the enclosing scope, so both graph.GeomType.VISUAL and
  // graph.VISUAL work.
  bp::enum_<GeomType>("GeomType")
      .value("VISUAL", graph::VISUAL)
      .value("COLLISION", graph::COLLISION)
      .value("BOTH", graph::BOTH)
      .export_values();
  // The full constructor has no default values, so a call gives either no arguments or all six.
  // Among the properties, placement refers into the geometry and can be edited in place, while
  // name, type and the primitive are copies that must be assigned back.
  bp::class_<Geometry>("Geometry", "Main geometry object containing all properties for the Model Graph.",
                       bp::init<>(bp::arg("self")))
      .def(bp::init<std::string, SE3, GeomType, Eigen::Vector3d, Eigen::Vector4d, GeometryPrimitive>(
          (bp::arg("self"), bp::arg("name"), bp::arg("placement"), bp::arg("type"), bp::arg("scale"), bp::arg("color"),
           bp::arg("geometry")),
          "Full constructor for Geometry."))
      .VELKOR_GRAPH_VALUE(Geometry, name, "Name of the geometry object.")
      .VELKOR_GRAPH_VALUE(Geometry, type, "Type of geometry (VISUAL, COLLISION, BOTH).")
      .VELKOR_GRAPH_ARRAY(Geometry, scale, "Scaling factors.")
      .VELKOR_GRAPH_ARRAY(Geometry, color, "RGBA color.")
      .VELKOR_GRAPH_REFERENCE(Geometry, placement, "SE3 placement (pose) of the geometry wrt to the body.")
      .add_property("geometry", &getPrimitive, &setPrimitive, "The actual geometric primitive.");
  // The aligned allocator is part of the vector's type: a function using std::vector<Geometry>
  // with another allocator would not accept this class.
  exposeStdVector<std::vector<Geometry, Eigen::aligned_allocator<Geometry>>>("StdVec_Geometry", "");
}

// Every setter goes through chain, whose first template argument must match the setter's parameter
// type exactly, const and reference included. A typical use is
// GeometryBuilder(graph).withName("g").withBody("b").withGeom(Sphere(0.1)).build().
void exposeGeometryBuilder() {
  using namespace expose_graph_geometry;
  bp::class_<GeometryBuilder>("GeometryBuilder", "A builder for Geometries in Model Graph.", bp::no_init)
      // The builder adds to the graph: the graph stays alive as long as the builder.
      .def(bp::init<ModelGraph&>((bp::arg("self"), bp::arg("model_graph")))[KeepWardValue<1, 2>()])
      .def("withName", &chain<const std::string&, &GeometryBuilder::withName>, (bp::arg("self"), bp::arg("name")),
           "Sets the name of the geometry.")
      .def("withBody", &chain<const std::string&, &GeometryBuilder::withBody>, (bp::arg("self"), bp::arg("body_name")),
           "Sets the name of the body this geometry is attached to.")
      .def("withPlacement", &chain<const SE3&, &GeometryBuilder::withPlacement>,
           (bp::arg("self"), bp::arg("placement")), "Sets the SE3 placement of the geometry.")
      .def("withScale", &chain<const Eigen::Vector3d&, &GeometryBuilder::withScale>, (bp::arg("self"), bp::arg("scale")),
           "Sets the scale factors.")
      .def("withColor", &chain<const Eigen::Vector4d&, &GeometryBuilder::withColor>, (bp::arg("self"), bp::arg("color")),
           "Sets the RGBA color.")
      .def("withGeomType", &chain<GeomType, &GeometryBuilder::withGeomType>, (bp::arg("self"), bp::arg("geom_type")),
           "Sets the type of geometry (VISUAL, COLLISION, BOTH).")
      .def("withGeom", &chain<const GeometryPrimitive&, &GeometryBuilder::withGeom>,
           (bp::arg("self"), bp::arg("geometry_primitive")), "Sets the geometry primitive .")
      .def("build", &GeometryBuilder::build, bp::arg("self"),
           "Builds the Geometry object and adds it to the right vertex in the ModelGraph Throws if geometry name is "
           "empty.");
}

}  // namespace python
}  // namespace velkor
