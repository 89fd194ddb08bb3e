/*
 * Matches the joints of two models once, by name, then uses the result to convert vectors.
 * createConverter hands each matched pair to ConverterBuilder, which takes composites apart and
 * appends one entry per elementary joint to three parallel lists: where its configuration lies,
 * where its tangent lies, and its kind with its direction. The two convert methods walk these
 * lists by a common index, copying a joint walked the same way in both models and applying the
 * reversal formula of its kind otherwise. The tangent conversion also needs the source
 * configuration, because a reversed velocity can depend on where the joint stands.
 */
#pragma once
// Creation of the configuration converter and the reversal formulas of each joint kind.

#include <cmath>
#include <stdexcept>
#include <string>

#include <Eigen/Geometry>

#include "velkor/parsers/graph/graph-error.hpp"

// The message is evaluated only when the condition fails, so the string concatenations below cost
// nothing for joints that match.
#define VELKOR_CONVERTER_CHECK(cond, message) \
  if (!(cond)) VELKOR_GRAPH_THROW("velkor/parsers/graph/model-configuration-converter", message)

namespace velkor {
namespace graph {

namespace internal {

// Fills the lists of the converter it refers to, which must outlive it. The three lists grow
// together, so entry i of each describes the same joint.
template <typename Converter>
struct ConverterBuilder {
  typedef typename Converter::Model Model;
  typedef typename Converter::JointModel JointModel;
  typedef typename Model::JointModelComposite Composite;
  Converter& out;

  void addPair(const JointModel& s, const JointModel& t, bool same, const std::string& name) {
    const Composite* cs = boost::get<Composite>(&s.toVariant());
    if (cs) {
      const Composite* ct = boost::get<Composite>(&t.toVariant());
      VELKOR_CONVERTER_CHECK(ct != nullptr, "createConverter - joint \"" + name +
                                                "\" is a composite joint in the source model only");
      const std::size_t n = cs->joints.size();
      VELKOR_CONVERTER_CHECK(ct->joints.size() == n, "createConverter - composite joint \"" + name + "\" has " +
                                                         std::to_string(n) + " joints in the source model and " +
                                                         std::to_string(ct->joints.size()) + " in the target model");
      // Walked backwards, a chain meets its last joint first: with three joints, source joint 0
      // pairs with target joint 2. A nested composite is reversed in the same way by the
      // recursion.
      for (std::size_t i = 0; i < n; ++i) addPair(cs->joints[i], ct->joints[same ? i : n - 1 - i], same, name);
      return;
    }
    // Equal kinds also justify recording only the source's sizes below for both vectors. A source
    // joint paired with a composite target is refused here too.
    VELKOR_CONVERTER_CHECK(s.toVariant().which() == t.toVariant().which(),
                           "createConverter - joint \"" + name + "\" is a " + s.shortname() +
                               " in the source model and a " + t.shortname() + " in the target model");
    // These indices are applied to the whole model vector, so the joints inside a composite must
    // carry indices counted from the start of the model, not of the composite.
    out.configuration_mapping.push_back(JointIndexMapping{s.idx_q(), t.idx_q(), s.nq()});
    out.tangent_mapping.push_back(JointIndexMapping{s.idx_v(), t.idx_v(), s.nv()});
    typedef typename Converter::JointConversion JointConversion;
    out.joint_conversions.push_back(JointConversion{s, same ? 1. : -1., same});
  }
};

/// Whether the joint is a mimic joint (entries of size 0).
template <typename JointModel>
int kindOf(const JointModel& j) { return j.toVariant().which(); }

// Takes the scalar part last, as the configurations store it. The result is a rotation only for a
// unit quaternion; nothing here normalises it.
template <typename S>
Eigen::Matrix<S, 3, 3> quaternionMatrix(S x, S y, S z, S w) {
  Eigen::Matrix<S, 3, 3> R;
  R << 1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y),
       2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x),
       2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y);
  return R;
}

template <typename S>
Eigen::Matrix<S, 3, 3> zyxMatrix(S a, S b, S c) {
  return (Eigen::AngleAxis<S>(a, Eigen::Matrix<S, 3, 1>::UnitZ()) * Eigen::AngleAxis<S>(b, Eigen::Matrix<S, 3, 1>::UnitY()) *
          Eigen::AngleAxis<S>(c, Eigen::Matrix<S, 3, 1>::UnitX()))
      .toRotationMatrix();
}

