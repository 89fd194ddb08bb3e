#pragma once
// The Python class of one joint kind, written once: `exposeJointModelKind<JM>()` and
// `exposeJointDataKind<JD>()` make the class, its shared members, its text form, the kind's own extras
// (`JointModelKindExtras<JM>`, `JointDataKindExtras<JD>`) and the implicit conversion into the generic
// `JointModel` / `JointData`. The generic classes reuse the same member sets.

#include <boost/python.hpp>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "bindings/velkor/multibody/joint/joint-pickle.hpp"
#include "bindings/common/member-references.hpp"
#include "bindings/common/member-views.hpp"
#include "bindings/common/std-vector.hpp"
#include "velkor/multibody/joint/extras/print-kind.hpp"
#include "velkor/multibody/joint/joint-generic.hpp"

namespace velkor {
namespace python {

namespace bp = boost::python;

/// A kind's name literal as a Python class name: "<" becomes "_", the first ">" goes.
inline std::string makeJointClassName(std::string name) {
  for (char& c : name)
    if (c == '<') c = '_';
  const std::string::size_type pos = name.find('>');
  if (pos != std::string::npos) name.erase(pos, 1);
  return name;
}

inline const char* jointShortnameDoc() {
  return "Returns string indicating the joint type (class name):\n"
         "\t- JointModelR[*]: Revolute Joint, with rotation axis [*] \xe2\x88\x88 [X,Y,Z]\n"
         "\t- JointModelRevoluteUnaligned: Revolute Joint, with rotation axis not aligned with X, Y, nor Z\n"
         "\t- JointModelRUB[*]: Unbounded revolute Joint (without position limits), with rotation axis [*] "
         "\xe2\x88\x88 [X,Y,Z]\n"
         "\t- JointModelRevoluteUnboundedUnaligned: Unbounded revolute Joint, with rotation axis not aligned with X, "
         "Y, nor Z\n"
         "\t- JointModelP[*]: Prismatic Joint, with rotation axis [*] \xe2\x88\x88 [X,Y,Z]\n"
         "\t- JointModelPlanar: Planar joint\n"
         "\t- JointModelPrismaticUnaligned: Prismatic joint, with translation axis not aligned with X, Y, nor Z\n"
         "\t- JointModelSphericalZYX: Spherical joint (3D rotation)\n"
         "\t- JointModelTranslation: Translation joint (3D translation)\n"
         "\t- JointModelFreeFlyer: Joint enabling 3D rotation and translations.";
}

namespace internal {

/// An index given from Python as a signed 32-bit number, widened with its sign (-1 stays unset).
inline JointIndex widenJointId(int joint_id) { return JointIndex(std::int64_t(joint_id)); }

template <typename T>
std::string printedModel(const T& jmodel) {
  std::ostringstream os;
  printJointModelKind(os, jmodel);
  return os.str();
}
template <typename T>
std::string printedData(const T& jdata) {
  std::ostringstream os;
  printJointDataKind(os, jdata);
  return os.str();
}
inline std::string printedGenericModel(const JointModel& jmodel) {
  std::ostringstream os;
  printJointModel(os, jmodel);
  return os.str();
}
inline std::string printedGenericData(const JointData& jdata) {
  std::ostringstream os;
  printJointData(os, jdata);
  return os.str();
}

/// The held value of `self` as a Python object of its own kind's class that refers to it and keeps `self`
/// alive: a plain reference into `self` when the value stays at its address (keepsAddressOnReinit), else (an
/// element of a vector, which can move; a value that a new `__init__` replaces) a member proxy that looks the
/// value up through `self` at each use.
template <typename Generic>
bp::object extractHeld(bp::back_reference<Generic&> self) {
  if (!keepsAddressOnReinit<Generic>(self.source().ptr())) return alternativeReference(self, self.get().toVariant());
  bp::object result = boost::apply_visitor([](auto& held) -> bp::object { return bp::object(bp::ptr(&held)); },
                                           self.get().toVariant());
  // The link that make_nurse_and_patient returns is what keeps `self` alive: it lives until `result` dies.
  if (result.ptr() != Py_None && !bp::objects::make_nurse_and_patient(result.ptr(), self.source().ptr()))
    bp::throw_error_already_set();
  return result;
}

/// A bare variant returned by value becomes an object of the held kind's class holding a copy.
template <typename Variant>
struct VariantToPython {
  static PyObject* convert(const Variant& variant) {
    return bp::incref(boost::apply_visitor([](const auto& held) { return bp::object(held); }, variant).ptr());
  }
};

}  // namespace internal

/// The members that every joint-model class has (the kinds, the mimic joint and the generic `JointModel`).
template <typename JM>
struct JointModelMembers : bp::def_visitor<JointModelMembers<JM>> {
  typedef typename JM::JointDataDerived JointDataDerived;

