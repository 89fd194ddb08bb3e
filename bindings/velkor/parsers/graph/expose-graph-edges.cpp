// JointLimits, EdgeParameters and the edge builder of the graph.
#include "bindings/common/keep-value.hpp"
#include "bindings/velkor/parsers/graph/graph-bindings.hpp"
#include "bindings/velkor/utils/optional.hpp"
#include "velkor/parsers/graph/model-graph.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_graph_edges {
using namespace velkor::graph;

/// The joint as a new object of its kind's class holding a copy: edits made to it do not reach the edge.
JointVariant getJoint(const EdgeParameters& e) { return e.joint; }
// Replaces the whole joint of the edge. As the getter hands out a copy, a script that edits a
// joint must assign it back through this setter for the edge to change.
void setJoint(EdgeParameters& e, const JointVariant& j) { e.joint = j; }
// Returns the optional vector by value. Writing to an element of the result, as in e.q_ref[0] = 1,
// changes only the copy; a new value has to be assigned to the property.
boost::optional<Eigen::VectorXd> getQref(const EdgeParameters& e) { return e.q_ref; }
// An empty optional clears the reference configuration. The size of a given vector is not compared
// with the joint here.
void setQref(EdgeParameters& e, const boost::optional<Eigen::VectorXd>& q) { e.q_ref = q; }

template <typename A, EdgeBuilder& (EdgeBuilder::*setter)(A)>
bp::object chain(bp::back_reference<EdgeBuilder&> self, A value) {
  (self.get().*setter)(value);
  // Drops the reference the setter returned and gives back the original Python object. A chain
  // such as b.withName("a").withDamping(d) therefore works on one and the same object, and no
  // second wrapper with a lifetime of its own appears.
  return self.source();
}
}  // namespace expose_graph_edges

void exposeGraphJointLimits() {
  using namespace expose_graph_edges;
  // frictionLoss is registered through the VALUE macro and the other limits through the ARRAY
  // macro. The builder below makes the same split: withFrictionLoss takes a double, while the
  // setters of the other limits take vectors.
  bp::class_<JointLimits>("JointLimits", bp::init<>(bp::arg("self")))
      .VELKOR_GRAPH_ARRAY(JointLimits, maxEffort, "Max effort ")
      .VELKOR_GRAPH_ARRAY(JointLimits, maxVel, "Max velocity ")
      .VELKOR_GRAPH_ARRAY(JointLimits, maxConfig, "Max position ")
      .VELKOR_GRAPH_ARRAY(JointLimits, minConfig, "Min position ")
      .VELKOR_GRAPH_ARRAY(JointLimits, friction, "Friction ")
      .VELKOR_GRAPH_ARRAY(JointLimits, damping, "Damping ")
      .VELKOR_GRAPH_ARRAY(JointLimits, armature, "Armature inertia ")
      .VELKOR_GRAPH_VALUE(JointLimits, frictionLoss, "Dry friction loss ")
      .def("append", &JointLimits::append, (bp::arg("self"), bp::arg("jlimit"), bp::arg("nq"), bp::arg("nv")),
           "Appends data from another JointLimits object.");
}

