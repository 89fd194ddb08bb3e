// The class Model (the kinematic tree with its joints, bodies, frames and joint parameters), registered after
// the standard containers that its members are made of.
#include <boost/python.hpp>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bindings/velkor/containers/std-map.hpp"
#include "bindings/velkor/fwd.hpp"
#include "bindings/velkor/multibody/model-vector-views.hpp"
#include "bindings/velkor/serialization/serializable.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "bindings/velkor/utils/cast-constructor.hpp"
#include "bindings/common/copyable.hpp"
#include "bindings/common/member-references.hpp"
#include "bindings/common/member-views.hpp"
#include "bindings/velkor/utils/printable.hpp"
#include "bindings/common/std-vector.hpp"
#include "velkor/macros.hpp"
#include "velkor/multibody/data.hpp"
#include "velkor/multibody/model.hpp"
#include "velkor/serialization/model.hpp"
#include "vexil/reinit.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_model {

typedef Model::VectorXs VectorXs;
typedef Model::JointModel JointModel;

// --- properties ---------------------------------------------------------------------------------------------

/// Getter of a parameter vector: a tracked view of the member (or a copy, switch off).
template <VectorXs Model::*member>
PyObject* getVector(bp::back_reference<Model&> self) {
  // The back_reference carries both the C++ model and the Python object that holds it; a plain
  // Model& parameter would give no way back to that object, which the next call needs besides the
  // vector itself. No setter takes part in a read, so the value shown is whatever the member holds
  // at that moment.
  Model& model = self.get();
  return modelVectorToNumpy(model, model.*member, self.source().ptr());
}

/// Setter of a parameter vector: `value` must have the member's size (nv entries, or nq for the position
/// limits). The member takes the values in its own storage, which its views go on showing; only a member of
/// another size (a model edited natively) moves, detaching its own views first.
template <VectorXs Model::*member, bool configuration>
void setVector(Model& model, const VectorXs& value) {
  // The flag is fixed at compile time by each property: true for lowerPositionLimit and
  // upperPositionLimit, false for the others. For a model with nq = 7 and nv = 6, the position
  // limits take 7 entries, while armature, damping or effortLimit take 6. A new property with the
  // wrong flag would still work on models where nq equals nv and reject correct input on the rest.
  const Eigen::Index expected = configuration ? model.nq : model.nv;
  // The comparison is with the model's dimension and not with the member's present size, so a
  // member whose size has drifted can be brought back by assigning a vector of the right length. A
  // wrong length ends the call here, with the member and its views untouched.
  VELKOR_CHECK_ARGUMENT_SIZE(value.size(), expected,
                             configuration ? "The vector must have nq entries" : "The vector must have nv entries");
  // This has to come before the assignment: Eigen frees the old buffer when the sizes differ, and
  // an array still pointing at it would then read released memory. The new size is passed along so
  // that the helper can tell a plain overwrite from a resize.
  detachBeforeResize(model.*member, value.size());
  model.*member = value;
}

// Shared range check of the table setters. Valid indexes run from 0 to njoints - 1: with njoints =
// 7, index 6 passes and index 7 throws. An empty list passes. Only the range is tested, not order,
// duplicates or whether the listed joints are really related in the tree. Boost.Python turns
// std::out_of_range into an IndexError, and `what` names the faulty quantity in its message.
void checkJointIndexes(const Model& model, const IndexVector& indexes, const char* what) {
  for (const Index i : indexes)
    if (i >= static_cast<Index>(model.njoints))
      throw std::out_of_range(velkor::internal::indexRangeMessage(what, i, static_cast<std::uint64_t>(model.njoints)));
}

// The number of joints cannot be changed through this setter, unlike the number of frames through
// setFrames; joints are added with addJoint, which also takes care of the other per-joint data.
void setJointPlacements(Model& model, const Model::SE3Vector& placements) {
  VELKOR_CHECK_ARGUMENT_SIZE(placements.size(), static_cast<std::size_t>(model.njoints),
                             "The model needs one placement per joint");
  // Reached only after the length check, so a rejected list leaves the model as it was. Keep the
  // check, the note and the write in this order, as the other table setters do.
  vexil::internal::noteInPlaceEdit();
  model.jointPlacements = placements;
}

