#pragma once
// Operations on the generic joint model and joint data, each a visitor dispatched on the kind: sizes,
// indexes, names, equality, data creation, the kinematics (`calc`) and the dense joint-data accessors.

#include <cstring>
#include <memory>
#include <ostream>
#include <utility>
#include <sstream>
#include <stdexcept>

#include <boost/mpl/at.hpp>
#include <boost/mpl/size.hpp>
#include <boost/throw_exception.hpp>

#include "velkor/multibody/joint/joint-generic.hpp"

#define VELKOR_COMMA ,

namespace velkor {

namespace internal {

/// The source file relative to the include root, without extension (for located messages).
inline std::string locatedSourceName(const char* file) {
  std::string f(file);
  const std::string root = "include/velkor/";
  const std::size_t pos = f.rfind(root);
  if (pos != std::string::npos) f = f.substr(pos + root.size());
  const std::size_t dot = f.rfind('.');
  if (dot != std::string::npos && f.find('/', dot) == std::string::npos) f = f.substr(0, dot);
  return f;
}

/// "From file: ...\nin function: ...\nat line: ...\nmessage: ...\n".
inline std::string locatedMessage(const char* file, const char* function, int line, const std::string& message) {
  std::ostringstream ss;
  ss << "From file: " << locatedSourceName(file) << "\nin function: " << function << "\nat line: " << line
     << "\nmessage: " << message << "\n";
  return ss.str();
}

/// The data of kind JD inside a generic joint data, or boost::bad_get when it holds another kind.
template <typename JD, typename Variant>
inline JD& jointDataAs(Variant& data) {
  JD* jd = boost::get<JD>(&data);
  if (!jd) boost::throw_exception(boost::bad_get());
  return *jd;
}

template <typename S, int O>
inline const SE3Tpl<S, O>& toPlainPlacement(const SE3Tpl<S, O>& M) {
  return M;
}
template <typename D, typename S, int O>
inline SE3Tpl<S, O> toPlainPlacement(const JointTransformBase<D, S, O>& M) {
  return M.derived().plain();
}

}  // namespace internal

/// Throws the refusal of a kind that a mimic joint cannot wrap.
#define VELKOR_THROW_NOT_MIMICABLE()                                                                      \
  throw std::invalid_argument(::velkor::internal::locatedMessage(__FILE__, __PRETTY_FUNCTION__, __LINE__, \
                                                                 "Type not supported in new variant"))

/// The mimicable check: a copy of a mimicable joint model (or data) as a new generic one; refuses the others.
template <typename Generic>
struct CheckMimicVisitor : boost::static_visitor<Generic> {
  template <typename J>
  Generic operator()(const J& j) const {
    return apply(j, is_mimicable<J>());
  }

