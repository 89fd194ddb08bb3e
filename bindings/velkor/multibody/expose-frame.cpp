// The enum FrameType, the class Frame and the vector class StdVec_Frame.
#include <boost/python.hpp>
#include <sstream>
#include <string>

#include "bindings/velkor/fwd.hpp"
#include "bindings/velkor/serialization/buffer-serialization.hpp"
#include "bindings/velkor/utils/cast-constructor.hpp"
#include "bindings/common/copyable.hpp"
#include "bindings/velkor/utils/owned-member-views.hpp"
#include "bindings/common/registered-class.hpp"
#include "bindings/common/std-vector.hpp"
#include "velkor/multibody/extras/frame-print.hpp"
#include "velkor/multibody/model.hpp"
#include "velkor/serialization/frame.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_frame {

// Makes Frame, its type enum and a vector of frames usable from Python. exposeFrame registers the
// enum, then the class, then the vector with its buffer serialization. The free functions are the
// property getters and setters: names, indices and the type travel as values, while placement and
// inertia go through memberOf, which hands out a live reference or a copy depending on who owns
// the frame. The setters of the parent indices, under their current and deprecated names, and
// unpickling call noteInPlaceEdit before they write.
typedef Model::FrameVector FrameVector;

// Does not return: throw_error_already_set throws a C++ exception that Boost.Python turns back
// into the Python error set here, so code after a call to raise can rely on the condition it
// tested.
void raise(PyObject* type, const std::string& message) {
  PyErr_SetString(type, message.c_str());
  bp::throw_error_already_set();
}

void warnDeprecated(const char* message) {
  // A warning turned into an error by the filters stops the access.
  if (PyErr_WarnEx(PyExc_UserWarning, message, 1) < 0) bp::throw_error_already_set();
}

/// `member` of the frame wrapped by `self`: a reference that keeps `self` alive when `self` owns its frame;
/// a copy when `self` refers to a frame inside a vector (whose storage may move).
template <typename T>
bp::object memberOf(bp::back_reference<Frame&> self, T& member) {
  // T(member) makes the copy before the object wraps it, so later edits of the result do not reach
  // the frame. To change the placement of a frame held in a vector, assign the whole property,
  // which goes through setPlacement.
  if (!ownsWrappedValue<Frame>(self.source().ptr())) return bp::object(T(member));
  // The new Python object holds a bare pointer to the member and does not own it. Until the next
  // tie is made, nothing keeps the frame behind that pointer alive.
  PyObject* raw = typename bp::reference_existing_object::apply<T*>::type()(&member);
  if (!raw) bp::throw_error_already_set();
  bp::object result{bp::handle<>(raw)};
  // The result is the nurse and the frame object the patient: the frame lives at least as long as
  // the result. A null return means the tie could not be made, and the reference must then not be
  // handed out.
  if (!bp::objects::make_nurse_and_patient(result.ptr(), self.source().ptr())) bp::throw_error_already_set();
  return result;
}

