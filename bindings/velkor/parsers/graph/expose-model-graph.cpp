// ModelGraph and ModelGraphBuildInfo, the functions that build models from graphs or derive graphs, and the
// configuration converter.
#include "bindings/common/keep-value.hpp"
#include "bindings/common/array-element-access.hpp"
#include "bindings/velkor/parsers/graph/graph-bindings.hpp"
#include "bindings/common/std-vector.hpp"
#include "velkor/parsers/graph/build-model.hpp"
#include "velkor/parsers/graph/model-configuration-converter.hpp"
#include "vexil/reinit.hpp"

#include <ostrel/mesh/mesh-loader.hpp>

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_model_graph {
using namespace velkor::graph;

// The form without a root joint: it supplies a default JointFixed and the same name, "root_joint",
// that the full overload uses when no name is given. Keep the two names equal, or the short and
// the long call would name the root differently.
Model buildModelDefault(const ModelGraph& g, const std::string& root_body, const SE3& root_position) {
  return buildModel(g, root_body, root_position, JointFixed(), "root_joint");
}
// Turns the C++ result struct into a pair for Python, so callers can write model, info =
// buildModelWithBuildInfo(...). Both items are copies, independent of r.
bp::tuple withInfo(const BuildModelWithBuildInfoReturn& r) { return bp::make_tuple(r.model, r.build_info); }
bp::tuple buildModelWithBuildInfoDefault(const ModelGraph& g, const std::string& root_body, const SE3& root_position) {
  return withInfo(buildModelWithBuildInfo(g, root_body, root_position, JointFixed(), "root_joint"));
}
// Needed only to pass the result through withInfo; buildModel has no such step and its full form
// is bound directly.
bp::tuple buildModelWithBuildInfoFull(const ModelGraph& g, const std::string& root_body, const SE3& root_position,
                                      const JointVariant& root_joint, const std::string& root_joint_name) {
  return withInfo(buildModelWithBuildInfo(g, root_body, root_position, root_joint, root_joint_name));
}
// Joins the graphs with a default JointFixed named "merging_joint", again the name that the full
// overload has as its default.
ModelGraph mergeDefault(const ModelGraph& g1, const ModelGraph& g2, const std::string& b1, const std::string& b2,
                        const SE3& pose) {
  return merge(g1, g2, b1, b2, pose, JointFixed(), "merging_joint");
}

// The converter writes into a vector it is given, so one of the target's length is made first:
// with target_nq equal to 7, Python gets a new array of 7 values. Starting from zero gives a
// defined value to an entry the conversion might not write.
Eigen::VectorXd convertConfiguration(const ModelConfigurationConverter& c, const Eigen::VectorXd& q_source) {
  Eigen::VectorXd q = Eigen::VectorXd::Zero(c.target_nq);
  c.convertConfigurationVector(q_source, q);
  return q;
}
// An Eigen::Ref cannot be resized, so the caller must bring a vector that already has target_nq
// entries. The result is written through the reference and nothing is returned.
void convertConfigurationInPlace(const ModelConfigurationConverter& c, const Eigen::VectorXd& q_source,
                                 Eigen::Ref<Eigen::VectorXd> q_target) {
  c.convertConfigurationVector(q_source, q_target);
}
// Needs the configuration as well as the velocity, both from the source model. The result is sized
// by target_nv, which can differ from target_nq.
Eigen::VectorXd convertTangent(const ModelConfigurationConverter& c, const Eigen::VectorXd& q_source,
                               const Eigen::VectorXd& v_source) {
  Eigen::VectorXd v = Eigen::VectorXd::Zero(c.target_nv);
  c.convertTangentVector(q_source, v_source, v);
  return v;
}
// The in-place form: v_target must already hold target_nv entries, for the same reason as in
// convertConfigurationInPlace.
void convertTangentInPlace(const ModelConfigurationConverter& c, const Eigen::VectorXd& q_source,
                           const Eigen::VectorXd& v_source, Eigen::Ref<Eigen::VectorXd> v_target) {
  c.convertTangentVector(q_source, v_source, v_target);
}
/// Element access of StdVec_VectorXs: an int gives the array (as for the other array vectors), a slice a new
/// vector holding copies.
template <typename Vector>
struct SliceableArrayAccess : bp::def_visitor<SliceableArrayAccess<Vector>> {
  static constexpr bool handsOutElementViews = true;
  template <class PyClass>
  void visit(PyClass& cl) const {
    cl.def("__getitem__", &getItem);
  }
  static bp::object getItem(bp::object self, PyObject* index) {
    // Whatever is not a slice, unsuitable index types included, goes to the shared array access,
    // so plain indexing behaves as in the other array vectors.
    if (!PySlice_Check(index)) return ArrayElementAccessVisitor<Vector>::getItem(self, index);
    // Extracting by value copies the whole vector, so the loop below reads from a private copy
    // rather than from the storage of the Python object.
    const Vector vector = bp::extract<Vector>(self)();
    Py_ssize_t start, stop, step;
    // Fails with a Python error already set, for instance for a step of zero or a bound that is
    // not an integer; the throw passes that error on.
    if (PySlice_Unpack(index, &start, &stop, &step) < 0) bp::throw_error_already_set();
    // Clips the bounds to the length and returns how many elements are selected. For 5 elements,
    // [1:10:2] becomes start 1, stop 5 and n = 2, which picks 1 and 3; [::-1] becomes start 4 with
    // step -1 and n = 5, which picks 4 down to 0.
    const Py_ssize_t n = PySlice_AdjustIndices(static_cast<Py_ssize_t>(vector.size()), &start, &stop, step);
    Vector out;
    // Counting k up to n works for negative steps too, where a comparison with stop would have to
    // change direction. An empty selection has n = 0 and gives an empty vector.
    for (Py_ssize_t k = 0; k < n; ++k) out.push_back(vector[static_cast<std::size_t>(start + k * step)]);
    return bp::object(out);
  }
};
}  // namespace expose_model_graph

