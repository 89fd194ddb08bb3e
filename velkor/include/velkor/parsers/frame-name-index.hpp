#pragma once
// Frames by name for the readers, which look up a parent or a body by name for every joint and geometry: a
// hash index keeps each look-up constant where a scan of every frame made a read quadratic in its size.

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "velkor/multibody/frame.hpp"
#include "velkor/multibody/fwd.hpp"

namespace velkor {

/// The positions of the frames of one frame table, by name. The table is only appended to while a reader
/// runs, so each query first indexes the frames added since the last one; a table that shrank is indexed anew.
class FrameNameIndex {
 public:
  template <typename FrameVector>
  const std::vector<FrameIndex>& named(const FrameVector& frames, const std::string& name) const {
    if (frames.size() < indexed_) by_name_.clear(), indexed_ = 0;
    for (; indexed_ < frames.size(); ++indexed_) by_name_[frames[indexed_].name].push_back(indexed_);
    static const std::vector<FrameIndex> none;
    const auto found = by_name_.find(name);
    return found == by_name_.end() ? none : found->second;
  }

  /// How many frames bear `name` with a type sharing a bit with `type`; `first` is the first of them.
  template <typename FrameVector>
  std::size_t count(const FrameVector& frames, const std::string& name, int type, FrameIndex& first) const {
    std::size_t matches = 0;
    for (const FrameIndex f : named(frames, name))
      if ((static_cast<int>(frames[f].type) & type) != 0 && matches++ == 0) first = f;
    return matches;
  }

 private:
  mutable std::unordered_map<std::string, std::vector<FrameIndex>> by_name_;
  mutable std::size_t indexed_ = 0;
};

}  // namespace velkor