/// The Z-Y-X angles of R^T with the first angle in [0, pi].
template <typename S>
Eigen::Matrix<S, 3, 1> reversedZYX(S a, S b, S c) {
  const Eigen::Matrix<S, 3, 3> R = zyxMatrix(a, b, c);
  S a2 = std::atan2(R(0, 1), R(0, 0));
  const S h = std::sqrt(R(2, 2) * R(2, 2) + R(1, 2) * R(1, 2));
  S b2;
  // Adding pi to the first angle turns its sine and cosine around, so the cosine of the middle
  // angle must become negative to keep the same rotation. Angles (0.5, 0, 0) thus reverse to about
  // (2.64, ±pi, ±pi), which is the rotation by -0.5 about Z, not to (-0.5, 0, 0).
  if (a2 < 0) {
    a2 += S(M_PI);
    b2 = std::atan2(-R(0, 2), -h);
  } else {
    b2 = std::atan2(-R(0, 2), h);
  }
  // Both arguments are free of the factor cos(b2), so the third angle stays defined when the
  // middle one is a right angle.
  const S c2 = std::atan2(std::sin(a2) * R(2, 0) - std::cos(a2) * R(2, 1), std::cos(a2) * R(1, 1) - std::sin(a2) * R(1, 0));
  return Eigen::Matrix<S, 3, 1>(a2, b2, c2);
}

// Maps the rates of the three angles to the angular velocity in the moved frame. Its determinant
// is -cos(b), so it can be inverted only away from a right middle angle.
template <typename S>
Eigen::Matrix<S, 3, 3> zyxMotionMatrix(S b, S c) {
  Eigen::Matrix<S, 3, 3> M;
  M << -std::sin(b), 0, 1, std::cos(b) * std::sin(c), std::cos(c), 0, std::cos(b) * std::cos(c), -std::sin(c), 0;
  return M;
}

}  // namespace internal

template <typename S, int O, template <typename, int> class JC>
ModelConfigurationConverterTpl<S, O, JC> createConverter(const ModelTpl<S, O, JC>& source,
                                                         const ModelTpl<S, O, JC>& target,
                                                         const ModelGraphBuildInfo& source_info,
                                                         const ModelGraphBuildInfo& target_info) {
  typedef ModelConfigurationConverterTpl<S, O, JC> Converter;
  Converter out;
  internal::ConverterBuilder<Converter> builder{out};
  // Joint 0 is the universe. Joint 1 is skipped as well unless the source root was fixed, because
  // it is then the root joint and not an edge of the graph.
  for (std::size_t j = source_info.root_flag ? 1 : 2; j < source.joints.size(); ++j) {
    const std::string& n = source.names[j];
    std::size_t k = 0;
    while (k < target.names.size() && target.names[k] != n) ++k;
    VELKOR_CONVERTER_CHECK(k < target.names.size(),
                           "createConverter - joint \"" + n + "\" of the source model is not in the target model");
    if (k >= 2147483647u) throw std::invalid_argument("Id superior to int range. Should never happen.");
    const auto a = source_info.joint_orientations.find(n), b = target_info.joint_orientations.find(n);
    // Checked before either iterator is read; a build record that lacks the joint gives
    // std::out_of_range, unlike the other mismatches.
    if (a == source_info.joint_orientations.end() || b == target_info.joint_orientations.end())
      throw std::out_of_range("createConverter - joint \"" + n + "\" is missing from the " +
                              (a == source_info.joint_orientations.end() ? "source" : "target") +
                              " build information");
    // Only agreement counts: a joint walked against its edge in both models keeps its direction.
    builder.addPair(source.joints[j], target.joints[k], a->second == b->second, n);
  }
  out.source_nq = source.nq;
  out.source_nv = source.nv;
  out.target_nq = target.nq;
  out.target_nv = target.nv;
  return out;
}

template <typename S, int O, template <typename, int> class JC>
void ModelConfigurationConverterTpl<S, O, JC>::convertConfigurationVector(const Eigen::Ref<const VectorXs>& q_source,
                                                                          Eigen::Ref<VectorXs> q_target) const {
  VELKOR_CONVERTER_CHECK(q_source.size() == source_nq, "convertConfiguration - wrong source configuration size");
  VELKOR_CONVERTER_CHECK(q_target.size() == target_nq, "convertConfiguration - wrong target configuration size");
  // Target entries that no source joint maps to, such as those of a root joint, keep what the
  // caller put there. The two vectors must not share storage, since one joint's target range may
  // be another's source range still to be read.
  for (std::size_t i = 0; i < configuration_mapping.size(); ++i) {
    const JointIndexMapping& m = configuration_mapping[i];
    const JointConversion& c = joint_conversions[i];
    const auto q = q_source.segment(m.source_index, m.size);
    auto qt = q_target.segment(m.target_index, m.size);
    const S sg = c.sign;
    // The case numbers are positions in the joint variant, so reordering that variant would select
    // the wrong formulas here and in convertTangentVector.
    switch (internal::kindOf(c.joint)) {
      case 3: {  // free flyer: the inverse placement (-R^T t, conjugate quaternion), as stored
        if (c.same_direction) { qt = q; break; }
        const Eigen::Matrix<S, 3, 1> t = q.template head<3>(), u(-q[3], -q[4], -q[5]);
        const S w = q[6];
        // Rotates t by the conjugate quaternion without forming a matrix: t + w cc + u x cc. For a
        // quarter turn about Z and t = (1, 0, 0) this gives (0, -1, 0), stored negated as (0, 1,
        // 0).
        const Eigen::Matrix<S, 3, 1> cc = S(2) * u.cross(t);
        qt.template head<3>() = -(t + w * cc + u.cross(cc));
        qt.template tail<4>() << -q[3], -q[4], -q[5], w;
        break;
      }
      case 4: {  // planar (x, y, cos, sin)
        if (c.same_direction) { qt = q; break; }
        // The inverse planar placement: (1, 2, 0, 1) becomes (-2, 1, 0, -1).
        qt << -(q[2] * q[0] + q[3] * q[1]), q[3] * q[0] - q[2] * q[1], q[2], -q[3];
        break;
      }
      case 6:  // spherical: conjugate quaternion
        qt << sg * q[0], sg * q[1], sg * q[2], q[3];
        break;
      case 7:
        // The explicit vector gives both branches of the conditional the same type.
        qt = c.same_direction ? Eigen::Matrix<S, 3, 1>(q) : internal::reversedZYX(q[0], q[1], q[2]);
        break;
      case 13: case 14: case 15: case 16:  // unbounded revolute (cos, sin)
        // Negating the angle keeps its cosine and flips its sine: (0.6, 0.8) becomes (0.6, -0.8).
        qt << q[0], sg * q[1];
        break;
      case 21:
        // The entries change places but keep their signs, unlike in the default case.
        if (c.same_direction) qt = q; else qt << q[1], q[0];
        break;
      case 22: case 23:
        break;
      default:
        // Covers every kind not listed above, so a kind whose reverse is not a plain negation
        // needs its own case.
        qt = sg * q;
    }
  }
}