 private:
  template <typename J>
  Generic apply(const J& j, std::true_type) const {
    return Generic(j);
  }
  template <typename J>
  Generic apply(const J&, std::false_type) const {
    VELKOR_THROW_NOT_MIMICABLE();
  }
};
template <typename S, int O, template <typename, int> class JC>
inline JointModelTpl<S, O, JC> applyCheckMimicVisitor(const JointModelTpl<S, O, JC>& jmodel) {
  return boost::apply_visitor(CheckMimicVisitor<JointModelTpl<S, O, JC>>(), jmodel.toVariant());
}
template <typename S, int O, template <typename, int> class JC>
inline JointDataTpl<S, O, JC> applyCheckMimicVisitor(const JointDataTpl<S, O, JC>& jdata) {
  return boost::apply_visitor(CheckMimicVisitor<JointDataTpl<S, O, JC>>(), jdata.toVariant());
}

// --- Generic joint model ---------------------------------------------------------------------------------

#define VELKOR_JOINT_MODEL_VISIT(...) boost::apply_visitor([&](const auto& j) { return __VA_ARGS__; }, this->toVariant())

template <typename S, int O, template <typename, int> class JC>
JointIndex JointModelTpl<S, O, JC>::id() const {
  return VELKOR_JOINT_MODEL_VISIT(j.id());
}
template <typename S, int O, template <typename, int> class JC>
int JointModelTpl<S, O, JC>::idx_q() const {
  return VELKOR_JOINT_MODEL_VISIT(j.idx_q());
}
template <typename S, int O, template <typename, int> class JC>
int JointModelTpl<S, O, JC>::idx_v() const {
  return VELKOR_JOINT_MODEL_VISIT(j.idx_v());
}
template <typename S, int O, template <typename, int> class JC>
int JointModelTpl<S, O, JC>::idx_vExtended() const {
  return VELKOR_JOINT_MODEL_VISIT(j.idx_vExtended());
}
template <typename S, int O, template <typename, int> class JC>
int JointModelTpl<S, O, JC>::nq() const {
  return VELKOR_JOINT_MODEL_VISIT(j.nq());
}
template <typename S, int O, template <typename, int> class JC>
int JointModelTpl<S, O, JC>::nv() const {
  return VELKOR_JOINT_MODEL_VISIT(j.nv());
}
template <typename S, int O, template <typename, int> class JC>
int JointModelTpl<S, O, JC>::nvExtended() const {
  return VELKOR_JOINT_MODEL_VISIT(j.nvExtended());
}
template <typename S, int O, template <typename, int> class JC>
std::string JointModelTpl<S, O, JC>::shortname() const {
  return VELKOR_JOINT_MODEL_VISIT(j.shortname());
}
template <typename S, int O, template <typename, int> class JC>
std::vector<bool> JointModelTpl<S, O, JC>::hasConfigurationLimit() const {
  return VELKOR_JOINT_MODEL_VISIT(j.hasConfigurationLimit());
}
template <typename S, int O, template <typename, int> class JC>
std::vector<bool> JointModelTpl<S, O, JC>::hasConfigurationLimitInTangent() const {
  return VELKOR_JOINT_MODEL_VISIT(j.hasConfigurationLimitInTangent());
}
template <typename S, int O, template <typename, int> class JC>
typename JointModelTpl<S, O, JC>::JointDataDerived JointModelTpl<S, O, JC>::createData() const {
  return VELKOR_JOINT_MODEL_VISIT(JointDataTpl<S, O, JC>(j.createData()));
}
template <typename S, int O, template <typename, int> class JC>
void JointModelTpl<S, O, JC>::setIndexes(JointIndex id, int q, int v, int vExtended) {
  boost::apply_visitor([&](auto& j) { j.setIndexes(id, q, v, vExtended); }, this->toVariant());
}
template <typename S, int O, template <typename, int> class JC>
bool JointModelTpl<S, O, JC>::operator==(const JointModelTpl& other) const {
  if (this->which() != other.which()) return false;
  return boost::apply_visitor(
      [&](const auto& j) {
        typedef typename std::decay<decltype(j)>::type JM;
        return j == *boost::get<JM>(&other.toVariant());
      },
      this->toVariant());
}

#undef VELKOR_JOINT_MODEL_VISIT

/// The index assignment of any joint kind (a composite renumbers its children, a mimic checks the order).
template <typename S, int O, template <typename, int> class JC>
inline void setJointModelIndexes(JointModelTpl<S, O, JC>& jmodel, JointIndex id, int q, int v, int vExtended) {
  jmodel.setIndexes(id, q, v, vExtended);
}

// --- Kinematics ------------------------------------------------------------------------------------------

namespace internal {

/// The address of the value a variant holds (inside the box for the recursive kinds): void* for a variant
/// that may be changed, const void* for a constant one.
template <typename Address = void*>
struct VariantAddressVisitor : boost::static_visitor<Address> {
  template <typename T>
  Address operator()(T& x) const {
    return static_cast<Address>(&x);
  }
};

/// True when the data kind at every position of the collection is the data of the model kind there, so that
/// equal kind numbers mean matching model and data types.
template <typename Collection, std::size_t... k>
constexpr bool modelAndDataKindsAlign(std::index_sequence<k...>) {
  return (std::is_same<typename boost::unwrap_recursive<typename boost::mpl::at_c<
                           typename Collection::JointModelTypes, int(k)>::type>::type::JointDataDerived,
                       typename boost::unwrap_recursive<typename boost::mpl::at_c<
                           typename Collection::JointDataTypes, int(k)>::type>::type>::value &&
          ...);
}

/// The data matching the model's kind, as an untyped address: one comparison of the kind numbers instead of a
/// second visit. boost::bad_get when the kinds differ.
template <typename S, int O, template <typename, int> class JC>
inline void* matchingJointData(const JointModelTpl<S, O, JC>& jmodel, JointDataTpl<S, O, JC>& jdata) {
  typedef JC<S, O> Collection;
  static_assert(modelAndDataKindsAlign<Collection>(
                    std::make_index_sequence<boost::mpl::size<typename Collection::JointModelTypes>::value>()),
                "the model and data variants must list the kinds in the same order");
  if (jmodel.which() != jdata.which()) boost::throw_exception(boost::bad_get());
  return boost::apply_visitor(VariantAddressVisitor<>(), jdata.toVariant());
}

/// Runs the zero-order calc of the visited model kind on the data at `data` (of the matching kind).
template <typename CV>
struct CalcConfigurationVisitor : boost::static_visitor<void> {
  CalcConfigurationVisitor(void* d, const Eigen::MatrixBase<CV>& q_) : data(d), q(q_) {}
  template <typename JM>
  void operator()(const JM& jmodel) const {
    jmodel.calc(*static_cast<typename JM::JointDataDerived*>(data), q);
  }
  void* data;
  const Eigen::MatrixBase<CV>& q;
};
/// Runs the first-order calc of the visited model kind on the data at `data` (of the matching kind).
template <typename CV, typename TV>
struct CalcFirstOrderVisitor : boost::static_visitor<void> {
  CalcFirstOrderVisitor(void* d, const Eigen::MatrixBase<CV>& q_, const Eigen::MatrixBase<TV>& v_)
      : data(d), q(q_), v(v_) {}
  template <typename JM>
  void operator()(const JM& jmodel) const {
    jmodel.calc(*static_cast<typename JM::JointDataDerived*>(data), q, v);
  }
  void* data;
  const Eigen::MatrixBase<CV>& q;
  const Eigen::MatrixBase<TV>& v;
};
}  // namespace internal

/// The zero-order kinematics of any joint: boost::bad_get (nothing written) when the data is of another kind.
template <typename S, int O, template <typename, int> class JC, typename CV>
inline void jointCalcConfigurationDispatch(const JointModelTpl<S, O, JC>& jmodel, JointDataTpl<S, O, JC>& jdata,
                                           const Eigen::MatrixBase<CV>& q) {
  void* data = internal::matchingJointData(jmodel, jdata);
  boost::apply_visitor(internal::CalcConfigurationVisitor<CV>(data, q), jmodel.toVariant());
}
/// The first-order kinematics of any joint.
template <typename S, int O, template <typename, int> class JC, typename CV, typename TV>
inline void jointCalcFirstOrderDispatch(const JointModelTpl<S, O, JC>& jmodel, JointDataTpl<S, O, JC>& jdata,
                                        const Eigen::MatrixBase<CV>& q, const Eigen::MatrixBase<TV>& v) {
  void* data = internal::matchingJointData(jmodel, jdata);
  boost::apply_visitor(internal::CalcFirstOrderVisitor<CV, TV>(data, q, v), jmodel.toVariant());
}

template <typename S, int O, template <typename, int> class JC>
template <typename CV>
inline void JointModelTpl<S, O, JC>::calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& q) const {
  jointCalcConfigurationDispatch(*this, data, q);
}
template <typename S, int O, template <typename, int> class JC>
template <typename CV, typename TV>
inline void JointModelTpl<S, O, JC>::calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& q,
                                   const Eigen::MatrixBase<TV>& v) const {
  jointCalcFirstOrderDispatch(*this, data, q, v);
}

