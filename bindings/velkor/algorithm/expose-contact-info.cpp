// The constraint classes: ContactType, ProximalSettings, RigidConstraintModel, BaumgarteCorrectorParameters
// and RigidConstraintData. Members that are class values are handed out by reference (keeping the owner
// alive); the gain vectors and sparsity patterns as arrays (views when the owner holds its value).
#include <boost/python.hpp>
#include <cstdio>

#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/algorithm/constraint-vector-hooks.hpp"
#include "bindings/velkor/algorithm/contact-bindings.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "bindings/velkor/utils/cast-constructor.hpp"
#include "bindings/common/copyable.hpp"
#include "bindings/common/member-views.hpp"
#include "bindings/common/registered-class.hpp"
#include "velkor/algorithm/contact-info.hpp"
#include "vexil/exception.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_contact_info {

// Registers the constraint types with Boost.Python and defines the small adapters that stand
// between a Python attribute and a C++ member. Reads of gains, patterns and nested objects keep a
// tie to the object they came from, while the setters for gains and propagator lists detach
// existing views before a length changes. Constraint models are built by free factory functions
// that check the model's tables before the constructor runs. The outer entry point is
// exposeContactInfo, which registers these classes first and then the constraint vectors, the
// Cholesky and Delassus classes and the dynamics functions.
typedef RigidConstraintModel::VectorXb VectorXb;
typedef BaumgarteCorrectorParameters::Vector6Max Vector6Max;

// The %g format keeps six significant digits and drops trailing zeros: 0.5 gives 0.5, 1e-12 gives
// 1e-12, and 1234567.0 gives 1.23457e+06, so the text does not always restore the exact value. The
// longest finite result, such as -1.23457e-308, has 13 characters and fits the buffer with its
// terminating null.
std::string formatDouble(double x) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", x);
  return buffer;
}

// The values follow the order of the four-argument constructor: accuracies 1e-12 and 1e-10, mu
// 1e-06 and 50 iterations show as ProximalSettings(1e-12, 1e-10, 1e-06, 50). The residuals and
// iter are not constructor arguments and are left out.
std::string proximalRepr(const ProximalSettings& s) {
  return "ProximalSettings(" + formatDouble(s.absolute_accuracy) + ", " + formatDouble(s.relative_accuracy) + ", " +
         formatDouble(s.mu) + ", " + std::to_string(s.max_iter) + ")";
}

// --- gains -------------------------------------------------------------------------------------------------

template <Vector6Max BaumgarteCorrectorParameters::*member>
bp::object getGain(bp::back_reference<BaumgarteCorrectorParameters&> self) {
  // The member pointer is a template argument, so one body serves Kp and Kd, and each
  // instantiation is a plain function that add_property can take. The back_reference carries the
  // Python object along with the C++ reference, which gives memberToNumpy the owner that a view
  // has to keep alive.
  return memberToNumpy<Vector6Max>(self, self.get().*member);
}

/// The gains keep their six entries of storage inline: a view of them never sees storage move, but one of
/// another length is detached first.
template <Vector6Max BaumgarteCorrectorParameters::*member>
void setGain(BaumgarteCorrectorParameters& self, const Eigen::VectorXd& value) {
  // Tested before anything is touched, so a refused value leaves the gain and its views as they
  // were. Lengths 0 to 6 go on; a vector of 7 throws here instead of reaching the assignment,
  // which has no room for it.
  if (value.size() > 6) throw vexil::Exception("The number of elements does not fit with the vector type.");
  // Has to come before the assignment, because that is where the length changes. When a gain of
  // six entries receives three, a view made earlier still has shape six and would no longer match
  // the member.
  detachBeforeResize(self.*member, value.size());
  self.*member = value;
}

