// The graph joint kinds, their conversions to and from the joint variant, and StdVec_JointVariant.
#include "bindings/velkor/parsers/graph/graph-bindings.hpp"
#include "bindings/common/std-vector.hpp"
#include "velkor/parsers/graph/joints.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_graph_joints {
using namespace velkor::graph;

// A function without arguments, because the getter of a static property is called without an
// instance. J::nq must therefore be readable from the type alone, which rules out JointComposite,
// whose nq is a data member of each object.
template <typename J>
int classNq() { return J::nq; }
template <typename J>
int classNv() { return J::nv; }

/// The class-level sizes of a kind.
template <typename J, typename PyClass>
void addSizes(PyClass& cl) {
  // JointRevolute.nq can be read on the class without building a joint. No setter is given, so the
  // sizes are read-only.
  cl.add_static_property("nq", &classNq<J>).add_static_property("nv", &classNv<J>);
}

// For kinds described by one axis alone. No default constructor is registered, so Python has to
// give the axis.
template <typename J>
void exposeAxisJoint(const char* name, const char* doc, const char* ctor_doc, const char* axis_doc) {
  // The class object stays in a named variable because addSizes takes it by reference in a later
  // statement.
  bp::class_<J> cl(name, doc, bp::init<Eigen::Vector3d>((bp::arg("self"), bp::arg("axis")), ctor_doc));
  cl.VELKOR_GRAPH_ARRAY(J, axis, axis_doc);
  addSizes<J>(cl);
}

// For kinds without parameters: the Python class offers only its default constructor and the two
// sizes.
template <typename J>
void exposePlainJoint(const char* name, const char* doc) {
  bp::class_<J> cl(name, doc, bp::init<>(bp::arg("self"), "Default constructor."));
  addSizes<J>(cl);
}

// The lists hold copies of the caller's own: the composite is edited by assigning a whole list.
bp::list jointsOf(const JointComposite& c) {
  // The visitor sees the concrete kind, so each item gets the matching Python class: a composite
  // of a revolute and a prismatic joint gives [JointRevolute, JointPrismatic], in that order.
  // c.joints.append(j) extends only this temporary list; to add a joint that way, keep the list,
  // append to it and assign it back.
  bp::list out;
  for (const JointVariant& j : c.joints)
    out.append(boost::apply_visitor([](const auto& kind) { return bp::object(kind); }, j));
  return out;
}
bp::list placementsOf(const JointComposite& c) {
  // As with jointsOf, changing a pose in the list does not move a joint of the composite until the
  // list is assigned.
  bp::list out;
  for (const SE3& M : c.jointsPlacements) out.append(bp::object(M));
  return out;
}
/// Every item converted before anything changes.
template <typename T>
std::vector<T> listOf(const bp::object& items, const char* what) {
  // Accepts whatever has a length and integer indexing, such as a list or a tuple; an empty one
  // gives an empty vector. The result is built apart from the composite, so an exception halfway
  // through discards only this local vector.
  std::vector<T> out;
  const bp::ssize_t n = bp::len(items);
  for (bp::ssize_t k = 0; k < n; ++k) {
    bp::extract<T> item(items[k]);
    // check() asks whether a conversion exists without performing it, which allows an error that
    // names the position. If the third entry of joints is a string, the message reads "joints item
    // 2 has the wrong type", counting from zero.
    if (!item.check()) {
      PyErr_SetString(PyExc_TypeError, (std::string(what) + " item " + std::to_string(k) + " has the wrong type").c_str());
      // Turns the Python error just set into a C++ exception, which Boost.Python hands back to the
      // caller as that TypeError.
      bp::throw_error_already_set();
    }
    out.push_back(item());
  }
  return out;
}
// Replaces this one member: jointsPlacements, nq and nv keep the values they had. The assignment
// runs after listOf has returned, so a rejected list leaves the composite as it was.
void setJoints(JointComposite& c, const bp::object& joints) { c.joints = listOf<JointVariant>(joints, "joints"); }
void setPlacements(JointComposite& c, const bp::object& placements) {
  c.jointsPlacements = listOf<SE3>(placements, "jointsPlacements");
}
// make_constructor needs a factory that returns a pointer, and the new Python object takes
// ownership of it. The parameters are bp::list rather than bp::object on purpose of overload
// choice: this constructor and the one from a joint and its pose both take two arguments, and
// Boost.Python tries the last registered first, so a looser type here would catch calls meant for
// the other.
JointComposite* makeComposite(const bp::list& joints, const bp::list& placements) {
  return new JointComposite(listOf<JointVariant>(joints, "joints_variants"), listOf<SE3>(placements, "joint_poses"));
}
/// A copy of the secondary joint: edits made to it do not reach the mimic.
JointVariant getSecondary(const JointMimic& m) { return m.secondary_joint; }
// Stores a copy of j, which may be of another kind than the joint held before.
void setSecondary(JointMimic& m, const JointVariant& j) { m.secondary_joint = j; }