std::string getName(const Frame& f) { return f.name; }
void setName(Frame& f, const std::string& name) { f.name = name; }
JointIndex getParentJoint(const Frame& f) { return f.parentJoint; }
// A frame's parents are a table of the model that holds it: a change is an in-place edit of that table.
void setParentJoint(Frame& f, JointIndex i) {
  // The notice comes before the write here, in setParentFrame and in FramePickle::setstate; keep
  // that order in new setters of the parents.
  vexil::internal::noteInPlaceEdit();
  f.parentJoint = i;
}
FrameIndex getParentFrame(const Frame& f) { return f.parentFrame; }
void setParentFrame(Frame& f, FrameIndex i) {
  vexil::internal::noteInPlaceEdit();
  f.parentFrame = i;
}
JointIndex getParent(const Frame& f) {
  // The warning comes before the read, so that a filter that makes it an error stops the access
  // with nothing returned.
  warnDeprecated("Deprecated member. Use Frame.parentJoint instead.");
  return f.parentJoint;
}
void setParent(Frame& f, JointIndex i) {
  // Warning first also means that a warning turned into an error leaves the frame unchanged. The
  // write is left to setParentJoint, so the old name gives the same in-place edit notice as the
  // new one.
  warnDeprecated("Deprecated member. Use Frame.parentJoint instead.");
  setParentJoint(f, i);
}
FrameIndex getPreviousFrame(const Frame& f) {
  warnDeprecated("Deprecated member. Use Frame.parentFrame instead.");
  return f.parentFrame;
}
void setPreviousFrame(Frame& f, FrameIndex i) {
  warnDeprecated("Deprecated member. Use Frame.parentFrame instead.");
  setParentFrame(f, i);
}
// back_reference supplies both the C++ frame and the Python object that wraps it; memberOf needs
// the latter to test ownership and to tie lifetimes.
bp::object getPlacement(bp::back_reference<Frame&> self) { return memberOf(self, self.get().placement); }
// Assigns into the existing member, so a placement object read earlier from a frame that owns its
// value shows the new placement.
void setPlacement(Frame& f, const SE3& M) { f.placement = M; }
FrameType getType(const Frame& f) { return f.type; }
void setType(Frame& f, FrameType type) { f.type = type; }
bp::object getInertia(bp::back_reference<Frame&> self) { return memberOf(self, self.get().inertia); }
void setInertia(Frame& f, const Inertia& I) { f.inertia = I; }

Frame cast(const Frame& f) { return f.cast<double>(); }

std::string print(const Frame& f) {
  std::ostringstream ss;
  printFrame(ss, f);
  return ss.str();
}

/// The state is (name, parentJoint, parentFrame, placement, type as an int, inertia); a state of five items
/// (no inertia) is read too. Every item is converted before the frame changes.
struct FramePickle : bp::pickle_suite {
  // With no constructor arguments, unpickling first builds a default Frame and then fills it
  // through setstate.
  static bp::tuple getinitargs(const Frame&) { return bp::tuple(); }
  static bp::tuple getstate(const Frame& f) {
    // The order of the items is the stored format: setstate reads them by position. The type is
    // stored as a plain int, so the state does not depend on pickling the enum class.
    return bp::make_tuple(f.name, f.parentJoint, f.parentFrame, f.placement, static_cast<int>(f.type), f.inertia);
  }
  static void setstate(Frame& f, bp::tuple state) {
    // Each extraction throws when the item has another type, and indexing past the end throws too.
    // Since the results go into locals, a bad fourth item, for example, leaves the name and
    // parents of the frame as they were.
    const std::string name = bp::extract<std::string>(state[0]);
    const JointIndex parentJoint = bp::extract<JointIndex>(state[1]);
    const FrameIndex parentFrame = bp::extract<FrameIndex>(state[2]);
    const SE3 placement = bp::extract<const SE3&>(state[3])();
    const int type = bp::extract<int>(state[4]);
    // An int outside the enum must be stopped here, because the cast to FrameType below would
    // accept it without complaint.
    if (!serialization::isFrameTypeValue(type)) raise(PyExc_ValueError, "Invalid frame type " + std::to_string(type) + " in the state");
    // With five items the length test is false, state[5] is not touched and the frame keeps the
    // inertia it has, which after unpickling is that of a default Frame. With six items the
    // inertia is item 5.
    const bool withInertia = bp::len(state) >= 6;
    const Inertia inertia = withInertia ? Inertia(bp::extract<const Inertia&>(state[5])()) : f.inertia;
    // From here on the frame changes; the conversions that can reject the state are done.
    vexil::internal::noteInPlaceEdit();
    f.name = name;
    f.parentJoint = parentJoint;
    f.parentFrame = parentFrame;
    f.placement = placement;
    f.type = FrameType(type);
    f.inertia = inertia;
  }
  // True makes Boost.Python accept instances that carry attributes set from Python; with false,
  // pickling such an instance raises an error.
  static bool getstate_manages_dict() { return true; }
};