/// Gains of another length detach their views first (see setGain).
void setCorrector(RigidConstraintModel& self, const BaumgarteCorrectorParameters& value) {
  // Takes both the current corrector and the new one, so it must run while the old gains are still
  // in place; after the assignment their former lengths are gone.
  detachCorrectorViews(self.corrector, value);
  // Copies into the existing member and does not replace the object, so a corrector that Python
  // read earlier by reference shows the new gains.
  self.corrector = value;
}

// --- sparsity patterns -------------------------------------------------------------------------------------

template <VectorXb RigidConstraintModel::*member>
bp::object getPattern(bp::back_reference<RigidConstraintModel&> self) {
  return memberToNumpy<VectorXb>(self, self.get().*member);
}

// Leaves the whole assignment to setMemberArray, with the owner, the array type and the member
// fixed at compile time, so the patterns of both joints take the same path.
template <VectorXb RigidConstraintModel::*member>
void setPattern(RigidConstraintModel& self, const VectorXb& value) {
  setMemberArray<RigidConstraintModel, VectorXb, member>(self, value);
}

// Builds a new Python list at each read. Appending to that list changes only the copy; to change
// the model, Python has to assign a whole sequence, which goes through setSpanIndexes.
bp::list getSpanIndexes(const RigidConstraintModel& self) {
  bp::list res;
  for (const auto k : self.colwise_span_indexes) res.append(k);
  return res;
}

// Accepts any object that has a length and integer indexing, such as a list or a tuple; for an
// object without a length, bp::len raises a Python error before the model is touched.
void setSpanIndexes(RigidConstraintModel& self, bp::object value) {
  // The indexes are gathered aside and assigned only at the end. With [0, "x", 5] the second
  // extraction raises, and the model keeps its former indexes. An empty sequence leaves the model
  // with no indexes.
  std::vector<Eigen::Index> indexes;
  const bp::ssize_t n = bp::len(value);
  for (bp::ssize_t k = 0; k < n; ++k) indexes.push_back(bp::extract<Eigen::Index>(value[k]));
  self.colwise_span_indexes = indexes;
}

// --- constructors ------------------------------------------------------------------------------------------
// A constraint reads the supports of its joints: the model's tables must agree.

RigidConstraintModel* makeTwoJoints(ContactType type, const Model& model, JointIndex j1, const SE3& p1,
                                    JointIndex j2, const SE3& p2, ReferenceFrame rf) {
  // Runs before the allocation, so the constructor never starts on a model that this check
  // refuses. Each of the six factories begins with this step, and a further constructor form needs
  // it too.
  requireTablesAgree(model);
  // The raw pointer goes to make_constructor, which puts it in the holder of the new Python
  // object. From then on that object owns the constraint and deletes it.
  return new RigidConstraintModel(type, model, j1, p1, j2, p2, rf);
}
// LOCAL is fixed here in C++, so the shorter form needs no Python default for reference_frame.
// Such a default would have to be converted to a Python object while the class is being
// registered.
RigidConstraintModel* makeTwoJointsLocal(ContactType type, const Model& model, JointIndex j1, const SE3& p1,
                                         JointIndex j2, const SE3& p2) {
  requireTablesAgree(model);
  return new RigidConstraintModel(type, model, j1, p1, j2, p2, LOCAL);
}
RigidConstraintModel* makeOneJointPlaced(ContactType type, const Model& model, JointIndex j1, const SE3& p1,
                                         ReferenceFrame rf) {
  requireTablesAgree(model);
  return new RigidConstraintModel(type, model, j1, p1, rf);
}
RigidConstraintModel* makeOneJointPlacedLocal(ContactType type, const Model& model, JointIndex j1, const SE3& p1) {
  requireTablesAgree(model);
  return new RigidConstraintModel(type, model, j1, p1, LOCAL);
}
// Has four arguments, as makeOneJointPlacedLocal does, so the count cannot separate the two.
// Boost.Python chooses by the type of the last one: a ReferenceFrame leads here, an SE3 placement
// leads there.
RigidConstraintModel* makeOneJoint(ContactType type, const Model& model, JointIndex j1, ReferenceFrame rf) {
  requireTablesAgree(model);
  return new RigidConstraintModel(type, model, j1, rf);
}
RigidConstraintModel* makeOneJointLocal(ContactType type, const Model& model, JointIndex j1) {
  requireTablesAgree(model);
  return new RigidConstraintModel(type, model, j1, LOCAL);
}

