#include "velkor/multibody/check-data.hpp"

#include "velkor/multibody/joint-data-constants.hpp"
#include "velkor/multibody/joint-data-shape.hpp"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace velkor {

namespace {

template <typename Vector>
bool sized(const Vector& vector, long long n) {
  return static_cast<long long>(vector.size()) == n;
}

/// Four index-table entries at a time (GCC and Clang vector extensions: SSE2 on x86-64).
typedef unsigned Lanes __attribute__((vector_size(16)));

/// The test of index-table entries against [lower, upper): an entry minus lower, as unsigned, is below the
/// width (an entry below lower wraps to a large value). The bounds come from the model's sizes, which are
/// ints, so that the width fits an unsigned int.
struct Range {
  Range(long long lower, long long upper)
      : first(static_cast<unsigned>(lower)), width(upper > lower ? static_cast<unsigned>(upper - lower) : 0u) {}
  unsigned outside(int entry) const { return static_cast<unsigned>(entry) - first >= width; }
  Lanes outside(const int* entries) const {
    Lanes lanes;
    std::memcpy(&lanes, entries, sizeof lanes);
    return reinterpret_cast<Lanes>(lanes - first >= width);
  }
  unsigned first, width;
};

/// Nonzero unless the entries of the index tables stay inside the arrays they index. The tables of one length
/// are read in one pass, four rows at a time, their tests accumulated without a branch: the check runs before
/// every algorithm call from Python. The tables' sizes are checked first.
unsigned tablesOutside(const Data& data, long long n, long long nv, long long nvE) {
  const Range parent(-1, nvE), column(0, nv), subtree(0, nvE + 1), joint(0, n), joint_subtree(0, nv + 1);
  const int *parents = data.parents_fromRow.data(), *mimic_parents = data.mimic_parents_fromRow.data(),
            *non_mimic_parents = data.non_mimic_parents_fromRow.data(),
            *to_column = data.idx_vExtended_to_idx_v_fromRow.data(), *subtree_rows = data.nvSubtree_fromRow.data(),
            *starts = data.start_idx_v_fromRow.data(), *ends = data.end_idx_v_fromRow.data(),
            *last_child = data.lastChild.data(), *subtree_sizes = data.nvSubtree.data();
  const auto row = [&](const auto r) {
    return parent.outside(parents + r) | parent.outside(mimic_parents + r) | parent.outside(non_mimic_parents + r) |
           column.outside(to_column + r) | subtree.outside(subtree_rows + r) | column.outside(starts + r) |
           column.outside(ends + r);
  };
  Lanes lanes = {0, 0, 0, 0};
  long long r = 0, i = 0;
  for (; r + 4 <= nvE; r += 4) lanes |= row(r);
  for (; i + 4 <= n; i += 4) lanes |= joint.outside(last_child + i) | joint_subtree.outside(subtree_sizes + i);
  unsigned outside = lanes[0] | lanes[1] | lanes[2] | lanes[3];
  for (; r < nvE; ++r)
    outside |= parent.outside(parents[r]) | parent.outside(mimic_parents[r]) | parent.outside(non_mimic_parents[r]) |
               column.outside(to_column[r]) | subtree.outside(subtree_rows[r]) | column.outside(starts[r]) |
               column.outside(ends[r]);
  for (; i < n; ++i) outside |= joint.outside(last_child[i]) | joint_subtree.outside(subtree_sizes[i]);
  for (const std::size_t entry : data.mimic_subtree_joint) outside |= entry >= static_cast<std::size_t>(n);
  return outside;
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
  // The kinds of the joints and the widths of Fcrb, accumulated without a branch per entry.
  int kinds = 0;
  for (long long i = 0; i < n; ++i) kinds |= data.joints[i].toVariant().which() ^ model.joints[i].toVariant().which();
  Eigen::Index widths = 0;
  for (const auto& F : data.Fcrb) widths |= F.cols() ^ nv;
  if (kinds != 0 || widths != 0) return false;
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
  if (tablesOutside(data, n, nv, nvE) != 0) return false;
  if (!data.unchecked_tables) return true;
  // A loaded workspace meets its first model: its tables are compared once.
  if (uncheckedTableDiffering(model, data) != nullptr) return false;
  data.unchecked_tables = false;
  return true;
}

const char* uncheckedTableDiffering(const Model& model, const Data& data) {
  if (!data.unchecked_tables) return nullptr;
  if (!jointDataDifference(model, data).empty()) return "joints";
  // The walk reads every table at the model's sizes.
  const std::size_t n = std::size_t(model.njoints), rows = std::size_t(model.nvExtended);
  if (data.lastChild.size() != n) return "lastChild";
  if (data.nvSubtree.size() != n) return "nvSubtree";
  if (data.mimic_subtree_joint.size() != model.mimicking_joints.size()) return "mimic_subtree_joint";
#define VELKOR_ROW_TABLE_SIZE(name) \
  if (data.name.size() != rows) return #name;
  VELKOR_ROW_TABLE_SIZE(start_idx_v_fromRow)
  VELKOR_ROW_TABLE_SIZE(end_idx_v_fromRow)
  VELKOR_ROW_TABLE_SIZE(idx_vExtended_to_idx_v_fromRow)
  VELKOR_ROW_TABLE_SIZE(nvSubtree_fromRow)
  VELKOR_ROW_TABLE_SIZE(parents_fromRow)
  VELKOR_ROW_TABLE_SIZE(mimic_parents_fromRow)
  VELKOR_ROW_TABLE_SIZE(non_mimic_parents_fromRow)
  VELKOR_ROW_TABLE_SIZE(supports_fromRow)
#undef VELKOR_ROW_TABLE_SIZE
  internal::CompareDerivedTables compare;
  internal::walkDerivedTables(model, data, compare);
  return compare.differing;
}

std::string jointDataDifference(const Model& model, const Data& data) {
  if (data.joints.size() != model.joints.size()) return "the number of joint data";
  for (std::size_t i = 0; i < data.joints.size(); ++i) {
    if (!internal::jointDataFitsModel(data.joints[i], model.joints[i]))
      return "the shape of the data of joint " + std::to_string(i);
    std::string part;
    if (!internal::sameJointDataConstants(data.joints[i], model.joints[i].createData(), part))
      return "the " + part + " of the data of joint " + std::to_string(i);
  }
  return std::string();
}

}  // namespace velkor