/// Frames may be added or removed through this setter: `nframes` follows. Every parent must exist.
void setFrames(Model& model, const Model::FrameVector& frames) {
  // All frames are checked before anything is written, so one bad parent in the middle of the list
  // cannot leave the model half updated.
  for (const Frame& f : frames) {
    // Joints are not touched by this setter, so the parent joint is compared with the model's
    // current joint count.
    if (f.parentJoint >= static_cast<JointIndex>(model.njoints))
      throw std::out_of_range(velkor::internal::indexRangeMessage("parent joint index", f.parentJoint, static_cast<std::uint64_t>(model.njoints)));
    // Parent frames are looked up in the list being assigned, not in the one it replaces. If 3
    // frames are assigned to a model that had 10, a parentFrame of 2 passes and 5 throws, although
    // 5 was valid before. Shortening the list therefore requires renumbering the parents that
    // pointed past the new end. The test covers the range only, not the order of the frames.
    if (f.parentFrame >= frames.size())
      throw std::out_of_range(velkor::internal::indexRangeMessage("parent frame index", f.parentFrame, frames.size()));
  }
  vexil::internal::noteInPlaceEdit();
  // With an equal count, std::vector copies element by element into the storage it already has, so
  // views of single frames stay valid and show the new values. Going from 10 to 12 frames may move
  // the storage, and going from 10 to 8 destroys the last two, so in both cases the views must be
  // detached before the assignment.
  if (frames.size() != model.frames.size()) vexil::detachElementViews(model.frames);
  model.frames = frames;
  // nframes is a separate field, read-only from Python, so it has to be updated by hand here;
  // otherwise loops over nframes would miss the added frames or run past the end of a shortened
  // list.
  model.nframes = static_cast<int>(model.frames.size());
}

/// Setter of a per-joint table of joint-index lists (supports, mimic supports, subtrees). Whether the new
/// table agrees with the rest of the model is checked before the next algorithm call, as for an edit in place.
template <std::vector<IndexVector> Model::*member>
void setJointTable(Model& model, const std::vector<IndexVector>& table) {
  // The outer length must equal njoints, since the table is indexed by joint. The inner lists may
  // have any length, including zero.
  VELKOR_CHECK_ARGUMENT_SIZE(table.size(), static_cast<std::size_t>(model.njoints),
                             "The model needs one entry per joint");
  // Every inner list is checked before the table is replaced; with njoints = 4, the table {{0},
  // {0,1}, {0,1,2}, {0,4}} is refused for its last entry, and the old table stays in place whole.
  for (const IndexVector& entry : table) checkJointIndexes(model, entry, "joint index");
  vexil::internal::noteInPlaceEdit();
  model.*member = table;
}

/// Setter of the mimic tables: one entry per mimic joint of the model.
template <std::vector<JointIndex> Model::*member>
void setMimicTable(Model& model, const std::vector<JointIndex>& table) {
  // The reference length is that of the table being replaced, so this setter can change which
  // joints are listed but not how many. A model without mimic joints accepts only an empty list.
  // Both mimic tables go through this code separately, so nothing here compares one with the
  // other.
  VELKOR_CHECK_ARGUMENT_SIZE(table.size(), (model.*member).size(), "The model needs one entry per mimic joint");
  checkJointIndexes(model, table, "joint index");
  vexil::internal::noteInPlaceEdit();
  model.*member = table;
}

// The name is exchanged by value: Python gets its own string, and changing the model's name later
// does not alter a string read earlier.
std::string getName(const Model& model) { return model.name; }
void setName(Model& model, const std::string& name) { model.name = name; }