void exposeModelGraph() {
  using namespace expose_model_graph;
  // Python can create this object and pass it on, but no attributes are registered for its
  // contents. A filled one is the second item returned by buildModelWithBuildInfo.
  bp::class_<ModelGraphBuildInfo>("ModelGraphBuildInfo",
                                  "Contains information about how buildModel walked the ModelGraph to construct a Model",
                                  bp::init<>(bp::arg("self")));
  // addJoint is overloaded in C++, so its address is ambiguous until a cast names the signature.
  // The two typedefs serve the two casts below.
  typedef void (ModelGraph::*AddJoint6)(const std::string&, const JointVariant&, const std::string&, const SE3&,
                                         const std::string&, const SE3&);
  typedef void (ModelGraph::*AddJointParams)(const EdgeParameters&);
  vexil::keepOldValueOnReinit<ModelGraph>();  // edge and geometry builders keep its address
  // In KeepWardValuePostcall<0, 1>, 0 stands for the returned builder and 1 for the graph it was
  // called on. The two addJoint overloads are told apart by their argument counts, six values or a
  // single EdgeParameters. addFrame and addJoint accept plain frame and joint objects through the
  // implicit conversions to their variants.
  bp::class_<ModelGraph>("ModelGraph", "Represents multibody model as a bidirectional graph.", bp::init<>())
      .def("addFrame", &ModelGraph::addFrame, (bp::arg("self"), bp::arg("vertex_name"), bp::arg("frame")),
           "Add a new vertex to the graph.")
      .def("addBody", &ModelGraph::addBody, (bp::arg("self"), bp::arg("vertex_name"), bp::arg("inertia")),
           "Add a new body (vertex with inertia) to the graph.")
      .def("addGeometry", &ModelGraph::addGeometry, (bp::arg("self"), bp::arg("body_name"), bp::arg("geometry")),
           "Add a geometry to the vertex associated with body_name")
      .def("addGeometries", &ModelGraph::addGeometry, (bp::arg("self"), bp::arg("body_name"), bp::arg("geometries")),
           "Add a vector of geometry to the vertex associated with body_name")
      // A builder adds to its graph: the graph stays alive as long as the builder.
      .def("geometryBuilder", &ModelGraph::geometryBuilder, KeepWardValuePostcall<0, 1>(),
           bp::arg("self"), "Return a GeometryBuilder to add Geometries to vertices")
      .def("addJoint", static_cast<AddJoint6>(&ModelGraph::addJoint),
           (bp::arg("self"), bp::arg("joint_name"), bp::arg("joint"), bp::arg("source_body"),
            bp::arg("source_to_joint"), bp::arg("target_body"), bp::arg("joint_to_target")),
           "Add edges (joint) to the graph. Since it's a bidirectional graph,\nedge and its reverse are added to the "
           "graph.\n")
      .def("addJoint", static_cast<AddJointParams>(&ModelGraph::addJoint), (bp::arg("self"), bp::arg("params")),
           "Add edges (joint) to the graph using EdgeParameters.")
      .def("edgeBuilder", &ModelGraph::edgeBuilder, KeepWardValuePostcall<0, 1>(), bp::arg("self"),
           "Returns an EdgeBuilder object to construct edges.")
      .def("appendGraph", &ModelGraph::appendGraph, (bp::arg("self"), bp::arg("g")),
           "Copies another ModelGraph into this one. Use with caution, because no edges are created to connect the "
           "new graph to itself.");
}