// --- Dense joint-data accessors --------------------------------------------------------------------------

namespace internal {
template <typename JD>
inline SE3Tpl<typename JD::Scalar, JD::Options> placementOf(const JD& jd) {
  return toPlainPlacement(jd.M);
}
template <typename S, int O, template <typename, int> class JC>
inline SE3Tpl<S, O> placementOf(const JointDataMimicTpl<S, O, JC>& jd);

template <typename JD>
inline Eigen::Matrix<typename JD::Scalar, 6, Eigen::Dynamic, JD::Options> subspaceOf(const JD& jd) {
  return jd.S.matrix();
}
template <typename JD>
inline MotionTpl<typename JD::Scalar, JD::Options> velocityOf(const JD& jd) {
  return MotionTpl<typename JD::Scalar, JD::Options>(jd.v);
}
template <typename S, int O, template <typename, int> class JC>
inline MotionTpl<S, O> velocityOf(const JointDataMimicTpl<S, O, JC>& jd);
template <typename JD>
inline MotionTpl<typename JD::Scalar, JD::Options> biasOf(const JD& jd) {
  return MotionTpl<typename JD::Scalar, JD::Options>(jd.c);
}
template <typename S, int O, template <typename, int> class JC>
inline MotionTpl<S, O> biasOf(const JointDataMimicTpl<S, O, JC>& jd);

/// The four workspace matrices by position (0 U, 1 Dinv, 2 UDinv, 3 StU).
template <int which, typename JD>
inline const auto& workspaceOf(const JD& jd) {
  if constexpr (which == 0) return jd.U;
  else if constexpr (which == 1) return jd.Dinv;
  else if constexpr (which == 2) return jd.UDinv;
  else return jd.StU;
}
}  // namespace internal