/// Every reference configuration has nq entries.
void setReferenceConfigurations(Model& model, const StdMapStringVectorXd& configurations) {
  // The whole map is checked first, so a single vector of the wrong length leaves the existing
  // configurations in place. An empty map passes and clears them.
  for (const auto& entry : configurations)
    VELKOR_CHECK_ARGUMENT_SIZE(entry.second.size(), static_cast<Eigen::Index>(model.nq),
                               "A reference configuration must have nq entries");
  // Assigning a std::map destroys or reuses the nodes that hold the old vectors, so views of them
  // must let go before the next line. This is done even if the new map has the same keys, because
  // the standard does not promise that a key keeps its node.
  detachStdMapViews(model.referenceConfigurations);
  model.referenceConfigurations = configurations;
}

// The value is copied into the existing member, whose address does not change, so a reference to
// the model's gravity obtained earlier shows the new value.
void setGravity(Model& model, const Motion& gravity) { model.gravity = gravity; }

// Takes no model because it reads a static member, and is bound as a static property. Returning by
// value means that writing into the array obtained in Python cannot change the constant shared by
// all models.
Eigen::Vector3d gravity981() { return Model::gravity981; }  // a new array at each read

// --- building -------------------------------------------------------------------------------------------

JointIndex addJoint(Model& model, JointIndex parent_id, const JointModel& joint_model, const SE3& joint_placement,
                    const std::string& joint_name) {
  // Building may resize the parameter vectors and so move their storage, so the arrays given out
  // by getVector must be detached first. Each building wrapper in this section starts with this
  // call, and a new one should too. It runs before the arguments are examined by the model, so the
  // views are detached even if the native call then throws.
  detachModelVectorViews(model);
  return model.addJoint(parent_id, joint_model, joint_placement, joint_name);
}

// The three addJoint variants have distinct C++ names, so their addresses can be bound without
// casts, and one Python name. Boost.Python picks among them by argument count and type: besides
// self they take 4, 8 and 10 arguments, with no defaults, so limits cannot be given in part, nor
// friction without damping.
JointIndex addJointWithLimits(Model& model, JointIndex parent_id, const JointModel& joint_model,
                              const SE3& joint_placement, const std::string& joint_name, const VectorXs& max_effort,
                              const VectorXs& max_velocity, const VectorXs& min_config, const VectorXs& max_config) {
  detachModelVectorViews(model);
  return model.addJoint(parent_id, joint_model, joint_placement, joint_name, max_effort, max_velocity, min_config,
                        max_config);
}

JointIndex addJointWithFriction(Model& model, JointIndex parent_id, const JointModel& joint_model,
                                const SE3& joint_placement, const std::string& joint_name,
                                const VectorXs& max_effort, const VectorXs& max_velocity,
                                const VectorXs& min_config, const VectorXs& max_config, const VectorXs& friction,
                                const VectorXs& damping) {
  detachModelVectorViews(model);
  return model.addJoint(parent_id, joint_model, joint_placement, joint_name, max_effort, max_velocity, min_config,
                        max_config, friction, damping);
}

// The native default for frame_id, if any, plays no role from Python: the binding supplies 0 when
// the argument is left out, and this wrapper passes on whatever it receives.
FrameIndex addJointFrame(Model& model, JointIndex joint_id, int frame_id) {
  detachModelVectorViews(model);
  return model.addJointFrame(joint_id, frame_id);
}

void appendBodyToJoint(Model& model, JointIndex joint_id, const Inertia& body_inertia, const SE3& body_placement) {
  detachModelVectorViews(model);
  model.appendBodyToJoint(joint_id, body_inertia, body_placement);
}

FrameIndex addBodyFrame(Model& model, const std::string& body_name, JointIndex parentJoint,
                        const SE3& body_placement, int previous_frame) {
  detachModelVectorViews(model);
  return model.addBodyFrame(body_name, parentJoint, body_placement, previous_frame);
}