void exposeModelGraphFunctions() {
  using namespace expose_model_graph;
  const char* build_doc = "Build a velkor model based on the graph.";
  // Boost.Python tries the overload registered last first. A call with three arguments does not
  // fit the full form, where root_joint has no default, and falls back to this one; four arguments
  // use the full form with the name "root_joint", and five set everything.
  bp::def("buildModel", &buildModelDefault, (bp::arg("g"), bp::arg("root_body"), bp::arg("root_position")), build_doc);
  bp::def("buildModel", &buildModel,
          (bp::arg("self"), bp::arg("root_body"), bp::arg("root_position"), bp::arg("root_joint"),
           bp::arg("root_joint_name") = "root_joint"),
          build_doc);
  // Follows the same overload scheme as buildModel, but returns a tuple of the model and its build
  // info.
  bp::def("buildModelWithBuildInfo", &buildModelWithBuildInfoDefault,
          (bp::arg("g"), bp::arg("root_body"), bp::arg("root_position")), build_doc);
  bp::def("buildModelWithBuildInfo", &buildModelWithBuildInfoFull,
          (bp::arg("self"), bp::arg("root_body"), bp::arg("root_position"), bp::arg("root_joint"),
           bp::arg("root_joint_name") = "root_joint"),
          build_doc);
  const char* merge_doc = "Merge two ModelGraphs together by adding an edge between specified bodies.";
  bp::def("merge", &merge,
          (bp::arg("g1"), bp::arg("g2"), bp::arg("g1_body"), bp::arg("g2_body"), bp::arg("pose_g2_body_in_g1"),
           bp::arg("merging_joint"), bp::arg("merging_joint_name") = "merging_joint"),
          merge_doc);
  // Tried before the full form, yet it takes exactly five arguments, so calls that give a merging
  // joint, with or without its name, go on to the overload above.
  bp::def("merge", &mergeDefault,
          (bp::arg("g1"), bp::arg("g2"), bp::arg("g1_body"), bp::arg("g2_body"), bp::arg("pose_g2_body_in_g1")),
          merge_doc);
  typedef std::vector<Eigen::VectorXd> VectorXsVector;
  // The visitor passed as the last argument supplies the __getitem__ that understands slices. A
  // slice comes back as another StdVec_VectorXs, which needs the class registered here.
  exposeStdVector<VectorXsVector, true>("StdVec_VectorXs", "", SliceableArrayAccess<VectorXsVector>());
  bp::def("lockJoints", &lockJoints, (bp::arg("g"), bp::arg("joints_to_lock"), bp::arg("reference_configurations")),
          "Lock specified joints in a ModelGraph at given reference configurations.");
  bp::def("prefixNames", &prefixNames, (bp::arg("g"), bp::arg("prefix")),
          "Add a prefix to all names (body and joints) in the graph g. Useful to use before merging two model graphs.");
}

// mesh_loader can be left out: bp::object() is None, and it is stored as the default value.
void exposeBuildGeometryModel() {
  using namespace expose_model_graph;
  // None converts to an empty loader (the default one).
  bp::def("buildGeometryModel", &buildGeometryModel,
          (bp::arg("g"), bp::arg("model"), bp::arg("type"), bp::arg("mesh_loader") = bp::object()),
          "Build a velkor model based on the graph.");
}

// no_init means Python cannot construct a converter directly; it gets one from createConverter.
// Each method name has two overloads chosen by argument count: with the target vector it is filled
// and None is returned, without it a new vector is returned.
void exposeConfigurationConverter() {
  using namespace expose_model_graph;
  bp::class_<ModelConfigurationConverter>("ModelConfigurationConverter",
                                          "Convert configuration or tangent vector from two model with different root.",
                                          bp::no_init)
      .def("convertConfigurationVector", &convertConfigurationInPlace,
           (bp::arg("self"), bp::arg("q_source"), bp::arg("q_target")),
           "Convert q_source configuration vector from source model to q_target configuration vector from target "
           "model.")
      .def("convertTangentVector", &convertTangentInPlace,
           (bp::arg("self"), bp::arg("q_source"), bp::arg("v_source"), bp::arg("v_target")),
           "Convert v_source tangent vector from source model to v_target tangent vector from target model.")
      .def("convertConfigurationVector", &convertConfiguration, (bp::arg("self"), bp::arg("q_source")),
           "Return q_source configuration vector converted to target model.")
      .def("convertTangentVector", &convertTangent, (bp::arg("self"), bp::arg("q_source"), bp::arg("v_source")),
           "Return v_source configuration vector converted to target model.");
  // The template arguments are spelled out because a function template has no address until they
  // are fixed. No argument names are given, so Python has to pass the arguments by position.
  bp::def("createConverter", &createConverter<double, 0, JointCollectionDefaultTpl>);
}

}  // namespace python
}  // namespace velkor