/// The joint placement M as a plain SE3 (a mimic answers for the joint it wraps).
template <typename S, int O, template <typename, int> class JC>
inline SE3Tpl<S, O> jointDataPlacement(const JointDataTpl<S, O, JC>& jdata) {
  return boost::apply_visitor([](const auto& jd) { return internal::placementOf(jd); }, jdata.toVariant());
}
/// The motion subspace as a dense 6 x nv matrix (a mimic: its scaled subspace).
template <typename S, int O, template <typename, int> class JC>
inline Eigen::Matrix<S, 6, Eigen::Dynamic, O> jointDataMotionSubspace(const JointDataTpl<S, O, JC>& jdata) {
  return boost::apply_visitor([](const auto& jd) { return internal::subspaceOf(jd); }, jdata.toVariant());
}
/// The joint velocity as a plain motion.
template <typename S, int O, template <typename, int> class JC>
inline MotionTpl<S, O> jointDataVelocity(const JointDataTpl<S, O, JC>& jdata) {
  return boost::apply_visitor([](const auto& jd) { return internal::velocityOf(jd); }, jdata.toVariant());
}
/// The bias acceleration as a plain motion.
template <typename S, int O, template <typename, int> class JC>
inline MotionTpl<S, O> jointDataBiasAcceleration(const JointDataTpl<S, O, JC>& jdata) {
  return boost::apply_visitor([](const auto& jd) { return internal::biasOf(jd); }, jdata.toVariant());
}
/// Copies of the configuration and velocity segments that the last calc read (a mimic: the mimicked joint's).
template <typename S, int O, template <typename, int> class JC>
inline Eigen::Matrix<S, Eigen::Dynamic, 1, O> jointDataJointQ(const JointDataTpl<S, O, JC>& jdata) {
  return boost::apply_visitor([](const auto& jd) { return Eigen::Matrix<S, Eigen::Dynamic, 1, O>(jd.joint_q); },
                              jdata.toVariant());
}
template <typename S, int O, template <typename, int> class JC>
inline Eigen::Matrix<S, Eigen::Dynamic, 1, O> jointDataJointV(const JointDataTpl<S, O, JC>& jdata) {
  return boost::apply_visitor([](const auto& jd) { return Eigen::Matrix<S, Eigen::Dynamic, 1, O>(jd.joint_v); },
                              jdata.toVariant());
}
template <int which, typename S, int O, template <typename, int> class JC>
inline Eigen::Matrix<S, Eigen::Dynamic, Eigen::Dynamic, O> jointDataWorkspace(const JointDataTpl<S, O, JC>& jdata);
/// Copies of the articulated-body workspace matrices (a mimic: those of the joint it wraps).
template <typename S, int O, template <typename, int> class JC>
inline Eigen::Matrix<S, 6, Eigen::Dynamic, O> jointDataU(const JointDataTpl<S, O, JC>& jdata) {
  return jointDataWorkspace<0>(jdata);
}
template <typename S, int O, template <typename, int> class JC>
inline Eigen::Matrix<S, Eigen::Dynamic, Eigen::Dynamic, O> jointDataDinv(const JointDataTpl<S, O, JC>& jdata) {
  return jointDataWorkspace<1>(jdata);
}
template <typename S, int O, template <typename, int> class JC>
inline Eigen::Matrix<S, 6, Eigen::Dynamic, O> jointDataUDinv(const JointDataTpl<S, O, JC>& jdata) {
  return jointDataWorkspace<2>(jdata);
}
template <typename S, int O, template <typename, int> class JC>
inline Eigen::Matrix<S, Eigen::Dynamic, Eigen::Dynamic, O> jointDataStU(const JointDataTpl<S, O, JC>& jdata) {
  return jointDataWorkspace<3>(jdata);
}