// The binding passes append_inertia as true unless told otherwise, so a frame carrying a mass
// changes the inertia of its parent joint; pass False to add a frame as a mere marker.
FrameIndex addFrame(Model& model, const Frame& frame, bool append_inertia) {
  detachModelVectorViews(model);
  return model.addFrame(frame, append_inertia);
}

// Built once, on the heap, and owned by the new Python instance: a Data returned by value would be copied
// into the instance, two whole workspaces existing for a moment.
// The workspace is laid out by the model's tables, which must agree.
Data* createData(const Model& model) {
  // The setters test each table alone, for length and index range, so two tables can each be valid
  // and still contradict one another. That is tested here, before any memory is laid out from
  // them.
  requireTablesAgree(model);
  return new Data(model);
}
// Forwards the question and returns the answer; unlike createData, it does not call
// requireTablesAgree first.
bool checkData(const Model& model, const Data& data) { return model.check(data); }

// --- look-ups -------------------------------------------------------------------------------------------

FrameIndex getBodyId(const Model& model, const std::string& name) { return model.getBodyId(name); }
bool existBodyName(const Model& model, const std::string& name) { return model.existBodyName(name); }
JointIndex getJointId(const Model& model, const std::string& name) { return model.getJointId(name); }
bool existJointName(const Model& model, const std::string& name) { return model.existJointName(name); }
// A name that is not found gives no error but an index one past the end: on a model with 12 frames
// the result is 12. Compare it with nframes, or ask existFrame first with the same type, before
// using it to index the frames.
FrameIndex getFrameId(const Model& model, const std::string& name, FrameType type) {
  return model.getFrameId(name, type);
}
bool existFrame(const Model& model, const std::string& name, FrameType type) { return model.existFrame(name, type); }

// The flags are computed at the call and returned by value, so they do not follow later changes of
// the position limits; call again after editing them.
std::vector<bool> hasConfigurationLimit(const Model& model) { return model.hasConfigurationLimit(); }
std::vector<bool> hasConfigurationLimitInTangent(const Model& model) { return model.hasConfigurationLimitInTangent(); }

// --- cast, copy, text -------------------------------------------------------------------------------------

Model cast(const Model& model) { return model.cast<double>(); }

// The raw pointer is meant for bp::make_constructor, which hands ownership to the Python instance
// under construction. It must therefore come from new, and nobody else may delete it.
Model* castConstruct(const Model& clone) { return new Model(clone.cast<double>()); }

/// `__init__(clone)` building the cast of `clone`, its docstring naming the source and target classes.
struct ModelCastConstructor : bp::def_visitor<ModelCastConstructor> {
  template <class PyClass>
  void visit(PyClass& cl) const {
    // bp::class_<Model> records its Python class when it is constructed, before any def runs, so
    // the lookup succeeds inside the chain of exposeModel. The visitor depends on that order
    // because the docstring is made from the registered class names.
    const bp::converter::registration* reg = bp::converter::registry::query(bp::type_id<Model>());
    if (!reg || !reg->get_class_object()) return;
    std::ostringstream doc;
    doc << "Copy constructor from " << registeredClassName<Model>() << " -> " << registeredClassName<Model>();
    // The string made by doc.str() lives only until the end of this statement, which is enough
    // because Boost.Python copies the docstring into a Python object.
    cl.def("__init__", bp::make_constructor(&castConstruct, bp::default_call_policies(), bp::arg("clone")),
           doc.str().c_str());
  }
};

// Serves both __str__ and __repr__, so printing a model and showing it at the prompt give the same
// text. The stream is new at each call, so no formatting state carries over.
std::string print(const Model& model) {
  std::ostringstream ss;
  ss << model;
  return ss.str();
}