void exposeFrameType() {
  // A true result means there is a registered enum to use, and defining it again is skipped.
  if (linkRegisteredClass<FrameType>()) return;
  bp::enum_<FrameType>("FrameType")
      .value("OP_FRAME", OP_FRAME)
      .value("JOINT", JOINT)
      .value("FIXED_JOINT", FIXED_JOINT)
      .value("BODY", BODY)
      .value("SENSOR", SENSOR)
      .export_values();
}

void exposeFrameClass() {
  const char* const docJoint =
      "Initialize from a given name, type, parent frame index and placement wrt parent joint and an spatial "
      "inertia object.";
  const char* const docJointFrame =
      "Initialize from a given name, type, parent joint index, parent frame index and placement wrt parent joint "
      "and an spatial inertia object.";
  // no_init leaves the class without an implicit constructor, so the init entries are the full
  // set. Boost.Python tries overloads from the last defined to the first, and the argument types
  // decide: with five arguments, an integer in third place selects the form with a parent frame,
  // an SE3 the one with an inertia.
  bp::class_<Frame>("Frame", "A Plucker coordinate frame related to a parent joint inside a kinematic tree.\n",
                    bp::no_init)
      .def(bp::init<>(bp::arg("self"), "Default constructor"))
      .def(bp::init<const Frame&>((bp::arg("self"), bp::arg("other")), "Copy constructor"))
      .def(bp::init<const std::string&, JointIndex, const SE3&, FrameType, const Inertia&>(
          (bp::arg("name"), bp::arg("parent_joint"), bp::arg("placement"), bp::arg("type"), bp::arg("inertia")),
          docJoint))
      .def(bp::init<const std::string&, JointIndex, const SE3&, FrameType>(
          (bp::arg("name"), bp::arg("parent_joint"), bp::arg("placement"), bp::arg("type")), docJoint))
      .def(bp::init<const std::string&, JointIndex, FrameIndex, const SE3&, FrameType, const Inertia&>(
          (bp::arg("name"), bp::arg("parent_joint"), bp::arg("parent_frame"), bp::arg("placement"), bp::arg("type"),
           bp::arg("inertia")),
          docJointFrame))
      .def(bp::init<const std::string&, JointIndex, FrameIndex, const SE3&, FrameType>(
          (bp::arg("name"), bp::arg("parent_joint"), bp::arg("parent_frame"), bp::arg("placement"), bp::arg("type")),
          docJointFrame))
      .def(bp::init<const Frame&>((bp::arg("self"), bp::arg("clone")), "Copy constructor"))

      .add_property("name", &getName, &setName, "name of the frame")
      .add_property("parentJoint", &getParentJoint, &setParentJoint, "Index of the parent joint")
      .add_property("parentFrame", &getParentFrame, &setParentFrame, "Index of the parent frame")
      .add_property("parent", &getParent, &setParent, "See parentJoint property.")
      .add_property("previousFrame", &getPreviousFrame, &setPreviousFrame, "See parentFrame property.")
      .add_property("placement", &getPlacement, &setPlacement, "placement in the parent joint local frame")
      .add_property("type", &getType, &setType, "type of the frame")
      .add_property("inertia", &getInertia, &setInertia, "Inertia information attached to the frame.")

      .def(bp::self == bp::self)
      .def(bp::self != bp::self)
      .def("cast", &cast, "Returns a cast of *this.")
      .def(defCastConstructor<Frame, Frame>())
      .def(defCastConstructor<Frame, Frame>())
      .def(defCopyable<Frame>())
      .def("__str__", &print)
      .def("__repr__", &print)
      .def_pickle(FramePickle());
}

}  // namespace expose_frame

void exposeFrame() {
  using namespace expose_frame;
  exposeFrameType();
  exposeFrameClass();
  // The vector is registered after Frame, the class of its elements.
  exposeStdVector<FrameVector>("StdVec_Frame", "");
  defBufferSerialization<FrameVector>();
}

}  // namespace python
}  // namespace velkor