namespace internal {
template <int which, typename JD>
inline Eigen::Matrix<typename JD::Scalar, Eigen::Dynamic, Eigen::Dynamic, JD::Options> workspaceCopy(const JD& jd) {
  return workspaceOf<which>(jd);
}
template <int which, typename S, int O, template <typename, int> class JC>
inline Eigen::Matrix<S, Eigen::Dynamic, Eigen::Dynamic, O> workspaceCopy(const JointDataMimicTpl<S, O, JC>& jd) {
  return jointDataWorkspace<which>(jd.jdata);
}
template <typename S, int O, template <typename, int> class JC>
inline SE3Tpl<S, O> placementOf(const JointDataMimicTpl<S, O, JC>& jd) {
  return jointDataPlacement(jd.jdata);
}
template <typename S, int O, template <typename, int> class JC>
inline MotionTpl<S, O> velocityOf(const JointDataMimicTpl<S, O, JC>& jd) {
  return jointDataVelocity(jd.jdata);
}
template <typename S, int O, template <typename, int> class JC>
inline MotionTpl<S, O> biasOf(const JointDataMimicTpl<S, O, JC>& jd) {
  return jointDataBiasAcceleration(jd.jdata);
}
}  // namespace internal

template <int which, typename S, int O, template <typename, int> class JC>
inline Eigen::Matrix<S, Eigen::Dynamic, Eigen::Dynamic, O> jointDataWorkspace(const JointDataTpl<S, O, JC>& jdata) {
  return boost::apply_visitor([](const auto& jd) { return internal::workspaceCopy<which>(jd); }, jdata.toVariant());
}

template <typename S, int O, template <typename, int> class JC>
std::string JointDataTpl<S, O, JC>::shortname() const {
  return boost::apply_visitor([](const auto& jd) { return jd.shortname(); }, this->toVariant());
}
template <typename S, int O, template <typename, int> class JC>
bool JointDataTpl<S, O, JC>::operator==(const JointDataTpl& other) const {
  if (this->which() != other.which()) return false;
  return boost::apply_visitor(
      [&](const auto& jd) {
        typedef typename std::decay<decltype(jd)>::type JD;
        return jd == *boost::get<JD>(&other.toVariant());
      },
      this->toVariant());
}

// --- Named operations ------------------------------------------------------------------------------------
// The per-kind steps and variant-wide operations under the names the algorithms and bindings call them by.

/// Throws boost::bad_get, the refusal of a joint data whose kind differs from its joint model's.
[[noreturn]] inline void throwBadGet() { boost::throw_exception(boost::bad_get()); }