void exposeGraphEdges() {
  using namespace expose_graph_edges;
  // In the constructor each vertex name is followed by its pose: source_vertex with
  // source_to_joint, then target_vertex with joint_to_target. The order matters for positional
  // calls. q_ref is the only optional argument and defaults to None, which has to convert to an
  // empty boost::optional. q_ref and joint use the copying accessors above, whereas the poses and
  // jlimit go through the REFERENCE macro.
  bp::class_<EdgeParameters>("EdgeParameters", "Parameters for defining an edge (joint) in the ModelGraph.",
                             bp::init<>(bp::arg("self")))
      .def(bp::init<std::string, std::string, SE3, std::string, SE3, JointVariant, boost::optional<Eigen::VectorXd>>(
          (bp::arg("self"), bp::arg("name"), bp::arg("source_vertex"), bp::arg("source_to_joint"),
           bp::arg("target_vertex"), bp::arg("joint_to_target"), bp::arg("joint"), bp::arg("q_ref") = bp::object()),
          "Constructor to define an edge with specific parameters."))
      .VELKOR_GRAPH_VALUE(EdgeParameters, name, "Name of the edge/joint.")
      .VELKOR_GRAPH_VALUE(EdgeParameters, source_vertex, "Name of the source vertex (parent body).")
      .VELKOR_GRAPH_VALUE(EdgeParameters, target_vertex, "Name of the target vertex (child body).")
      .VELKOR_GRAPH_REFERENCE(EdgeParameters, source_to_joint, "Transformation from source_vertex to the joint origin.")
      .VELKOR_GRAPH_REFERENCE(EdgeParameters, joint_to_target, "Transformation from joint origin to the target_vertex.")
      .add_property("q_ref", &getQref, &setQref, "Optional reference configuration for the joint.")
      .add_property("joint", &getJoint, &setJoint, "Type of the joint (e.g., fixed, revolute, prismatic).")
      .VELKOR_GRAPH_REFERENCE(EdgeParameters, jlimit, "Limits of the joint");

  // Shortens the chain<...> arguments below. It must name exactly the parameter type that the
  // setters declare, because the type of the method pointer depends on it; a setter with another
  // parameter type does not compile with chain<V, ...>.
  typedef const Eigen::VectorXd& V;
  // bp::no_init removes the default constructor, which leaves the one taking a graph as the only
  // way to create a builder from Python. The with... methods go through chain and return the
  // builder, whereas build is bound directly and so ends a chain. Values set before build can also
  // be reached through param.
  bp::class_<EdgeBuilder>("EdgeBuilder",
                          "A builder class for conveniently constructing and adding edges (joints) to a ModelGraph.",
                          bp::no_init)
      // The builder adds to the graph: the graph stays alive as long as the builder.
      .def(bp::init<ModelGraph&>((bp::arg("self"), bp::arg("graph")),
                                 "Constructs an EdgeBuilder associated with a ModelGraph instance.")[KeepWardValue<1, 2>()])
      .def("withName", &chain<const std::string&, &EdgeBuilder::withName>, (bp::arg("self"), bp::arg("name")),
           "Sets the name of the edge/joint")
      .def("withTargetVertex", &chain<const std::string&, &EdgeBuilder::withTargetVertex>,
           (bp::arg("self"), bp::arg("target_name")), "Sets the target vertex name")
      .def("withSourceVertex", &chain<const std::string&, &EdgeBuilder::withSourceVertex>,
           (bp::arg("self"), bp::arg("source_name")), "Sets the source vertex name.")
      .def("withTargetPose", &chain<const SE3&, &EdgeBuilder::withTargetPose>, (bp::arg("self"), bp::arg("target_pose")),
           "Sets the transformation from joint origin to target vertex.")
      .def("withSourcePose", &chain<const SE3&, &EdgeBuilder::withSourcePose>, (bp::arg("self"), bp::arg("source_pose")),
           "Sets the transformation from source vertex to joint origin")
      .def("withJointType", &chain<const JointVariant&, &EdgeBuilder::withJointType>, (bp::arg("self"), bp::arg("jtype")),
           "Sets the type of the joint.")
      .def("withQref", &chain<V, &EdgeBuilder::withQref>, (bp::arg("self"), bp::arg("qref")),
           "Sets the optional reference configuration for the joint")
      .def("withMinConfig", &chain<V, &EdgeBuilder::withMinConfig>, (bp::arg("self"), bp::arg("minConfig")),
           "Sets the min configuration")
      .def("withMaxConfig", &chain<V, &EdgeBuilder::withMaxConfig>, (bp::arg("self"), bp::arg("maxConfig")),
           "Sets the max configuration")
      .def("withMaxVel", &chain<V, &EdgeBuilder::withMaxVel>, (bp::arg("self"), bp::arg("maxVel")),
           "Sets the maximum velocity")
      .def("withMaxEffort", &chain<V, &EdgeBuilder::withMaxEffort>, (bp::arg("self"), bp::arg("maxEffort")),
           "Sets the maximum effort")
      .def("withDamping", &chain<V, &EdgeBuilder::withDamping>, (bp::arg("self"), bp::arg("damping")), "Sets the damping")
      .def("withFriction", &chain<V, &EdgeBuilder::withFriction>, (bp::arg("self"), bp::arg("friction")),
           "Sets the Friction")
      .def("withArmature", &chain<V, &EdgeBuilder::withArmature>, (bp::arg("self"), bp::arg("armature")),
           "Sets joint's armature")
      .def("withFrictionLoss", &chain<double, &EdgeBuilder::withFrictionLoss>,
           (bp::arg("self"), bp::arg("frictionLoss")), "Sets friction loss")
      .def("build", &EdgeBuilder::build, bp::arg("self"),
           "Builds the edge/joint parameters and adds the joint to the associated ModelGraph.")
      .VELKOR_GRAPH_REFERENCE(EdgeBuilder, param, "Direct access to the EdgeParameters object being built.");
}

}  // namespace python
}  // namespace velkor
