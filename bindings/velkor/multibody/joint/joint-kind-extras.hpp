#pragma once
// The constructors and members that only some joint kinds have: the fixed axis of the revolute, prismatic,
// unbounded and helical kinds, the stored axes and pitch of the unaligned and universal kinds, the mimic
// joint's map, the composite's children, and the data classes built from an axis.

#include <string>

#include "bindings/common/keep-value.hpp"
#include "bindings/velkor/multibody/joint/joint-classes.hpp"
#include "velkor/serialization/se3.hpp"

namespace velkor {
namespace python {

namespace internal {

inline std::string axisLetter(int axis) { return std::string(1, char('X' + axis)); }
inline std::string axisVector(int axis) {
  static const char* const vectors[] = {"[1, 0, 0]", "[0, 1, 0]", "[0, 0, 1]"};
  return vectors[axis];
}

/// Builds T from `args` inside the Python instance `self`, as a generated `__init__` does.
template <typename T, typename... Args>
void constructInPlace(PyObject* self, const Args&... args) {
  typedef bp::objects::value_holder<T> Holder;
  void* memory = Holder::allocate(self, offsetof(bp::objects::instance<Holder>, storage), sizeof(Holder));
  try {
    (new (memory) Holder(self, args...))->install(self);
  } catch (...) {
    Holder::deallocate(self, memory);
    throw;
  }
}

/// A 3-vector member of a wrapped kind: a view tied to its owner where it cannot move, else a copy.
template <typename T, Eigen::Vector3d T::*member>
struct AxisMember {
  static bp::object get(bp::back_reference<T&> self) {
    return memberToNumpy<Eigen::Vector3d>(self, self.get().*member, true);
  }
  static void set(T& self, const Eigen::Vector3d& axis) { self.*member = axis; }
};

template <typename T>
struct PitchMember {
  static double get(const T& self) { return self.m_pitch; }
  static void set(T& self, double pitch) { self.m_pitch = pitch; }
};

template <typename JM>
Eigen::Vector3d motionAxis(const JM&) {
  return JM::getMotionAxis();
}

}  // namespace internal

template <int axis>
struct JointModelKindExtras<JointModelRevoluteTpl<double, 0, axis>> {
  typedef JointModelRevoluteTpl<double, 0, axis> JM;
  template <class PyClass>
  static void visit(PyClass& cl) {
    const std::string name = JM::classname();
    const std::string init = "Init " + name + " with the " + internal::axisLetter(axis) + " axis (" +
                             internal::axisVector(axis) + ") as rotation axis" + (axis == 2 ? "" : ".");
    cl.def(bp::init<>(bp::arg("self"), init.c_str()))
        .def("getMotionAxis", &internal::motionAxis<JM>, ("Rotation axis of the " + name + ".").c_str());
  }
};

/// The prismatic and unbounded revolute kinds about a coordinate axis: the same two extras.
template <typename JM, int axis>
struct FixedAxisExtras {
  template <class PyClass>
  static void visit(PyClass& cl) {
    const std::string name = JM::classname();
    const std::string init = "Init " + name + " with the " + internal::axisLetter(axis) + " axis (" +
                             internal::axisVector(axis) + ") as rotation axis";
    cl.def(bp::init<>(bp::arg("self"), init.c_str()))
        .def("getMotionAxis", &internal::motionAxis<JM>, ("Rotation axis of the " + name + ".").c_str());
  }
};
template <int axis>
struct JointModelKindExtras<JointModelPrismaticTpl<double, 0, axis>>
    : FixedAxisExtras<JointModelPrismaticTpl<double, 0, axis>, axis> {};
template <int axis>
struct JointModelKindExtras<JointModelRevoluteUnboundedTpl<double, 0, axis>>
    : FixedAxisExtras<JointModelRevoluteUnboundedTpl<double, 0, axis>, axis> {};

template <int axis>
struct JointModelKindExtras<JointModelHelicalTpl<double, 0, axis>> {
  typedef JointModelHelicalTpl<double, 0, axis> JM;
  template <class PyClass>
  static void visit(PyClass& cl) {
    const std::string name = JM::classname();
    const std::string about =
        " and the " + internal::axisLetter(axis) + " axis (" + internal::axisVector(axis) + ") as a rotation axis.";
    cl.def(bp::init<double>((bp::arg("self"), bp::arg("pitch")), ("Init " + name + " with pitch value" + about).c_str()))
        .def(bp::init<>(bp::arg("self"), ("Init " + name + " with pitch 0.0" + about).c_str()))
        .def("getMotionAxis", &internal::motionAxis<JM>, ("Rotation axis of the " + name + ".").c_str())
        .add_property("pitch", &internal::PitchMember<JM>::get, &internal::PitchMember<JM>::set,
                      ("Pitch h of the " + name + ".").c_str());
  }
};

/// Kinds about one stored axis, built from its components or from a 3-vector.
template <typename JM>
struct StoredAxisExtras {
  template <class PyClass>
  static void visit(PyClass& cl, const char* axis_kind) {
    const std::string name = JM::classname();
    typedef internal::AxisMember<JM, &JM::axis> Axis;
    cl.def(bp::init<double, double, double>((bp::arg("self"), bp::arg("x"), bp::arg("y"), bp::arg("z")),
                                            ("Init " + name + " from the components x, y, z of the axis").c_str()))
        .def(bp::init<Eigen::Vector3d>((bp::arg("self"), bp::arg("axis")),
                                       ("Init " + name + " from an axis with x-y-z components").c_str()))
        .add_property("axis", &Axis::get, &Axis::set, (std::string(axis_kind) + " axis of the " + name + ".").c_str());
  }
};
template <>
struct JointModelKindExtras<JointModelRevoluteUnalignedTpl<double, 0>> {
  template <class PyClass>
  static void visit(PyClass& cl) {
    StoredAxisExtras<JointModelRevoluteUnalignedTpl<double, 0>>::visit(cl, "Rotation");
  }
};
template <>
struct JointModelKindExtras<JointModelPrismaticUnalignedTpl<double, 0>> {
  template <class PyClass>
  static void visit(PyClass& cl) {
    StoredAxisExtras<JointModelPrismaticUnalignedTpl<double, 0>>::visit(cl, "Translation");
  }
};

template <>
struct JointModelKindExtras<JointModelHelicalUnalignedTpl<double, 0>> {
  typedef JointModelHelicalUnalignedTpl<double, 0> JM;
  template <class PyClass>
  static void visit(PyClass& cl) {
    typedef internal::AxisMember<JM, &JM::axis> Axis;
    cl.def(bp::init<double, double, double, double>(
               (bp::arg("self"), bp::arg("x"), bp::arg("y"), bp::arg("z"), bp::arg("pitch")),
               "Init JointModelHelicalUnaligned from the components x, y, z of the axis and the pitch"))
        .def(bp::init<Eigen::Vector3d, double>((bp::arg("self"), bp::arg("axis"), bp::arg("pitch")),
                                               "Init JointModelHelicalUnaligned from an axis with x-y-z components "
                                               "and the pitch"))
        .add_property("axis", &Axis::get, &Axis::set, "Translation axis of the JointModelHelicalUnaligned.")
        .add_property("pitch", &internal::PitchMember<JM>::get, &internal::PitchMember<JM>::set,
                      "Pitch h of the JointModelHelicalUnaligned.");
  }
};

template <>
struct JointModelKindExtras<JointModelUniversalTpl<double, 0>> {
  typedef JointModelUniversalTpl<double, 0> JM;
  template <class PyClass>
  static void visit(PyClass& cl) {
    typedef internal::AxisMember<JM, &JM::axis1> Axis1;
    typedef internal::AxisMember<JM, &JM::axis2> Axis2;
    cl.def(bp::init<double, double, double, double, double, double>(
               (bp::arg("self"), bp::arg("x1"), bp::arg("y1"), bp::arg("z1"), bp::arg("x2"), bp::arg("y2"),
                bp::arg("z2")),
               "Init JointModelUniversal from the components x, y, z of the axes"))
        .def(bp::init<Eigen::Vector3d, Eigen::Vector3d>((bp::arg("self"), bp::arg("axis1"), bp::arg("axis2")),
                                                        "Init JointModelUniversal from two axes with x-y-z components"))
        .add_property("axis1", &Axis1::get, &Axis1::set, "First rotation axis of the JointModelUniversal.")
        .add_property("axis2", &Axis2::get, &Axis2::set, "Second rotation axis of the JointModelUniversal.");
  }
};

template <>
struct JointModelKindExtras<JointModelMimic> {
  static double scaling(const JointModelMimic& self) { return self.scaling(); }
  static double offset(const JointModelMimic& self) { return self.offset(); }
  template <class PyClass>
  static void visit(PyClass& cl) {
    cl.def(bp::init<JointModel, double, double>(
               (bp::arg("self"), bp::arg("joint_model"), bp::arg("scaling"), bp::arg("offset")),
               "Init JointModelMimic from an existing joint with scaling and offset."))
        .add_property("scaling", &scaling)
        .add_property("offset", &offset);
  }
};

/// The composite's children and placements are handed out by reference (member-references.hpp); its calc
/// checks them against its tables, so a child changed through them is refused there rather than read past
/// its data. Adding a joint moves both vectors: the views of their elements are detached first.
template <>
struct JointModelKindExtras<JointModelComposite> {
  typedef JointModelVectorTpl<double, 0, JointCollectionDefaultTpl> JointModelVector;
  static int njoints(const JointModelComposite& self) { return self.njoints; }
  static JointModelComposite& addJoint(JointModelComposite& self, const JointModel& jmodel, const SE3& placement) {
    vexil::internal::noteInPlaceEdit();  // the composite may be a joint of a model
    vexil::detachElementViews(self.joints);
    vexil::detachElementViews(self.jointPlacements);
    return self.addJoint(jmodel, placement);
  }
  template <class PyClass>
  static void visit(PyClass& cl) {
    cl.def(bp::init<std::size_t>((bp::arg("self"), bp::arg("size")), "Init JointModelComposite with a defined size"))
        .def(bp::init<JointModel>((bp::arg("self"), bp::arg("joint_model")), "Init JointModelComposite from a joint"))
        .def(bp::init<JointModel, SE3>((bp::arg("self"), bp::arg("joint_model"), bp::arg("joint_placement")),
                                       "Init JointModelComposite from a joint and a placement"))
        .add_property("joints", &referenceGetter<&JointModelComposite::joints>)
        .add_property("jointPlacements", &referenceGetter<&JointModelComposite::jointPlacements>)
        .add_property("njoints", &njoints)
        .def("addJoint", &addJoint,
             (bp::arg("self"), bp::arg("joint_model"), bp::arg("joint_placement") = SE3::Identity()),
             "Add a joint to the vector of joints.", ReturnArgumentReference<JointModelComposite>())
        .def(bp::self == bp::self)
        .def(bp::self != bp::self);
  }
};

// --- Joint data ------------------------------------------------------------------------------------------

/// The data kinds whose subspace follows a stored axis, built from that axis.
template <typename JD>
struct AxisDataExtras {
  static void init(PyObject* self, const Eigen::Vector3d& axis) { internal::constructInPlace<JD>(self, axis); }
  template <class PyClass>
  static void visit(PyClass& cl) {
    const std::string doc = "Init " + JD::classname() + " from an axis with x-y-z components";
    cl.def("__init__", &init, (bp::arg("self"), bp::arg("axis")), doc.c_str());
  }
};
template <>
struct JointDataKindExtras<JointDataRevoluteUnalignedTpl<double, 0>>
    : AxisDataExtras<JointDataRevoluteUnalignedTpl<double, 0>> {};
template <>
struct JointDataKindExtras<JointDataPrismaticUnalignedTpl<double, 0>>
    : AxisDataExtras<JointDataPrismaticUnalignedTpl<double, 0>> {};
template <>
struct JointDataKindExtras<JointDataHelicalUnalignedTpl<double, 0>> {
  typedef JointDataHelicalUnalignedTpl<double, 0> JD;
  static void init(PyObject* self, const Eigen::Vector3d& axis) { internal::constructInPlace<JD>(self, axis, 0.0); }
  template <class PyClass>
  static void visit(PyClass& cl) {
    cl.def("__init__", &init, (bp::arg("self"), bp::arg("axis")),
           "Init JointDataHelicalUnaligned from an axis with x-y-z components");
  }
};

/// The 3x3 StU of the planar and ZYX-spherical data: a writable view that keeps the object alive when the
/// shared-memory switch is on and the object owns its value, else a copy.
template <typename JD>
struct StUDataExtras {
  static bp::object StU(bp::back_reference<JD&> self) {
    return memberToNumpy<Eigen::Matrix3d>(self, self.get().StU, true);
  }
  template <class PyClass>
  static void visit(PyClass& cl) {
    cl.add_property("StU", &StU);
  }
};
template <>
struct JointDataKindExtras<JointDataPlanarTpl<double, 0>> : StUDataExtras<JointDataPlanarTpl<double, 0>> {};
template <>
struct JointDataKindExtras<JointDataSphericalZYXTpl<double, 0>> : StUDataExtras<JointDataSphericalZYXTpl<double, 0>> {
};

template <>
struct JointDataKindExtras<JointDataComposite> {
  typedef JointDataComposite::JointDataVector JointDataVector;
  /// Sizes are refused when negative: the composite's calc checks them against its model.
  static void init(PyObject* self, const JointDataVector& joint_data, int nq, int nv) {
    if (nq < 0 || nv < 0)
      throw std::invalid_argument("The sizes nq and nv of a JointDataComposite must not be negative (got nq = " +
                                  std::to_string(nq) + ", nv = " + std::to_string(nv) + ")");
    internal::constructInPlace<JointDataComposite>(self, joint_data, nq, nv);
  }
  /// A view of the nv x nv StU, which keeps its size for the composite's life.
  static bp::object StU(bp::back_reference<JointDataComposite&> self) {
    return memberToNumpy<Eigen::MatrixXd>(self, self.get().StU);
  }
  template <class PyClass>
  static void visit(PyClass& cl) {
    cl.def("__init__", &init, (bp::arg("self"), bp::arg("joint_data_vectors"), bp::arg("nq"), bp::arg("nv")),
           "Init JointDataComposite from a given collection of joint data")
        .add_property("joints", &referenceGetter<&JointDataComposite::joints>)
        .add_property("iMlast", &referenceGetter<&JointDataComposite::iMlast>)
        .add_property("pjMi", &referenceGetter<&JointDataComposite::pjMi>)
        .add_property("StU", &StU);
  }
};

}  // namespace python
}  // namespace velkor