template <typename S, int O, template <typename, int> class JC>
inline int jointModelNq(const JointModelTpl<S, O, JC>& jmodel) {
  return jmodel.nq();
}
template <typename S, int O, template <typename, int> class JC>
inline int jointModelNv(const JointModelTpl<S, O, JC>& jmodel) {
  return jmodel.nv();
}
template <typename S, int O, template <typename, int> class JC>
inline int jointModelNvExtended(const JointModelTpl<S, O, JC>& jmodel) {
  return jmodel.nvExtended();
}

/// The four index fields of the held kinds agree.
template <typename S, int O, template <typename, int> class JC>
inline bool isEqualJointModelIndexes(const JointModelTpl<S, O, JC>& a, const JointModelTpl<S, O, JC>& b) {
  return a.hasSameIndexes(b);
}
/// Same kind and equal kind fields (axes, pitch, a composite's children, a mimic's wrapped joint).
template <typename S, int O, template <typename, int> class JC>
inline bool isEqualJointModelVariant(const JointModelTpl<S, O, JC>& a, const JointModelTpl<S, O, JC>& b) {
  return a == b;
}
template <typename S, int O, template <typename, int> class JC>
inline bool isEqualJointModelComposite(const JointModelCompositeTpl<S, O, JC>& a,
                                       const JointModelCompositeTpl<S, O, JC>& b) {
  return a == b;
}
/// The dense members of two joint data agree (kinds aside).
template <typename S, int O, template <typename, int> class JC>
inline bool isEqualJointDataBase(const JointDataTpl<S, O, JC>& a, const JointDataTpl<S, O, JC>& b) {
  const auto same = [](const auto& x, const auto& y) { return x.rows() == y.rows() && x.cols() == y.cols() && x == y; };
  return same(jointDataJointQ(a), jointDataJointQ(b)) && same(jointDataJointV(a), jointDataJointV(b)) &&
         same(jointDataMotionSubspace(a), jointDataMotionSubspace(b)) &&
         jointDataPlacement(a) == jointDataPlacement(b) && jointDataVelocity(a) == jointDataVelocity(b) &&
         jointDataBiasAcceleration(a) == jointDataBiasAcceleration(b) && same(jointDataU(a), jointDataU(b)) &&
         same(jointDataDinv(a), jointDataDinv(b)) && same(jointDataUDinv(a), jointDataUDinv(b));
}
template <typename S, int O, template <typename, int> class JC>
inline bool isEqualJointDataVariant(const JointDataTpl<S, O, JC>& a, const JointDataTpl<S, O, JC>& b) {
  return a == b;
}

template <typename S, int O, template <typename, int> class JC>
inline void updateCompositeJointIndexes(JointModelCompositeTpl<S, O, JC>& composite) {
  composite.updateJointIndexes();
}
template <typename S, int O, template <typename, int> class JC>
inline JointDataCompositeTpl<S, O, JC> createCompositeJointData(const JointModelCompositeTpl<S, O, JC>& composite) {
  return composite.createData();
}
template <typename S, int O, template <typename, int> class JC, typename CV>
inline void compositeCalcConfiguration(const JointModelCompositeTpl<S, O, JC>& jmodel,
                                       JointDataCompositeTpl<S, O, JC>& jdata, const Eigen::MatrixBase<CV>& q) {
  jmodel.calc(jdata, q);
}
template <typename S, int O, template <typename, int> class JC, typename CV, typename TV>
inline void compositeCalcFirstOrder(const JointModelCompositeTpl<S, O, JC>& jmodel,
                                    JointDataCompositeTpl<S, O, JC>& jdata, const Eigen::MatrixBase<CV>& q,
                                    const Eigen::MatrixBase<TV>& v) {
  jmodel.calc(jdata, q, v);
}
template <typename S, int O, template <typename, int> class JC, typename CV>
inline void mimicCalcConfiguration(const JointModelMimicTpl<S, O, JC>& jmodel, JointDataMimicTpl<S, O, JC>& jdata,
                                   const Eigen::MatrixBase<CV>& q) {
  jmodel.calc(jdata, q);
}
template <typename S, int O, template <typename, int> class JC, typename CV, typename TV>
inline void mimicCalcFirstOrder(const JointModelMimicTpl<S, O, JC>& jmodel, JointDataMimicTpl<S, O, JC>& jdata,
                                const Eigen::MatrixBase<CV>& q, const Eigen::MatrixBase<TV>& v) {
  jmodel.calc(jdata, q, v);
}

