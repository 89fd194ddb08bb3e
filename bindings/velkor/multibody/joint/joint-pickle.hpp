#pragma once
// Pickling of the joint classes. A joint model of any kind pickles as the text archive of the generic joint
// model holding it (the layout of every model archive), so that a pickle does not depend on the build or the
// platform and is checked when it is loaded; a joint data kind likewise pickles as the text archive of the
// generic joint data holding it. A load builds a fresh value that replaces the target only once it is
// complete. The generic classes pickle as the kind they
// hold. Attributes set from Python travel in the state too.

#include <boost/python.hpp>
#include <boost/variant.hpp>
#include <cstring>
#include <exception>
#include <string>
#include <type_traits>

#include "velkor/multibody/joint/joint-generic.hpp"
#include "velkor/multibody/joint/fwd.hpp"
#include "velkor/serialization/joint-model-archive.hpp"
#include "velkor/multibody/joint/joint-composite.hpp"
#include "vexil/std-vector.hpp"
#include "vexil/tracked-views.hpp"

namespace velkor {
namespace python {

namespace internal {

inline void refuseJointState(const char* what) {
  PyErr_SetString(PyExc_ValueError, what);
  boost::python::throw_error_already_set();
}

inline void restoreInstanceDict(boost::python::object self, boost::python::object attributes) {
  namespace bp = boost::python;
  bp::extract<bp::dict> dict(attributes);
  if (!dict.check()) refuseJointState("the state of a pickled joint ends with its attribute dictionary");
  self.attr("__dict__").attr("update")(dict());
}

/// Detaches the views into `joint` before it takes another value in place: those of the elements of a
/// composite's vectors, whose storage the assignment may give back, keep it; those of the joint's own members
/// keep a copy of their values.
template <typename T>
void detachJointViews(T& joint) {
  if constexpr (std::is_same<T, JointModelComposite>::value) {
    vexil::detachElementViews(joint.joints);
    vexil::detachElementViews(joint.jointPlacements);
  } else if constexpr (std::is_same<T, JointDataComposite>::value) {
    vexil::detachElementViews(joint.joints);
    vexil::detachElementViews(joint.iMlast);
    vexil::detachElementViews(joint.pjMi);
    vexil::detachStorageViews(joint.StU);
  }
  vexil::detachTrackedViewsInside(&joint, sizeof(T), true);
}

}  // namespace internal

namespace internal {
inline std::string jointToString(const JointModel& joint) { return velkor::serialization::jointModelToString(joint); }
inline std::string jointToString(const JointData& joint) { return velkor::serialization::jointDataToString(joint); }
inline void jointFromString(JointModel& joint, const std::string& text) {
  velkor::serialization::jointModelFromString(joint, text);
}
inline void jointFromString(JointData& joint, const std::string& text) {
  velkor::serialization::jointDataFromString(joint, text);
}
}  // namespace internal

/// A joint kind: the state is (text archive of the generic joint (model or data) holding it, attribute dict).
template <typename T, typename Generic>
struct JointArchivePickleSuite : boost::python::pickle_suite {
  static boost::python::tuple getinitargs(const T&) { return boost::python::tuple(); }
  static boost::python::tuple getstate(boost::python::object self) {
    namespace bp = boost::python;
    const T& value = bp::extract<const T&>(self);
    return bp::make_tuple(internal::jointToString(Generic(value)), self.attr("__dict__"));
  }
  static void setstate(boost::python::object self, boost::python::tuple state) {
    namespace bp = boost::python;
    T& target = bp::extract<T&>(self);
    if (bp::len(state) != 2) internal::refuseJointState("the state of a pickled joint is its archive and a dict");
    if (!PyUnicode_Check(bp::object(state[0]).ptr()))
      internal::refuseJointState("the state of a pickled joint starts with its archive, a str");
    if (!PyDict_Check(bp::object(state[1]).ptr()))
      internal::refuseJointState("the state of a pickled joint ends with its attribute dictionary");
    Generic loaded;
    try {
      internal::jointFromString(loaded, bp::extract<std::string>(state[0]));
    } catch (const std::exception& e) {
      internal::refuseJointState((std::string("the state of a pickled joint is not a joint archive: ") + e.what()).c_str());
    }
    const T* held = boost::get<T>(&loaded.toVariant());
    if (!held) internal::refuseJointState("the pickled joint is of another kind");
    vexil::internal::noteInPlaceEdit();  // the target may be a joint of a model
    internal::detachJointViews(target);
    target = *held;
    internal::restoreInstanceDict(self, state[1]);
  }
  static bool getstate_manages_dict() { return true; }
};

/// The generic classes: rebuilt from a copy of the kind they hold.
template <typename Generic>
struct GenericJointPickleSuite : boost::python::pickle_suite {
  static boost::python::tuple getinitargs(const Generic& self) {
    return boost::python::make_tuple(
        boost::apply_visitor([](const auto& held) { return boost::python::object(held); }, self.toVariant()));
  }
  static boost::python::tuple getstate(boost::python::object self) {
    return boost::python::make_tuple(self.attr("__dict__"));
  }
  static void setstate(boost::python::object self, boost::python::tuple state) {
    if (boost::python::len(state) != 1) internal::refuseJointState("the state of a pickled joint is a 1-tuple");
    internal::restoreInstanceDict(self, state[0]);
  }
  static bool getstate_manages_dict() { return true; }
};

/// Adds the archive pickling to the joint model kinds.
template <typename JM>
struct JointModelPickling {
  template <class PyClass>
  static void visit(PyClass& cl) {
    cl.def_pickle(JointArchivePickleSuite<JM, JointModel>());
  }
};

/// Adds the archive pickling to the joint data kinds.
template <typename T>
struct JointPickling {
  template <class PyClass>
  static void visit(PyClass& cl) {
    cl.def_pickle(JointArchivePickleSuite<T, JointData>());
  }
};

}  // namespace python
}  // namespace velkor