  template <class PyClass>
  void visit(PyClass& cl) const {
    cl.def(bp::init<>(bp::arg("self")))
        .add_property("id", &id)
        .add_property("idx_q", &idx_q)
        .add_property("idx_v", &idx_v)
        .add_property("idx_vExtended", &idx_vExtended)
        .add_property("nq", &nq)
        .add_property("nv", &nv)
        .add_property("nvExtended", &nvExtended)
        .add_property("hasConfigurationLimit", &hasConfigurationLimit,
                      "Return vector of boolean if joint has configuration limits.")
        .add_property("hasConfigurationLimitInTangent", &hasConfigurationLimitInTangent,
                      "Return vector of boolean if joint has configuration limits in tangent space.")
        .def("setIndexes", &setIndexes3, (bp::arg("self"), bp::arg("joint_id"), bp::arg("idx_q"), bp::arg("idx_v")))
        .def("setIndexes", &setIndexes4,
             (bp::arg("self"), bp::arg("joint_id"), bp::arg("idx_q"), bp::arg("idx_v"), bp::arg("idx_vExtended")))
        .def("classname", &JM::classname)
        .staticmethod("classname")
        .def("calc", &calcConfiguration, (bp::arg("self"), bp::arg("jdata"), bp::arg("q")))
        .def("calc", &calcFirstOrder, (bp::arg("self"), bp::arg("jdata"), bp::arg("q"), bp::arg("v")))
        .def("createData", &createData, bp::arg("self"), "Create data associated to the joint model.")
        .def("hasSameIndexes", &hasSameIndexes, (bp::arg("self"), bp::arg("other")),
             "Check if this has same indexes than other.")
        .def("shortname", &shortname, bp::arg("self"), jointShortnameDoc())
        .def(bp::self == bp::self)
        .def(bp::self != bp::self);
  }

