#include "velkor/multibody/check-data.hpp"

#include <limits>
#include <type_traits>

namespace velkor {

namespace {

template <typename Vector>
bool sized(const Vector& vector, long long n) {
  return static_cast<long long>(vector.size()) == n;
}

/// The same test where the bounds do not fit the entry type (never for the tables of a real model).
template <typename Table>
bool inRangeWide(const Table& table, long long lower, long long upper) {
  for (const auto entry : table)
    if (static_cast<long double>(entry) < lower || static_cast<long double>(entry) >= upper) return false;
  return true;
}

/// Every entry of `table` lies in [lower, upper). One unsigned comparison per entry (an entry below `lower`
/// wraps to a large value) and no branch, so that the compiler vectorizes the loop: the check runs before
/// every algorithm call from Python.
template <typename Table>
bool inRange(const Table& table, long long lower, long long upper) {
  typedef typename Table::value_type Entry;
  typedef typename std::make_unsigned<Entry>::type Unsigned;
  if (table.empty()) return true;
  if (upper <= lower) return false;
  if (std::is_unsigned<Entry>::value && lower < 0) lower = 0;
  if (std::is_signed<Entry>::value &&
      (lower < static_cast<long long>(std::numeric_limits<Entry>::min()) ||
       upper - 1 > static_cast<long long>(std::numeric_limits<Entry>::max())))
    return inRangeWide(table, lower, upper);
  const Unsigned first = static_cast<Unsigned>(static_cast<Entry>(lower));
  const Unsigned width = static_cast<Unsigned>(static_cast<unsigned long long>(upper - lower));
  Unsigned outside = 0;
  for (const Entry entry : table) outside |= static_cast<Unsigned>(static_cast<Unsigned>(entry) - first) >= width;
  return outside == 0;
}

}  // namespace

bool dataFitsModel(const Model& model, const Data& data) {
  const long long n = model.njoints, nv = model.nv, nvE = model.nvExtended, nf = model.nframes;
  if (!sized(data.joints, n) || !sized(data.a, n) || !sized(data.oa, n) || !sized(data.oa_drift, n) ||
      !sized(data.oa_augmented, n) || !sized(data.a_gf, n) || !sized(data.oa_gf, n) || !sized(data.v, n) ||
      !sized(data.ov, n) || !sized(data.f, n) || !sized(data.of, n) || !sized(data.of_augmented, n) ||
      !sized(data.h, n) || !sized(data.oh, n) || !sized(data.oMi, n) || !sized(data.liMi, n) ||
      !sized(data.Ycrb, n) || !sized(data.dYcrb, n) || !sized(data.vxI, n) || !sized(data.Ivx, n) ||
      !sized(data.B, n) || !sized(data.oinertias, n) || !sized(data.oYcrb, n) || !sized(data.doYcrb, n) ||
      !sized(data.Yaba, n) || !sized(data.oYaba, n) || !sized(data.oYaba_contact, n) || !sized(data.oL, n) ||
      !sized(data.oK, n) || !sized(data.Fcrb, n) || !sized(data.iMf, n) || !sized(data.com, n) ||
      !sized(data.vcom, n) || !sized(data.acom, n) || !sized(data.mass, n) || !sized(data.oMf, nf))
    return false;
  for (long long i = 0; i < n; ++i)
    if (data.joints[i].toVariant().which() != model.joints[i].toVariant().which())
      return false;
  for (const auto& F : data.Fcrb)
    if (F.cols() != nv) return false;
  if (!sized(data.tau, nv) || !sized(data.nle, nv) || !sized(data.g, nv) || !sized(data.ddq, nv) ||
      !sized(data.u, nv) || !sized(data.D, nv) || !sized(data.Dinv, nv) || data.workVector.size() < nv ||
      !sized(data.torque_residual, nv) || !sized(data.dq_after, nv))
    return false;
  const auto square = [nv](const auto& m) { return m.rows() == nv && m.cols() == nv; };
  if (!square(data.M) || !square(data.Minv) || !square(data.C) || !square(data.U) || !square(data.dtau_dq) ||
      !square(data.dtau_dv) || !square(data.ddq_dq) || !square(data.ddq_dv) || !square(data.ddq_dtau))
    return false;
  if (data.Ag.cols() != nv || data.dAg.cols() != nv || data.Jcom.cols() != nv || data.dHdq.cols() != nv ||
      data.dFdq.cols() != nv || data.dFdv.cols() != nv || data.dFda.cols() != nv || data.SDinv.cols() != nv ||
      data.UDinv.cols() != nv || data.IS.cols() != nv)
    return false;
  if (data.J.cols() != nvE || data.dJ.cols() != nvE || data.ddJ.cols() != nvE || data.psid.cols() != nvE ||
      data.psidd.cols() != nvE || data.dVdq.cols() != nvE || data.dAdq.cols() != nvE || data.dAdv.cols() != nvE)
    return false;
  // Index tables: sizes, then entries that stay inside the arrays they index (supports_fromRow, which the
  // algorithms here do not read, is only sized).
  if (!sized(data.lastChild, n) || !sized(data.nvSubtree, n) || !sized(data.parents_fromRow, nvE) ||
      !sized(data.mimic_parents_fromRow, nvE) || !sized(data.non_mimic_parents_fromRow, nvE) ||
      !sized(data.idx_vExtended_to_idx_v_fromRow, nvE) || !sized(data.nvSubtree_fromRow, nvE) ||
      !sized(data.start_idx_v_fromRow, nvE) || !sized(data.end_idx_v_fromRow, nvE) ||
      !sized(data.supports_fromRow, nvE) || data.mimic_subtree_joint.size() < model.mimicking_joints.size())
    return false;
  if (!inRange(data.lastChild, 0, n) || !inRange(data.nvSubtree, 0, nv + 1) ||
      !inRange(data.parents_fromRow, -1, nvE) || !inRange(data.mimic_parents_fromRow, -1, nvE) ||
      !inRange(data.non_mimic_parents_fromRow, -1, nvE) || !inRange(data.idx_vExtended_to_idx_v_fromRow, 0, nv) ||
      !inRange(data.nvSubtree_fromRow, 0, nvE + 1) || !inRange(data.start_idx_v_fromRow, 0, nv) ||
      !inRange(data.end_idx_v_fromRow, 0, nv) || !inRange(data.mimic_subtree_joint, 0, n))
    return false;
  return true;
}

}  // namespace velkor