// The enum is built only when linkRegisteredClass returns false, since registering a second
// converter for the same C++ type makes Boost.Python warn. Without export_values, the names are
// reached as ContactType.CONTACT_3D and not directly from the module.
void exposeContactType() {
  if (linkRegisteredClass<ContactType>()) return;
  bp::enum_<ContactType>("ContactType")
      .value("CONTACT_3D", CONTACT_3D)
      .value("CONTACT_6D", CONTACT_6D)
      .value("CONTACT_UNDEFINED", CONTACT_UNDEFINED);
}

// The constructors are told apart by their argument count: none, three or four. The meaning of a
// position shifts between them: in (1e-12, 1e-6, 50) the second number is mu, while in (1e-12,
// 1e-10, 1e-6, 50) it is the relative accuracy and mu comes third. Each property has a getter
// only, so Python can read the fields but not assign them, and other settings need a new object.
void exposeProximalSettings() {
  bp::class_<ProximalSettings>("ProximalSettings",
                               "Structure containing all the settings parameters for proximal algorithms.",
                               bp::no_init)
      .def(bp::init<>(bp::arg("self"), "Default constructor."))
      .def(bp::init<double, double, int>((bp::arg("self"), bp::arg("accuracy"), bp::arg("mu"), bp::arg("max_iter")),
                                         "Structure containing all the settings parameters for the proximal "
                                         "algorithms."))
      .def(bp::init<double, double, double, int>(
          (bp::arg("self"), bp::arg("absolute_accuracy"), bp::arg("relative_accuracy"), bp::arg("mu"),
           bp::arg("max_iter")),
          "Structure containing all the settings parameters for the proximal algorithms."))
      .add_property("absolute_accuracy", &ProximalSettings::absolute_accuracy, "Absolute proximal accuracy.")
      .add_property("relative_accuracy", &ProximalSettings::relative_accuracy, "Relative proximal accuracy.")
      .add_property("mu", &ProximalSettings::mu, "Regularization parameter of the Proximal algorithms.")
      .add_property("max_iter", &ProximalSettings::max_iter, "Maximal number of iterations.")
      .add_property("absolute_residual", &ProximalSettings::absolute_residual, "Absolute residual.")
      .add_property("relative_residual", &ProximalSettings::relative_residual, "Relatice residual.")
      .add_property("iter", &ProximalSettings::iter, "Final number of iteration of the algorithm.")
      .def("__repr__", &proximalRepr);
}