  static JointIndex id(const JM& self) { return self.id(); }
  static int idx_q(const JM& self) { return self.idx_q(); }
  static int idx_v(const JM& self) { return self.idx_v(); }
  static int idx_vExtended(const JM& self) { return self.idx_vExtended(); }
  static int nq(const JM& self) { return self.nq(); }
  static int nv(const JM& self) { return self.nv(); }
  static int nvExtended(const JM& self) { return self.nvExtended(); }
  static std::vector<bool> hasConfigurationLimit(const JM& self) { return self.hasConfigurationLimit(); }
  static std::vector<bool> hasConfigurationLimitInTangent(const JM& self) {
    return self.hasConfigurationLimitInTangent();
  }
  // A joint's indexes are a table of the model that holds it: a change is an in-place edit of that table.
  static void setIndexes3(JM& self, int joint_id, int q, int v) { setIndexes4(self, joint_id, q, v, v); }
  static void setIndexes4(JM& self, int joint_id, int q, int v, int vExtended) {
    vexil::internal::noteInPlaceEdit();
    self.setIndexes(internal::widenJointId(joint_id), q, v, vExtended);
  }
  static void calcConfiguration(const JM& self, JointDataDerived& jdata, const Eigen::VectorXd& q) {
    self.calc(jdata, q);
  }
  static void calcFirstOrder(const JM& self, JointDataDerived& jdata, const Eigen::VectorXd& q,
                             const Eigen::VectorXd& v) {
    self.calc(jdata, q, v);
  }
  static JointDataDerived createData(const JM& self) { return self.createData(); }
  static bool hasSameIndexes(const JM& self, const JM& other) { return self.hasSameIndexes(other); }
  static std::string shortname(const JM& self) { return self.shortname(); }
};

/// Copies of a joint data's members, dense: placements as SE3, velocities and biases as Motion.
template <typename JD>
struct JointDataAccess {
  static Eigen::VectorXd joint_q(const JD& d) { return d.joint_q; }
  static Eigen::VectorXd joint_v(const JD& d) { return d.joint_v; }
  static Eigen::Matrix<double, 6, Eigen::Dynamic> S(const JD& d) { return velkor::internal::subspaceOf(d); }
  static bp::object M(const JD& d) { return bp::object(velkor::internal::placementOf(d)); }
  static bp::object v(const JD& d) { return bp::object(velkor::internal::velocityOf(d)); }
  static bp::object c(const JD& d) { return bp::object(velkor::internal::biasOf(d)); }
  static Eigen::Matrix<double, 6, Eigen::Dynamic> U(const JD& d) { return velkor::internal::workspaceCopy<0>(d); }
  static Eigen::MatrixXd Dinv(const JD& d) { return velkor::internal::workspaceCopy<1>(d); }
  static Eigen::Matrix<double, 6, Eigen::Dynamic> UDinv(const JD& d) {
    return velkor::internal::workspaceCopy<2>(d);
  }
};
template <>
struct JointDataAccess<JointData> {
  static Eigen::VectorXd joint_q(const JointData& d) { return jointDataJointQ(d); }
  static Eigen::VectorXd joint_v(const JointData& d) { return jointDataJointV(d); }
  static Eigen::Matrix<double, 6, Eigen::Dynamic> S(const JointData& d) { return jointDataMotionSubspace(d); }
  static bp::object M(const JointData& d) { return bp::object(jointDataPlacement(d)); }
  static bp::object v(const JointData& d) { return bp::object(jointDataVelocity(d)); }
  static bp::object c(const JointData& d) { return bp::object(jointDataBiasAcceleration(d)); }
  static Eigen::Matrix<double, 6, Eigen::Dynamic> U(const JointData& d) { return jointDataU(d); }
  static Eigen::MatrixXd Dinv(const JointData& d) { return jointDataDinv(d); }
  static Eigen::Matrix<double, 6, Eigen::Dynamic> UDinv(const JointData& d) { return jointDataUDinv(d); }
};

/// The members that every joint-data class has: read-only properties giving the caller's own copies.
template <typename JD>
struct JointDataMembers : bp::def_visitor<JointDataMembers<JD>> {
  typedef JointDataAccess<JD> Access;
  template <class PyClass>
  void visit(PyClass& cl) const {
    cl.add_property("joint_q", &Access::joint_q)
        .add_property("joint_v", &Access::joint_v)
        .add_property("S", &Access::S)
        .add_property("M", &Access::M)
        .add_property("v", &Access::v)
        .add_property("c", &Access::c)
        .add_property("U", &Access::U)
        .add_property("Dinv", &Access::Dinv)
        .add_property("UDinv", &Access::UDinv)
        .def("shortname", &shortname, bp::arg("self"))
        .def(bp::self == bp::self)
        .def(bp::self != bp::self);
  }
  static std::string shortname(JD& self) { return self.shortname(); }
};

/// The constructors and members particular to one kind; none by default.
template <typename JM>
struct JointModelKindExtras {
  template <class PyClass>
  static void visit(PyClass&) {}
};
template <typename JD>
struct JointDataKindExtras {
  template <class PyClass>
  static void visit(PyClass&) {}
};

template <typename JM>
void exposeJointModelKind() {
  const std::string name = makeJointClassName(JM::classname());
  bp::class_<JM> cl(name.c_str(), name.c_str(), bp::no_init);
  cl.def(JointModelMembers<JM>())
      .def("__str__", &internal::printedModel<JM>)
      .def("__repr__", &internal::printedModel<JM>);
  JointModelKindExtras<JM>::visit(cl);
  JointModelPickling<JM>::visit(cl);
  bp::implicitly_convertible<JM, JointModel>();
}

template <typename JD>
void exposeJointDataKind() {
  const std::string name = makeJointClassName(JD::classname());
  bp::class_<JD> cl(name.c_str(), name.c_str(), bp::init<>());
  cl.def(JointDataMembers<JD>())
      .def("__str__", &internal::printedData<JD>)
      .def("__repr__", &internal::printedData<JD>);
  JointDataKindExtras<JD>::visit(cl);
  JointPickling<JD>::visit(cl);
  bp::implicitly_convertible<JD, JointData>();
}

/// Registers the kinds of positions [first, last) of the collection, in order.
template <int first, int last>
void exposeJointModelKinds() {
  if constexpr (first < last) {
    typedef typename boost::unwrap_recursive<
        typename boost::mpl::at_c<JointCollectionDefaultTpl<double>::JointModelTypes, first>::type>::type JM;
    exposeJointModelKind<JM>();
    exposeJointModelKinds<first + 1, last>();
  }
}
template <int first, int last>
void exposeJointDataKinds() {
  if constexpr (first < last) {
    typedef typename boost::unwrap_recursive<
        typename boost::mpl::at_c<JointCollectionDefaultTpl<double>::JointDataTypes, first>::type>::type JD;
    exposeJointDataKind<JD>();
    exposeJointDataKinds<first + 1, last>();
  }
}

}  // namespace python
}  // namespace velkor