struct ModelMembers : bp::def_visitor<ModelMembers> {
  template <class PyClass>
  void visit(PyClass& cl) const {
    // Default of the `type` argument of getFrameId and existFrame. Boost.Python converts such
    // defaults to Python objects while the class is being defined, so FrameType must already be
    // exposed when this visitor runs, or the definition itself fails.
    const FrameType allTypes = FrameType(31);
    // The class is opened with bp::no_init, so its constructors have to be added explicitly.
    // Below, the counts and the properties given only a getter refuse assignment from Python;
    // those with a setter go through the checks of the functions above. A new writable table
    // should get a setter of its own instead of def_readwrite, which would bypass both the checks
    // and the detaching of views.
    cl.def(bp::init<>(bp::arg("self"),
                      "Default constructor. Constructs an empty model."))
        .def(bp::init<const Model&>((bp::arg("self"), bp::arg("clone")),
                                    "Copy constructor"))

        .def_readonly("nq", &Model::nq, "Dimension of the configuration vector representation.")
        .def_readonly("nv", &Model::nv, "Dimension of the velocity vector space.")
        .def_readonly("nvExtended", &Model::nvExtended, "Dimension of the jacobian matrix space.")
        .def_readonly("njoints", &Model::njoints, "Number of joints.")
        .def_readonly("nbodies", &Model::nbodies, "Number of bodies.")
        .def_readonly("nframes", &Model::nframes, "Number of frames.")
        .add_property("inertias", &referenceGetter<&Model::inertias>,
                      "Vector of spatial inertias supported by each joint.")
        .add_property("jointPlacements", &referenceGetter<&Model::jointPlacements>, &setJointPlacements,
                      "Vector of joint placements: placement of a joint *i* wrt its parent joint frame.")
        .add_property("joints", &referenceGetter<&Model::joints>, "Vector of joint models.")
        .add_property("idx_qs", &referenceGetter<&Model::idx_qs>,
                      "Vector of starting index of the *i*th  joint in the configuration space.")
        .add_property("nqs", &referenceGetter<&Model::nqs>, "Vector of dimension of the  joint configuration subspace.")
        .add_property("idx_vs", &referenceGetter<&Model::idx_vs>,
                      "Starting index of the *i*th joint in the tangent configuration space.")
        .add_property("nvs", &referenceGetter<&Model::nvs>, "Dimension of the *i*th joint tangent subspace.")
        .add_property("idx_vExtendeds", &referenceGetter<&Model::idx_vExtendeds>,
                      "Starting index of the *i*th joint in the jacobian space.")
        .add_property("nvExtendeds", &referenceGetter<&Model::nvExtendeds>,
                      "Dimension of the *i*th joint jacobian subspace.")
        .add_property("parents", &referenceGetter<&Model::parents>,
                      "Vector of parent joint indexes. The parent of joint *i*, denoted *li*, corresponds to "
                      "li==parents[i].")
        .add_property("children", &referenceGetter<&Model::children>,
                      "Vector of children index. Chidren of the *i*th joint, denoted *mu(i)* corresponds to the set "
                      "(i==parents[k] for k in mu(i)).")
        .add_property("names", &referenceGetter<&Model::names>, "Name of the joints.")
        .add_property("name", &getName, &setName, "Name of the model.")
        .add_property("referenceConfigurations", &referenceGetter<&Model::referenceConfigurations>,
                      &setReferenceConfigurations, "Map of reference configurations, indexed by user given names.")
        .add_property("armature", &getVector<&Model::armature>, &setVector<&Model::armature, false>, "Armature vector.")
        .add_property("rotorInertia", &getVector<&Model::rotorInertia>, &setVector<&Model::rotorInertia, false>,
                      "Vector of rotor inertia parameters.")
        .add_property("rotorGearRatio", &getVector<&Model::rotorGearRatio>, &setVector<&Model::rotorGearRatio, false>,
                      "Vector of rotor gear ratio parameters.")
        .add_property("friction", &getVector<&Model::friction>, &setVector<&Model::friction, false>,
                      "Vector of joint friction parameters.")
        .add_property("damping", &getVector<&Model::damping>, &setVector<&Model::damping, false>,
                      "Vector of joint damping parameters.")
        .add_property("effortLimit", &getVector<&Model::effortLimit>, &setVector<&Model::effortLimit, false>,
                      "Joint max effort.")
        .add_property("velocityLimit", &getVector<&Model::velocityLimit>, &setVector<&Model::velocityLimit, false>,
                      "Joint max velocity.")
        .add_property("lowerPositionLimit", &getVector<&Model::lowerPositionLimit>,
                      &setVector<&Model::lowerPositionLimit, true>, "Limit for joint lower position.")
        .add_property("upperPositionLimit", &getVector<&Model::upperPositionLimit>,
                      &setVector<&Model::upperPositionLimit, true>, "Limit for joint upper position.")
        .add_property("frames", &referenceGetter<&Model::frames>, &setFrames,
                      "Vector of frames contained in the model.")
        .add_property("supports", &referenceGetter<&Model::supports>, &setJointTable<&Model::supports>,
                      "Vector of supports. supports[j] corresponds to the list of joints on the path between\nthe "
                      "current *j* to the root of the kinematic tree.")
        .add_property("mimic_joint_supports", &referenceGetter<&Model::mimic_joint_supports>,
                      &setJointTable<&Model::mimic_joint_supports>,
                      "Vector of mimic supports joints. mimic_joint_supports[j] corresponds to the vector of mimic "
                      "joints indices located on the path between joint *j*  and \"universe\". The first element of "
                      "mimic_joint_supports[j] is \"universe\". If *j* is a mimic, the last element is the index of "
                      "joint *j* itself")
        .add_property("subtrees", &referenceGetter<&Model::subtrees>, &setJointTable<&Model::subtrees>,
                      "Vector of subtrees. subtree[j] corresponds to the subtree supported by the joint j.")
        .add_property("mimicking_joints", &referenceGetter<&Model::mimicking_joints>,
                      &setMimicTable<&Model::mimicking_joints>,
                      "Vector of mimicking joints in the tree (with type MimicTpl)")
        .add_property("mimicked_joints", &referenceGetter<&Model::mimicked_joints>,
                      &setMimicTable<&Model::mimicked_joints>,
                      "Vector of mimicked joints in the tree (can be any joint type)")
        .add_property("gravity", &referenceGetter<&Model::gravity>, &setGravity,
                      "Motion vector corresponding to the gravity field expressed in the world Frame.")

        .def("addJoint", &addJoint,
             (bp::arg("self"), bp::arg("parent_id"), bp::arg("joint_model"), bp::arg("joint_placement"),
              bp::arg("joint_name")),
             "Adds a joint to the kinematic tree. The joint is defined by its placement relative to its parent "
             "joint and its name.")
        .def("addJoint", &addJointWithLimits,
             (bp::arg("self"), bp::arg("parent_id"), bp::arg("joint_model"), bp::arg("joint_placement"),
              bp::arg("joint_name"), bp::arg("max_effort"), bp::arg("max_velocity"), bp::arg("min_config"),
              bp::arg("max_config")),
             "Adds a joint to the kinematic tree with given bounds. The joint is defined by its placement relative "
             "to its parent joint and its name.This signature also takes as input effort, velocity limits as well "
             "as the bounds on the joint configuration.")
        .def("addJoint", &addJointWithFriction,
             (bp::arg("self"), bp::arg("parent_id"), bp::arg("joint_model"), bp::arg("joint_placement"),
              bp::arg("joint_name"), bp::arg("max_effort"), bp::arg("max_velocity"), bp::arg("min_config"),
              bp::arg("max_config"), bp::arg("friction"), bp::arg("damping")),
             "Adds a joint to the kinematic tree with given bounds. The joint is defined by its placement relative "
             "to its parent joint and its name.\nThis signature also takes as input effort, velocity limits as "
             "well as the bounds on the joint configuration.\nThe user should also provide the friction and "
             "damping related to the joint.")
        .def("addJointFrame", &addJointFrame, (bp::arg("self"), bp::arg("joint_id"), bp::arg("frame_id") = 0),
             "Add the joint provided by its joint_id as a frame to the frame tree.\nThe frame_id may be optionally "
             "provided.")
        .def("appendBodyToJoint", &appendBodyToJoint,
             (bp::arg("self"), bp::arg("joint_id"), bp::arg("body_inertia"), bp::arg("body_placement")),
             "Appends a body to the joint given by its index. The body is defined by its inertia, its relative "
             "placement regarding to the joint and its name.")
        .def("addBodyFrame", &addBodyFrame,
             (bp::arg("self"), bp::arg("body_name"), bp::arg("parentJoint"), bp::arg("body_placement"),
              bp::arg("previous_frame")),
             "add a body to the frame tree")
        .def("getBodyId", &getBodyId, (bp::arg("self"), bp::arg("name")),
             "Return the index of a frame of type BODY given by its name")
        .def("existBodyName", &existBodyName, (bp::arg("self"), bp::arg("name")),
             "Check if a frame of type BODY exists, given its name")
        .def("getJointId", &getJointId, (bp::arg("self"), bp::arg("name")),
             "Return the index of a joint given by its name")
        .def("existJointName", &existJointName, (bp::arg("self"), bp::arg("name")),
             "Check if a joint given by its name exists")
        .def("getFrameId", &getFrameId, (bp::arg("self"), bp::arg("name"), bp::arg("type") = allTypes),
             "Returns the index of the frame given by its name and its type.If the frame is not in the frames "
             "vector, it returns the current size of the frames vector.")
        .def("existFrame", &existFrame, (bp::arg("self"), bp::arg("name"), bp::arg("type") = allTypes),
             "Returns true if the frame given by its name exists inside the Model with the given type.")
        .def("addFrame", &addFrame, (bp::arg("self"), bp::arg("frame"), bp::arg("append_inertia") = true),
             "Add a frame to the vector of frames. If append_inertia set to True, the inertia value contained in "
             "frame will be added to the inertia supported by the parent joint.")
        .def("createData", &createData, bp::return_value_policy<bp::manage_new_object>(), bp::arg("self"),
             "Create a Data object for the given model.")
        .def("check", &checkData, (bp::arg("self"), bp::arg("data")), "Check consistency of data wrt model.")
        .def("hasConfigurationLimit", &hasConfigurationLimit, bp::arg("self"),
             "Returns list of boolean if joints have configuration limit.")
        .def("hasConfigurationLimitInTangent", &hasConfigurationLimitInTangent, bp::arg("self"),
             "Returns list of boolean if joints have configuration limit in tangent space  .")
        .def(bp::self == bp::self)
        .def(bp::self != bp::self)
        .add_static_property("gravity981", &gravity981);
    // Lets C++ functions that return a std::shared_ptr<Model> hand it to Python, the instance then
    // sharing ownership instead of holding a copy. The class itself stores its Model by value, so
    // this conversion is not registered by class_.
    bp::register_ptr_to_python<std::shared_ptr<Model>>();
  }
};

}  // namespace expose_model

void exposeModel() {
  using namespace expose_model;
  // Boost.Python looks up converters when a value is actually passed, so a container left out here
  // would not fail at import but as a TypeError at the first use of a member that needs it.
  exposeStdContainers();
  vexil::keepOldValueOnReinit<Model>();  // broad-phase managers, callbacks and geometry placements keep its address
  // Model is left copyable here, without boost::noncopyable, which registers the by-value
  // conversion that `cast` needs to return its result. The class must be constructed before the
  // visitors are applied, as they add their methods to it.
  bp::class_<Model>("Model", "Articulated Rigid Body model", bp::no_init)
      .def(ModelMembers())
      .def("cast", &cast, "Returns a cast of *this.")
      .def(ModelCastConstructor())
      .def(ModelCastConstructor())
      .def("__str__", &print)
      .def("__repr__", &print)
      .def(defCopyable<Model>())
      .def(SerializableMethods<Model>())
      .def(TextArchivePickle<Model>());
}

}  // namespace python
}  // namespace velkor