// With no_init there is no constructor without arguments: a constraint starts from a model or from
// another constraint. The class object is kept in cl because addReferenceProperty takes it as an
// argument, which splits the chain of def calls into several statements.
void exposeRigidConstraintModel() {
  bp::class_<RigidConstraintModel> cl("RigidConstraintModel", "Rigid contact model for contact dynamic algorithms.",
                                      bp::no_init);
  const char* docTwo =
      "Contructor from a given ContactType, joint index and placement for the two joints implied in the "
      "constraint.";
  const char* docOnePlaced =
      "Contructor from a given ContactType, joint index and placement only for the first joint implied in the "
      "constraint.";
  const char* docOne =
      "Contructor from a given ContactType and joint index. The base joint is taken as 0 in the constraint.";
  // Each form with the trailing reference_frame first, then without it (LOCAL).
  cl.def("__init__",
         bp::make_constructor(
             &makeTwoJoints, bp::default_call_policies(),
             (bp::arg("contact_type"), bp::arg("model"), bp::arg("joint1_id"), bp::arg("joint1_placement"),
              bp::arg("joint2_id"), bp::arg("joint2_placement"), bp::arg("reference_frame"))),
         docTwo)
      .def("__init__",
           bp::make_constructor(&makeTwoJointsLocal, bp::default_call_policies(),
                                (bp::arg("contact_type"), bp::arg("model"), bp::arg("joint1_id"),
                                 bp::arg("joint1_placement"), bp::arg("joint2_id"), bp::arg("joint2_placement"))),
           docTwo)
      .def("__init__",
           bp::make_constructor(&makeOneJointPlaced, bp::default_call_policies(),
                                (bp::arg("contact_type"), bp::arg("model"), bp::arg("joint1_id"),
                                 bp::arg("joint1_placement"), bp::arg("reference_frame"))),
           docOnePlaced)
      .def("__init__",
           bp::make_constructor(
               &makeOneJointPlacedLocal, bp::default_call_policies(),
               (bp::arg("contact_type"), bp::arg("model"), bp::arg("joint1_id"), bp::arg("joint1_placement"))),
           docOnePlaced)
      .def("__init__",
           bp::make_constructor(
               &makeOneJoint, bp::default_call_policies(),
               (bp::arg("contact_type"), bp::arg("model"), bp::arg("joint1_id"), bp::arg("reference_frame"))),
           docOne)
      .def("__init__",
           bp::make_constructor(&makeOneJointLocal, bp::default_call_policies(),
                                (bp::arg("contact_type"), bp::arg("model"), bp::arg("joint1_id"))),
           docOne);
  // Strings, enums and integers are returned by value, so def_readwrite suits them. The placements
  // and motions below use addReferenceProperty instead, so that a change made to the returned
  // object, such as setting the translation of joint1_placement, reaches the constraint.
  cl.def_readwrite("name", &RigidConstraintModel::name, "Name of the contact.")
      .def_readwrite("type", &RigidConstraintModel::type, "Type of the contact.")
      .def_readwrite("joint1_id", &RigidConstraintModel::joint1_id, "Index of first parent joint in the model tree.")
      .def_readwrite("joint2_id", &RigidConstraintModel::joint2_id,
                     "Index of second parent joint in the model tree.");
  addReferenceProperty<&RigidConstraintModel::joint1_placement>(
      cl, "joint1_placement", "Relative placement with respect to the frame of joint1.");
  addReferenceProperty<&RigidConstraintModel::joint2_placement>(
      cl, "joint2_placement", "Relative placement with respect to the frame of joint2.");
  cl.def_readwrite("reference_frame", &RigidConstraintModel::reference_frame,
                   "Reference frame where the constraint is expressed (WORLD, LOCAL_WORLD_ALIGNED or LOCAL).");
  addReferenceProperty<&RigidConstraintModel::desired_contact_placement>(cl, "desired_contact_placement",
                                                                         "Desired contact placement.");
  addReferenceProperty<&RigidConstraintModel::desired_contact_velocity>(cl, "desired_contact_velocity",
                                                                        "Desired contact spatial velocity.");
  addReferenceProperty<&RigidConstraintModel::desired_contact_acceleration>(cl, "desired_contact_acceleration",
                                                                            "Desired contact spatial acceleration.");
  // Pairs the reference getter with setCorrector, because assigning a corrector can change the
  // length of the gains inside it while arrays still view them.
  cl.add_property("corrector", &referenceGetter<&RigidConstraintModel::corrector>, &setCorrector,
                  "Corrector parameters.");
  // The patterns and the span indexes behave differently after a read: a pattern may be a view,
  // whose edits reach the model, while the indexes come as a separate list.
  cl.add_property("colwise_joint1_sparsity", &getPattern<&RigidConstraintModel::colwise_joint1_sparsity>,
                  &setPattern<&RigidConstraintModel::colwise_joint1_sparsity>, "Sparsity pattern associated to joint 1.")
      .add_property("colwise_joint2_sparsity", &getPattern<&RigidConstraintModel::colwise_joint2_sparsity>,
                    &setPattern<&RigidConstraintModel::colwise_joint2_sparsity>,
                    "Sparsity pattern associated to joint 2.")
      .add_property("colwise_span_indexes", &getSpanIndexes, &setSpanIndexes,
                    "Indexes of the columns spanned by the constraints.")
      .def("size", &RigidConstraintModel::size, bp::arg("self"), "Size of the constraint")
      .def("createData", &RigidConstraintModel::createData, bp::arg("self"), "Create a Data object for the given model.")
      .def(bp::self == bp::self)
      .def(bp::self != bp::self)
      .def(defCast<RigidConstraintModel>())
      // The cast constructor is applied twice, as for the spatial classes: `__init__` lists it twice.
      .def(defCastConstructor<RigidConstraintModel, RigidConstraintModel>())
      .def(defCastConstructor<RigidConstraintModel, RigidConstraintModel>())
      .def(defCopyable<RigidConstraintModel>());
}