#define VELKOR_JOINT_KIND_STEPS(name, ModelTpl, ...)                                                              \
  template <typename S, int O __VA_ARGS__, typename CV>                                                         \
  inline void name##CalcConfiguration(const ModelTpl& jmodel, typename ModelTpl::JointDataDerived& jdata,     \
                                      const Eigen::MatrixBase<CV>& q) {                                        \
    jmodel.calc(jdata, q);                                                                                     \
  }                                                                                                            \
  template <typename S, int O __VA_ARGS__, typename CV, typename TV>                                            \
  inline void name##CalcFirstOrder(const ModelTpl& jmodel, typename ModelTpl::JointDataDerived& jdata,        \
                                   const Eigen::MatrixBase<CV>& q, const Eigen::MatrixBase<TV>& v) {           \
    jmodel.calc(jdata, q, v);                                                                                  \
  }
VELKOR_JOINT_KIND_STEPS(revolute, JointModelRevoluteTpl<S VELKOR_COMMA O VELKOR_COMMA axis>, VELKOR_COMMA int axis)
VELKOR_JOINT_KIND_STEPS(helical, JointModelHelicalTpl<S VELKOR_COMMA O VELKOR_COMMA axis>, VELKOR_COMMA int axis)
VELKOR_JOINT_KIND_STEPS(freeFlyer, JointModelFreeFlyerTpl<S VELKOR_COMMA O>)
VELKOR_JOINT_KIND_STEPS(spherical, JointModelSphericalTpl<S VELKOR_COMMA O>)
VELKOR_JOINT_KIND_STEPS(sphericalZYX, JointModelSphericalZYXTpl<S VELKOR_COMMA O>)
VELKOR_JOINT_KIND_STEPS(universal, JointModelUniversalTpl<S VELKOR_COMMA O>)
VELKOR_JOINT_KIND_STEPS(helicalUnaligned, JointModelHelicalUnalignedTpl<S VELKOR_COMMA O>)
#undef VELKOR_JOINT_KIND_STEPS
#undef VELKOR_COMMA

// --- Construction helpers and text forms ---------------------------------------------------------------

/// A new composite holding a copy of `jmodel` at `placement`, owned by the caller.
template <typename S, int O, template <typename, int> class JC>
inline std::unique_ptr<JointModelCompositeTpl<S, O, JC>> makeCompositeFromJoint(
    const JointModelTpl<S, O, JC>& jmodel, const SE3Tpl<S, O>& placement = SE3Tpl<S, O>::Identity()) {
  return std::unique_ptr<JointModelCompositeTpl<S, O, JC>>(new JointModelCompositeTpl<S, O, JC>(jmodel, placement));
}
/// A new mimic of `jmodel` (the mimicking and the mimicked joint at once), owned by the caller.
template <typename S, int O, template <typename, int> class JC>
inline std::unique_ptr<JointModelMimicTpl<S, O, JC>> makeMimicFromJoint(const JointModelTpl<S, O, JC>& jmodel,
                                                                        const S& scaling, const S& offset) {
  return std::unique_ptr<JointModelMimicTpl<S, O, JC>>(new JointModelMimicTpl<S, O, JC>(jmodel, scaling, offset));
}
/// A generic joint model holding a copy of the mimic (its own index fields unset).
template <typename S, int O, template <typename, int> class JC>
inline JointModelTpl<S, O, JC> makeJointModelFromMimic(const JointModelMimicTpl<S, O, JC>& mimic) {
  return JointModelTpl<S, O, JC>(mimic);
}