template <typename J>
void convertibleToVariant() {
  bp::implicitly_convertible<J, JointVariant>();
}
}  // namespace expose_graph_joints

// Each block in braces limits cl to one class, so the name can be used again. The conversions at
// the end cover all thirteen kinds registered here, and JointComposite and JointMimic depend on
// them for their joint arguments.
void exposeGraphJoints() {
  using namespace expose_graph_joints;
  {
    bp::class_<JointFixed> cl("JointFixed", "Represents a fixed joint in the graph.",
                              bp::init<>(bp::arg("self"), "Default constructor."));
    cl.def(bp::init<SE3>((bp::arg("self"), bp::arg("pose")), "Constructor with joint offset."))
        .VELKOR_GRAPH_REFERENCE(JointFixed, joint_offset, "Offset of the joint.");
    addSizes<JointFixed>(cl);
  }
  exposeAxisJoint<JointRevolute>("JointRevolute", "Represents a revolute joint.", "Constructor with rotation axis.",
                                 "Rotation axis.");
  exposeAxisJoint<JointRevoluteUnbounded>("JointRevoluteUnbounded", "Represents an unbounded revolute joint.",
                                          "Constructor with rotation axis.", "Rotation axis.");
  exposeAxisJoint<JointPrismatic>("JointPrismatic", "Represents a prismatic joint.",
                                  "Constructor with translation axis.", "Translation axis.");
  exposePlainJoint<JointFreeFlyer>("JointFreeFlyer", "Represents a free-flyer joint.");
  exposePlainJoint<JointSpherical>("JointSpherical", "Represents a spherical joint.");
  exposePlainJoint<JointSphericalZYX>("JointSphericalZYX", "Represents a spherical ZYX joint.");
  exposePlainJoint<JointTranslation>("JointTranslation", "Represents a translation joint.");
  exposePlainJoint<JointPlanar>("JointPlanar", "Represents a planar joint.");
  {
    // Does not fit exposeAxisJoint, since its constructor takes a pitch besides the axis.
    bp::class_<JointHelical> cl("JointHelical", "Represents a helical joint.",
                                bp::init<Eigen::Vector3d, double>((bp::arg("self"), bp::arg("axis"), bp::arg("pitch")),
                                                                  "Constructor with axis and pitch."));
    cl.VELKOR_GRAPH_ARRAY(JointHelical, axis, "Axis of the helical joint.")
        .VELKOR_GRAPH_VALUE(JointHelical, pitch, "Pitch of the helical joint.");
    addSizes<JointHelical>(cl);
  }
  {
    bp::class_<JointUniversal> cl(
        "JointUniversal", "Represents a universal joint.",
        bp::init<Eigen::Vector3d, Eigen::Vector3d>((bp::arg("self"), bp::arg("axis1"), bp::arg("axis2")),
                                                   "Constructor with two axes."));
    cl.VELKOR_GRAPH_ARRAY(JointUniversal, axis1, "First axis of the universal joint.")
        .VELKOR_GRAPH_ARRAY(JointUniversal, axis2, "Second axis of the universal joint.");
    addSizes<JointUniversal>(cl);
  }
  // addSizes is not used here, because nq and nv vary from one composite to the next and are
  // ordinary writable properties. The default pose of addJoint is converted to a Python object
  // while this registration runs, so the SE3 class must be registered before.
  bp::class_<JointComposite>("JointComposite", "Represents a composite joint.",
                             bp::init<>(bp::arg("self"), "Default constructor."))
      .def(bp::init<JointVariant, SE3>((bp::arg("self"), bp::arg("joint_variant"), bp::arg("joint_pose")),
                                       "Constructor with a single joint and its placement."))
      .def("__init__",
           bp::make_constructor(&makeComposite, bp::default_call_policies(),
                                (bp::arg("joints_variants"), bp::arg("joint_poses"))),
           "Constructor with multiple joints and their placements.")
      .add_property("joints", &jointsOf, &setJoints, "List of joints in the composite joint.")
      .add_property("jointsPlacements", &placementsOf, &setPlacements, "List of placements for the joints.")
      .VELKOR_GRAPH_VALUE(JointComposite, nq, "Total number of configuration variables for the composite joint.")
      .add_property("nv", &graph_members::getValue<JointComposite, int, &JointComposite::nv>,
                    &graph_members::setMember<JointComposite, int, &JointComposite::nv>)
      .def("addJoint", &JointComposite::addJoint,
           (bp::arg("self"), bp::arg("joint_model"), bp::arg("pose") = SE3::Identity()),
           "Adds a joint to the composite joint with an optional placement.");
  {
    // secondary_joint goes through getSecondary and setSecondary: read it, edit the copy and
    // assign it back to change the mimic.
    bp::class_<JointMimic> cl("JointMimic", "Represents a mimic joint.", bp::init<>(bp::arg("self"), "Default constructor."));
    cl.def(bp::init<JointVariant, std::string, double, double>(
               (bp::arg("self"), bp::arg("secondary_joint_model"), bp::arg("primary_name"), bp::arg("scaling"),
                bp::arg("offset")),
               "Constructor for mimic joint."))
        .VELKOR_GRAPH_VALUE(JointMimic, primary_name, "Name of the primary joint being mimicked.")
        .add_property("secondary_joint", &getSecondary, &setSecondary, "The model of the secondary (mimicking) joint.")
        .VELKOR_GRAPH_VALUE(JointMimic, scaling, "Scaling factor for the mimicry.")
        .VELKOR_GRAPH_VALUE(JointMimic, offset, "Offset for the mimicry.");
    addSizes<JointMimic>(cl);
  }

  // Serves getSecondary, whose JointVariant result reaches Python as the held kind.
  bp::to_python_converter<JointVariant, graph_members::VariantToPython<JointVariant>>();
  // A kind without such a line could not be given to addJoint, to a mimic or in a list of joints.
  // JointComposite is among them, so a composite can itself be an item of another composite.
  convertibleToVariant<JointFixed>();
  convertibleToVariant<JointRevolute>();
  convertibleToVariant<JointRevoluteUnbounded>();
  convertibleToVariant<JointPrismatic>();
  convertibleToVariant<JointFreeFlyer>();
  convertibleToVariant<JointSpherical>();
  convertibleToVariant<JointSphericalZYX>();
  convertibleToVariant<JointTranslation>();
  convertibleToVariant<JointPlanar>();
  convertibleToVariant<JointHelical>();
  convertibleToVariant<JointUniversal>();
  convertibleToVariant<JointComposite>();
  convertibleToVariant<JointMimic>();

  // Elements come out as copies of the held kind (no Python class exists for the variant itself).
  exposeStdVector<std::vector<JointVariant, Eigen::aligned_allocator<JointVariant>>, true>("StdVec_JointVariant", "");
}

}  // namespace python
}  // namespace velkor
