#pragma once
// The tables of a workspace that follow from its model alone (lastChild, nvSubtree, the *_fromRow tables,
// mimic_subtree_joint), derived by one walk over the model. The walk hands every entry to a sink: the
// constructor's sink writes it, the check of a loaded workspace compares it with what the table holds. An entry
// derived from an earlier one (a row's support from its parent row's) reads that earlier entry from the table,
// which the walk has written or found equal by then; so the comparison allocates nothing.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace velkor {
namespace internal {

/// Writes each entry (the tables are sized already).
struct FillDerivedTables {
  template <typename T, typename V>
  bool entry(std::vector<T>& table, std::size_t i, V value, const char*) {
    table[i] = T(value);
    return true;
  }
  bool support(std::vector<int>& support, const int* above, std::size_t count, int row, const char*) {
    support.reserve(count + 1);
    support.assign(above, above + count);
    support.push_back(row);
    return true;
  }
};

/// Compares each entry; `differing` names the first table that differs, and the walk stops there.
struct CompareDerivedTables {
  const char* differing = nullptr;
  template <typename T, typename V>
  bool entry(const std::vector<T>& table, std::size_t i, V value, const char* name) {
    return table[i] == T(value) || differs(name);
  }
  bool support(const std::vector<int>& support, const int* above, std::size_t count, int row, const char* name) {
    return (support.size() == count + 1 && std::equal(above, above + count, support.begin()) &&
            support.back() == row) ||
           differs(name);
  }
  bool differs(const char* name) {
    differing = name;
    return false;
  }
};

/// Hands every derived entry of `model`'s workspace `data` (whose tables have the model's sizes) to `sink`, in
/// an order where an entry's inputs come before it. False as soon as the sink refuses an entry.
template <typename Model, typename Data, typename Sink>
bool walkDerivedTables(const Model& model, Data& data, Sink& sink) {
  const std::size_t n = std::size_t(model.njoints);
  // Subtrees: joint order is a depth-first order, so a subtree ends at its last listed joint.
  for (std::size_t i = 0; i < n; ++i) {
    const auto& subtree = model.subtrees[i];
    int nv = 0;
    for (const auto k : subtree) nv += model.nvs[k];
    if (!sink.entry(data.lastChild, i, subtree.back(), "lastChild") || !sink.entry(data.nvSubtree, i, nv, "nvSubtree"))
      return false;
  }

  // Rows of the extended Jacobian. A parent's rows precede its children's, so the entries of the previous row
  // on the support are settled when a joint's first row reads them.
  for (std::size_t j = 1; j < n; ++j) {
    const bool mimic = asMimic(model.joints[j]) != nullptr;
    const int first = model.idx_vExtendeds[j], width = model.nvExtendeds[j], idx_v = model.idx_vs[j];
    const auto parent = model.parents[j];
    for (int row = first; row < first + width; ++row) {
      int previous = row - 1;
      bool previousIsMimic = mimic;
      if (row == first) {
        previous = parent == 0 ? -1 : model.idx_vExtendeds[parent] + model.nvExtendeds[parent] - 1;
        previousIsMimic = asMimic(model.joints[parent]) != nullptr;
      }
      const std::size_t r = std::size_t(row);
      int mimicParent = -1, nonMimicParent = -1;
      const int* above = nullptr;
      std::size_t count = 0;
      if (previous >= 0) {
        mimicParent = previousIsMimic ? previous : data.mimic_parents_fromRow[std::size_t(previous)];
        nonMimicParent = previousIsMimic ? data.non_mimic_parents_fromRow[std::size_t(previous)] : previous;
        above = data.supports_fromRow[std::size_t(previous)].data();
        count = data.supports_fromRow[std::size_t(previous)].size();
      }
      if (!sink.entry(data.start_idx_v_fromRow, r, idx_v, "start_idx_v_fromRow") ||
          !sink.entry(data.end_idx_v_fromRow, r, idx_v + width - 1, "end_idx_v_fromRow") ||
          !sink.entry(data.idx_vExtended_to_idx_v_fromRow, r, idx_v + (row - first), "idx_vExtended_to_idx_v_fromRow") ||
          !sink.entry(data.nvSubtree_fromRow, r, data.nvSubtree[j] - (row - first), "nvSubtree_fromRow") ||
          !sink.entry(data.parents_fromRow, r, previous, "parents_fromRow") ||
          !sink.entry(data.mimic_parents_fromRow, r, mimicParent, "mimic_parents_fromRow") ||
          !sink.entry(data.non_mimic_parents_fromRow, r, nonMimicParent, "non_mimic_parents_fromRow") ||
          !sink.support(data.supports_fromRow[r], above, count, row, "supports_fromRow"))
        return false;
    }
  }

  // The first joint with velocity coordinates below each mimic joint (0 when there is none).
  for (std::size_t m = 0; m < model.mimicking_joints.size(); ++m) {
    const auto& subtree = model.subtrees[model.mimicking_joints[m]];
    std::size_t below = 0;
    for (std::size_t k = 1; k < subtree.size() && below == 0; ++k)
      if (model.nvs[subtree[k]] != 0) below = subtree[k];
    if (!sink.entry(data.mimic_subtree_joint, m, below, "mimic_subtree_joint")) return false;
  }
  return true;
}

}  // namespace internal
}  // namespace velkor
