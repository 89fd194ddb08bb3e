#pragma once
// The generic joint model and joint data: a joint of any of the 24 kinds, dispatched by visitors on the kind.

#include <string>
#include <vector>

#include <Eigen/StdVector>

#include "velkor/multibody/joint/joint-collection.hpp"

namespace velkor {

/// A joint model of any kind, held in the variant of its collection. Its own four index fields start unset
/// and stay so; every accessor reads the fields of the held kind.
template <typename _Scalar, int _Options, template <typename, int> class JointCollectionTpl>
struct JointModelTpl : JointCollectionTpl<_Scalar, _Options>::JointModelVariant {
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef JointCollectionTpl<Scalar, Options> JointCollection;
  typedef typename JointCollection::JointModelVariant JointModelVariant;
  typedef JointDataTpl<Scalar, Options, JointCollectionTpl> JointDataDerived;
  typedef JointModelCompositeTpl<Scalar, Options, JointCollectionTpl> JointModelComposite;
  typedef JointModelMimicTpl<Scalar, Options, JointCollectionTpl> JointModelMimic;

  JointIndex i_id = internal::kUnsetJointIndex;
  int i_q = -1;
  int i_v = -1;
  int i_vExtended = -1;

  /// A revolute joint about x with every index unset.
  JointModelTpl() : JointModelVariant() {}
  JointModelTpl(const JointModelVariant& v) : JointModelVariant(v) {}
  // Copies, moves and destruction visit every kind: defined out of line, so that the double instance is compiled
  // once in the library rather than in every unit that copies a joint.
  JointModelTpl(const JointModelTpl& other);
  JointModelTpl(JointModelTpl&& other);
  JointModelTpl& operator=(const JointModelTpl& other);
  JointModelTpl& operator=(JointModelTpl&& other);
  ~JointModelTpl();
  /// A copy of a joint of one kind (its indexes and parameters).
  template <typename JM>
  JointModelTpl(const JointModelBase<JM>& jmodel) : JointModelVariant(jmodel.derived()) {}

  const JointModelVariant& toVariant() const { return *this; }
  JointModelVariant& toVariant() { return *this; }

  JointIndex id() const;
  int idx_q() const;
  int idx_v() const;
  int idx_vExtended() const;
  int nq() const;
  int nv() const;
  int nvExtended() const;
  void setIndexes(JointIndex id, int q, int v) { setIndexes(id, q, v, v); }
  void setIndexes(JointIndex id, int q, int v, int vExtended);

  JointDataDerived createData() const;
  /// Kinematics at q (placement, and subspace where it depends on q); q is the model's whole vector.
  template <typename CV>
  void calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& q) const;
  /// Kinematics at (q, v): adds the joint velocity and bias.
  template <typename CV, typename TV>
  void calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& q, const Eigen::MatrixBase<TV>& v) const;

  static std::string classname() { return "JointModel"; }
  std::string shortname() const;
  std::vector<bool> hasConfigurationLimit() const;
  std::vector<bool> hasConfigurationLimitInTangent() const;

  bool hasSameIndexes(const JointModelTpl& other) const {
    return id() == other.id() && idx_q() == other.idx_q() && idx_v() == other.idx_v() &&
           idx_vExtended() == other.idx_vExtended();
  }
  /// Same kind, same indexes and same parameters.
  bool operator==(const JointModelTpl& other) const;
  bool operator!=(const JointModelTpl& other) const { return !(*this == other); }
};

/// A joint data of any kind, held in the variant of its collection.
template <typename _Scalar, int _Options, template <typename, int> class JointCollectionTpl>
struct JointDataTpl : JointCollectionTpl<_Scalar, _Options>::JointDataVariant {
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef JointCollectionTpl<Scalar, Options> JointCollection;
  typedef typename JointCollection::JointDataVariant JointDataVariant;

  /// The data of a revolute joint about x, with its initial values.
  JointDataTpl() : JointDataVariant() {}
  JointDataTpl(const JointDataVariant& v) : JointDataVariant(v) {}
  JointDataTpl(JointDataVariant&& v) : JointDataVariant(std::move(v)) {}
  // Out of line for the same reason as the joint model's.
  JointDataTpl(const JointDataTpl& other);
  JointDataTpl(JointDataTpl&& other);
  JointDataTpl& operator=(const JointDataTpl& other);
  JointDataTpl& operator=(JointDataTpl&& other);
  ~JointDataTpl();
  template <typename JD, typename = typename std::enable_if<!std::is_base_of<JointDataVariant, JD>::value>::type>
  JointDataTpl(const JD& jdata) : JointDataVariant(jdata) {}

  const JointDataVariant& toVariant() const { return *this; }
  JointDataVariant& toVariant() { return *this; }

  std::string shortname() const;
  /// Same kind and equal members.
  bool operator==(const JointDataTpl& other) const;
  bool operator!=(const JointDataTpl& other) const { return !(*this == other); }
};

template <typename S, int O, template <typename, int> class JC>
using JointModelVectorTpl = std::vector<JointModelTpl<S, O, JC>, Eigen::aligned_allocator<JointModelTpl<S, O, JC>>>;
template <typename S, int O, template <typename, int> class JC>
using JointDataVectorTpl = std::vector<JointDataTpl<S, O, JC>, Eigen::aligned_allocator<JointDataTpl<S, O, JC>>>;

template <typename S, int O, template <typename, int> class JC>
JointModelTpl<S, O, JC>::JointModelTpl(const JointModelTpl&) = default;
template <typename S, int O, template <typename, int> class JC>
JointModelTpl<S, O, JC>::JointModelTpl(JointModelTpl&&) = default;
template <typename S, int O, template <typename, int> class JC>
JointModelTpl<S, O, JC>& JointModelTpl<S, O, JC>::operator=(const JointModelTpl&) = default;
template <typename S, int O, template <typename, int> class JC>
JointModelTpl<S, O, JC>& JointModelTpl<S, O, JC>::operator=(JointModelTpl&&) = default;
template <typename S, int O, template <typename, int> class JC>
JointModelTpl<S, O, JC>::~JointModelTpl() = default;

template <typename S, int O, template <typename, int> class JC>
JointDataTpl<S, O, JC>::JointDataTpl(const JointDataTpl&) = default;
template <typename S, int O, template <typename, int> class JC>
JointDataTpl<S, O, JC>::JointDataTpl(JointDataTpl&&) = default;
template <typename S, int O, template <typename, int> class JC>
JointDataTpl<S, O, JC>& JointDataTpl<S, O, JC>::operator=(const JointDataTpl&) = default;
template <typename S, int O, template <typename, int> class JC>
JointDataTpl<S, O, JC>& JointDataTpl<S, O, JC>::operator=(JointDataTpl&&) = default;
template <typename S, int O, template <typename, int> class JC>
JointDataTpl<S, O, JC>::~JointDataTpl() = default;

}  // namespace velkor

#include "velkor/multibody/joint/joint-composite.hpp"
#include "velkor/multibody/joint/joint-mimic.hpp"
#include "velkor/multibody/joint/joint-basic-visitors.hpp"