// The pointer returned here is owned by the Python object once make_constructor has stored it, as
// with the constraint factories.
BaumgarteCorrectorParameters* makeCorrector(int size) { return new BaumgarteCorrectorParameters(size); }

// Each gain joins a getter and a setter instantiated for the same member; pairing Kp's getter with
// Kd's setter would still compile, since their signatures are equal.
void exposeBaumgarte() {
  bp::class_<BaumgarteCorrectorParameters>("BaumgarteCorrectorParameters", "Paramaters of the Baumgarte Corrector.",
                                           bp::no_init)
      .def(
          "__init__",
          bp::make_constructor(&makeCorrector, bp::default_call_policies(), bp::arg("size")),
          "Default constructor.")
      .add_property("Kp", &getGain<&BaumgarteCorrectorParameters::Kp>, &setGain<&BaumgarteCorrectorParameters::Kp>,
                    "Proportional corrector value.")
      .add_property("Kd", &getGain<&BaumgarteCorrectorParameters::Kd>, &setGain<&BaumgarteCorrectorParameters::Kd>,
                    "Damping corrector value.")
      .def(defCast<BaumgarteCorrectorParameters>())
      .def(defCastConstructor<BaumgarteCorrectorParameters, BaumgarteCorrectorParameters>())
      .def(defCastConstructor<BaumgarteCorrectorParameters, BaumgarteCorrectorParameters>())
      .def(bp::self == bp::self)
      .def(bp::self != bp::self)
      .def(defCopyable<BaumgarteCorrectorParameters>());
}

/// A propagator list of the data, read by reference and assigned as a vector (a list of another length
/// detaches the views of its elements first).
template <RigidConstraintData::Matrix6Vector RigidConstraintData::*member>
void addPropagatorsProperty(bp::class_<RigidConstraintData>& cl, const char* name, const char* doc) {
  // Both accessors are instantiated from the same member pointer, so a property cannot read one
  // list and write another.
  cl.add_property(name, &referenceGetter<member>,
                  &setMemberVector<RigidConstraintData, RigidConstraintData::Matrix6Vector, member>, doc);
}