template <typename S, int O, template <typename, int> class JC>
void ModelConfigurationConverterTpl<S, O, JC>::convertTangentVector(const Eigen::Ref<const VectorXs>& q_source,
                                                                    const Eigen::Ref<const VectorXs>& v_source,
                                                                    Eigen::Ref<VectorXs> v_target) const {
  VELKOR_CONVERTER_CHECK(q_source.size() == source_nq, "convertTangent - wrong source configuration size");
  VELKOR_CONVERTER_CHECK(v_source.size() == source_nv, "convertTangent - wrong source tangent size");
  VELKOR_CONVERTER_CHECK(v_target.size() == target_nv, "convertTangent - wrong target tangent size");
  typedef Eigen::Matrix<S, 3, 1> Vector3;
  typedef Eigen::Matrix<S, 3, 3> Matrix3;
  for (std::size_t i = 0; i < tangent_mapping.size(); ++i) {
    const JointIndexMapping& mq = configuration_mapping[i];
    const JointIndexMapping& m = tangent_mapping[i];
    const JointConversion& c = joint_conversions[i];
    const auto q = q_source.segment(mq.source_index, mq.size);
    const auto v = v_source.segment(m.source_index, m.size);
    auto vt = v_target.segment(m.target_index, m.size);
    const int kind = internal::kindOf(c.joint);
    if (kind == 22 || kind == 23) continue;
    // Past this point every joint is reversed, so the formulas below carry the minus sign
    // themselves.
    if (c.same_direction) {
      vt = v;
      continue;
    }
    switch (kind) {
      case 3: {  // -Ad(M) v for the joint placement M
        const Matrix3 R = internal::quaternionMatrix(q[3], q[4], q[5], q[6]);
        const Vector3 t = q.template head<3>(), w = R * v.template tail<3>();
        vt.template head<3>() = -(R * v.template head<3>() + t.cross(w));
        vt.template tail<3>() = -w;
        break;
      }
      case 4:
        vt << -(q[2] * v[0] - q[3] * v[1] + q[1] * v[2]), -(q[3] * v[0] + q[2] * v[1] - q[0] * v[2]), -v[2];
        break;
      case 6:
        // The source velocity is expressed in the moved frame; the rotation brings it into the
        // other side's frame, which is the moved one after reversal.
        vt = -internal::quaternionMatrix(q[0], q[1], q[2], q[3]) * v;
        break;
      case 7: {
        // The reversed angles are recomputed so that the rates belong to the same angles
        // convertConfigurationVector writes. If the check below throws, joints earlier in the list
        // have already been written to v_target.
        const Vector3 r = internal::reversedZYX(q[0], q[1], q[2]);
        // The rates of Z-Y-X angles are undefined where the middle angle is a right angle.
        VELKOR_CONVERTER_CHECK(std::abs(std::cos(r[1])) > S(1e-12),
                               "convertTangent - SphericalZYX joint at a singular configuration (cos(beta) = 0)");
        const Matrix3 R = internal::zyxMatrix(q[0], q[1], q[2]);
        // From right to left: source rates to angular velocity, change of frame, then back to
        // rates at the reversed angles, with the sign turned.
        vt = -internal::zyxMotionMatrix(r[1], r[2]).inverse() * R * internal::zyxMotionMatrix(q[1], q[2]) * v;
        break;
      }
      case 21:
        vt << v[1], v[0];
        break;
      default:
        vt = c.sign * v;
    }
  }
}

}  // namespace graph
}  // namespace velkor