/// The held kind's name, then its indexes and sizes, one per line.
template <typename S, int O, template <typename, int> class JC>
inline std::ostream& printJointModel(std::ostream& os, const JointModelTpl<S, O, JC>& jmodel) {
  os << jmodel.shortname() << std::endl;
  os << "  index: " << jmodel.id() << std::endl;
  os << "  index q: " << jmodel.idx_q() << std::endl;
  os << "  index v: " << jmodel.idx_v() << std::endl;
  os << "  index vExtended: " << jmodel.idx_vExtended() << std::endl;
  os << "  nq: " << jmodel.nq() << std::endl;
  os << "  nv: " << jmodel.nv() << std::endl;
  os << "  nvExtended: " << jmodel.nvExtended() << std::endl;
  return os;
}
/// The children's kinds, one per line.
template <typename S, int O, template <typename, int> class JC>
inline std::ostream& printJointModelComposite(std::ostream& os, const JointModelCompositeTpl<S, O, JC>& composite) {
  os << "JointModelComposite containing following models:\n";
  for (const auto& j : composite.joints) os << "  " << j.shortname() << std::endl;
  return os;
}
template <typename S, int O, template <typename, int> class JC>
inline std::ostream& printJointData(std::ostream& os, const JointDataTpl<S, O, JC>& jdata) {
  os << jdata.shortname() << std::endl;
  return os;
}
template <typename S, int O, template <typename, int> class JC>
inline std::ostream& operator<<(std::ostream& os, const JointModelTpl<S, O, JC>& jmodel) {
  return printJointModel(os, jmodel);
}
template <typename S, int O, template <typename, int> class JC>
inline std::ostream& operator<<(std::ostream& os, const JointModelCompositeTpl<S, O, JC>& composite) {
  return printJointModelComposite(os, composite);
}
template <typename S, int O, template <typename, int> class JC>
inline std::ostream& operator<<(std::ostream& os, const JointDataTpl<S, O, JC>& jdata) {
  return printJointData(os, jdata);
}

}  // namespace velkor

#include "velkor/multibody/joint/joint-composite.hxx"
#include "velkor/multibody/joint/joint-mimic.hxx"

namespace velkor {

// Compiled once in the library (velkor/src/multibody/joint). The generic calc stays inline: the dispatch on
// the kind then sits in the caller's loop, which keeps its cost to a few nanoseconds.
extern template struct JointModelTpl<double, 0, JointCollectionDefaultTpl>;
extern template struct JointDataTpl<double, 0, JointCollectionDefaultTpl>;
extern template SE3 jointDataPlacement(const JointData&);
extern template Eigen::Matrix<double, 6, Eigen::Dynamic> jointDataMotionSubspace(const JointData&);
extern template Motion jointDataVelocity(const JointData&);
extern template Motion jointDataBiasAcceleration(const JointData&);

extern template struct JointModelCompositeTpl<double, 0, JointCollectionDefaultTpl>;
extern template struct JointDataCompositeTpl<double, 0, JointCollectionDefaultTpl>;
extern template struct JointModelMimicTpl<double, 0, JointCollectionDefaultTpl>;
extern template struct JointDataMimicTpl<double, 0, JointCollectionDefaultTpl>;
// The composite and mimic kinematics on owned vectors and on the read-only views the algorithms pass.
#define VELKOR_COMPOSITE_MIMIC_CALC(PREFIX, V)                                                                \
  PREFIX template void JointModelComposite::calc<V>(JointDataComposite&, const Eigen::MatrixBase<V>&) const;  \
  PREFIX template void JointModelComposite::calc<V, V>(JointDataComposite&, const Eigen::MatrixBase<V>&,      \
                                                       const Eigen::MatrixBase<V>&) const;                    \
  PREFIX template void JointModelMimic::calc<V>(JointDataMimic&, const Eigen::MatrixBase<V>&) const;          \
  PREFIX template void JointModelMimic::calc<V, V>(JointDataMimic&, const Eigen::MatrixBase<V>&,              \
                                                   const Eigen::MatrixBase<V>&) const;
VELKOR_COMPOSITE_MIMIC_CALC(extern, Eigen::VectorXd)
VELKOR_COMPOSITE_MIMIC_CALC(extern, Eigen::Ref<const Eigen::VectorXd>)

}  // namespace velkor