// Data have no constructor without arguments either: they are made from a contact model, here or
// through createData on the model.
void exposeRigidConstraintData() {
  bp::class_<RigidConstraintData> cl(
      "RigidConstraintData", "Rigid constraint data associated to a RigidConstraintModel for contact dynamic algorithms.",
      bp::no_init);
  cl.def(bp::init<const RigidConstraintModel&>((bp::arg("self"), bp::arg("contact_model")),
                                               "Default constructor."));
  // The object returned by each of these properties refers to the field inside the data. One read
  // before an algorithm runs shows the new values afterwards, so a caller who wants the old values
  // has to copy it.
  addReferenceProperty<&RigidConstraintData::contact_force>(cl, "contact_force", "Constraint force.");
  addReferenceProperty<&RigidConstraintData::oMc1>(
      cl, "oMc1", "Placement of the constraint frame 1 with respect to the WORLD frame.");
  addReferenceProperty<&RigidConstraintData::oMc2>(
      cl, "oMc2", "Placement of the constraint frame 2 with respect to the WORLD frame.");
  addReferenceProperty<&RigidConstraintData::c1Mc2>(cl, "c1Mc2", "Relative displacement between the two frames.");
  addReferenceProperty<&RigidConstraintData::contact_placement_error>(
      cl, "contact_placement_error",
      "Current contact placement error between the two contact Frames.\nThis corresponds to the relative "
      "placement between the two contact Frames seen as a Motion error.");
  addReferenceProperty<&RigidConstraintData::contact1_velocity>(
      cl, "contact1_velocity", "Current contact Spatial velocity of the constraint 1.");
  addReferenceProperty<&RigidConstraintData::contact2_velocity>(
      cl, "contact2_velocity", "Current contact Spatial velocity of the constraint 2.");
  addReferenceProperty<&RigidConstraintData::contact_velocity_error>(
      cl, "contact_velocity_error",
      "Current contact Spatial velocity error between the two contact Frames.\nThis corresponds to the "
      "relative velocity between the two contact Frames.");
  addReferenceProperty<&RigidConstraintData::contact_acceleration>(cl, "contact_acceleration",
                                                                   "Current contact Spatial acceleration.");
  addReferenceProperty<&RigidConstraintData::contact_acceleration_desired>(cl, "contact_acceleration_desired",
                                                                           "Desired contact acceleration.");
  addReferenceProperty<&RigidConstraintData::contact_acceleration_error>(
      cl, "contact_acceleration_error", "Current contact spatial error (due to the integration step).");
  addReferenceProperty<&RigidConstraintData::contact1_acceleration_drift>(
      cl, "contact1_acceleration_drift",
      "Current contact drift acceleration (acceleration only due to the Coriolis and centrifugal "
      "effects) of the contact frame 1.");
  addReferenceProperty<&RigidConstraintData::contact2_acceleration_drift>(
      cl, "contact2_acceleration_drift",
      "Current contact drift acceleration (acceleration only due to the Coriolis and centrifugal "
      "effects) of the contact frame 2.");
  addReferenceProperty<&RigidConstraintData::contact_acceleration_deviation>(
      cl, "contact_acceleration_deviation", "Contact deviation from the reference acceleration (a.k.a the error).");
  addPropagatorsProperty<&RigidConstraintData::extended_motion_propagators_joint1>(
      cl, "extended_motion_propagators_joint1", "Extended force/motion propagators for joint 1.");
  addPropagatorsProperty<&RigidConstraintData::lambdas_joint1>(cl, "lambdas_joint1",
                                                               "Extended force/motion propagators for joint 1.");
  addPropagatorsProperty<&RigidConstraintData::extended_motion_propagators_joint2>(
      cl, "extended_motion_propagators_joint2", "Extended force/motion propagators for joint 2.");
  // Here bp::self is a placeholder of Boost.Python: these expressions compare nothing now, but
  // register __eq__ and __ne__, which call the C++ operators.
  cl.def(bp::self == bp::self).def(bp::self != bp::self).def(defCopyable<RigidConstraintData>());
}

}  // namespace expose_contact_info

// The getters and setters look up their converters when they are called, not when they are
// registered. That is why the model can have a corrector property although the corrector class is
// registered after it.
void exposeConstraintClasses() {
  using namespace expose_contact_info;
  exposeContactType();
  exposeProximalSettings();
  exposeRigidConstraintModel();
  exposeBaumgarte();
  exposeRigidConstraintData();
}

// The classes come first because a default argument is converted to a Python object at
// registration: a later function with a default of one of these types would fail if its class were
// not yet known.
void exposeContactInfo() {
  exposeConstraintClasses();
  exposeConstraintVectors();
  exposeContactCholesky();
  exposeDelassusOperators();
  exposeConstraintDynamicsEntryPoints();
}

}  // namespace python
}  // namespace velkor
