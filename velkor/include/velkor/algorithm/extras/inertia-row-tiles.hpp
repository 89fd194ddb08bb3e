#pragma once
// The one-row blocks of the joint-space inertia, M(row, c) for c in [begin, end), each taken from the columns
// of a force set F (6 rows, column-major): a row of F, or the product of a 6-vector with each column. Written
// as it comes, such a row steps through the column-major M n entries at a time, a cache line per entry, and
// when n is a power of two all those lines fall into a few cache sets and evict one another. So the rows are
// held until the eight rows of an aligned block are known (the backward passes produce them from the last row
// to the first), then written column by column: the eight entries of a column share one line.

#include <algorithm>

#include "velkor/macros.hpp"

namespace velkor {
namespace internal {

template <typename S>
class InertiaRowTiles {
 public:
  /// M: the n x n column-major matrix written; it must outlive the tiles.
  InertiaRowTiles(S* M, int n) : M_(M), n_(n) {}
  InertiaRowTiles(const InertiaRowTiles&) = delete;
  InertiaRowTiles& operator=(const InertiaRowTiles&) = delete;
  ~InertiaRowTiles() = default;

  /// M(row, c) = F(sel, c) for c in [begin, end); F is read when the row's block is written, so its columns
  /// must not change before flush().
  void selectRow(int row, const S* F, int sel, int begin, int end) { push(row, F, sel, nullptr, begin, end); }
  /// M(row, c) = w . F(:, c); w is copied.
  void dotRow(int row, const S* F, const S* w, int begin, int end) { push(row, F, -1, w, begin, end); }

  /// Writes the rows held: the columns that every held row covers in one loop without tests (the bulk of a
  /// chain's rows), the others entry by entry.
  void flush() {
    if (count_ == 0) return;
    int lo = begin_[0], hi = end_[0], allBegin = begin_[0], allEnd = end_[0];
    bool selecting = sel_[0] >= 0;
    for (int j = 1; j < count_; ++j) {
      lo = std::min(lo, begin_[j]);
      hi = std::max(hi, end_[j]);
      allBegin = std::max(allBegin, begin_[j]);
      allEnd = std::min(allEnd, end_[j]);
      selecting = selecting && sel_[j] >= 0;
    }
    if (!selecting || allBegin >= allEnd) {
      writeColumns(lo, hi);
    } else {
      writeColumns(lo, allBegin);
      const S* src[kRows];
      for (int j = 0; j < count_; ++j) src[j] = F_[j] + sel_[j];
      for (int c = allBegin; c < allEnd; ++c) {
        S* column = M_ + std::ptrdiff_t(c) * n_;
        const std::ptrdiff_t at = 6 * std::ptrdiff_t(c);
        for (int j = 0; j < count_; ++j) column[row_[j]] = src[j][at];
      }
      writeColumns(allEnd, hi);
    }
    count_ = 0;
  }

 private:
  enum { kRows = 8, kShortRow = 4 };

  /// The entries of the held rows in the columns [lo, hi), each tested against its row's columns.
  void writeColumns(int lo, int hi) {
    for (int c = lo; c < hi; ++c) {
      S* column = M_ + std::ptrdiff_t(c) * n_;
      for (int j = 0; j < count_; ++j)
        if (unsigned(c - begin_[j]) < unsigned(end_[j] - begin_[j])) column[row_[j]] = value(F_[j], sel_[j], w_[j], c);
    }
  }

  static S value(const S* F, int sel, const S* w, int c) {
    const S* f = F + 6 * std::ptrdiff_t(c);
    if (sel >= 0) return f[sel];
    return w[0] * f[0] + w[1] * f[1] + w[2] * f[2] + w[3] * f[3] + w[4] * f[4] + w[5] * f[5];
  }

  void push(int row, const S* F, int sel, const S* w, int begin, int end) {
    if (end - begin <= kShortRow) {
      // A few entries (the rows of a tree's small subtrees): no cache line to share, written at once.
      for (int c = begin; c < end; ++c) M_[std::ptrdiff_t(c) * n_ + row] = value(F, sel, w, c);
      return;
    }
    if (count_ > 0 && (row / kRows != row_[0] / kRows || count_ == kRows)) flush();
    row_[count_] = row;
    begin_[count_] = begin;
    end_[count_] = end;
    sel_[count_] = sel;
    F_[count_] = F;
    if (w) std::copy(w, w + 6, w_[count_]);
    ++count_;
  }

  S* M_;
  int n_;
  int count_ = 0;
  int row_[kRows], begin_[kRows], end_[kRows], sel_[kRows];
  const S* F_[kRows];
  S w_[kRows][6];
};

}  // namespace internal
}  // namespace velkor
