#pragma once
// The one-row blocks of the joint-space inertia, M(row, c) for c in [begin, end), each taken from the columns
// of a force set F (6 rows, column-major): a row of F, or the product of a 6-vector with each column. Written
// as it comes, such a row steps through the column-major M n entries at a time, a cache line per entry, and
// when n is a power of two all those lines fall into a few cache sets and evict one another. So the rows are
// held until the eight rows of an aligned block are known (the backward passes produce them from the last row
// to the first), then written column by column: the eight entries of a column share one line. M is only
// 16-byte aligned, so the eight may be those of a line of M, counted from M's address (byLines), rather than
// eight rows from row 0, whose entries of a column straddle two lines, each line then written by two tiles.

#include <algorithm>
#include <cstdint>

#include <Eigen/Core>

#include "velkor/spatial/fwd.hpp"

namespace velkor {
namespace internal {

template <typename S>
class InertiaRowTiles {
 public:
  /// M: the n x n column-major matrix written; it must outlive the tiles. byLines: a tile's rows are those of a
  /// line of M; otherwise eight rows from a multiple of eight.
  InertiaRowTiles(S* M, int n, bool byLines)
      : M_(M), n_(n), lineOffset_(byLines ? int(reinterpret_cast<std::uintptr_t>(M) % kLine / sizeof(S)) : 0) {}
  InertiaRowTiles(const InertiaRowTiles&) = delete;
  InertiaRowTiles& operator=(const InertiaRowTiles&) = delete;
  ~InertiaRowTiles() = default;

  /// M(row, c) = F(sel, c) for c in [begin, end); F is read when the row's block is written, so its columns
  /// must not change before flush(). A short row is copied in the caller's own code: a call would cost as much
  /// as its few entries (the root's row of a small chain, a tree's small subtrees).
  VELKOR_ALWAYS_INLINE void selectRow(int row, const S* F, int sel, int begin, int end) {
    if (end - begin <= kShortRow)
      writeRowNow(row, F, sel, nullptr, begin, end);
    else
      hold(row, F, sel, nullptr, begin, end);
  }
  /// M(row, c) = w . F(:, c); w is copied. Kept out of line: its dot products are then compiled once, and round
  /// alike from every copy of the passes.
  __attribute__((noinline)) void dotRow(int row, const S* F, const S* w, int begin, int end) {
    if (end - begin <= kShortRow)
      writeRowNow(row, F, -1, w, begin, end);
    else
      hold(row, F, -1, w, begin, end);
  }

  /// The same rows written at once, whatever their length: for force columns that change before flush().
  VELKOR_ALWAYS_INLINE void selectRowNow(int row, const S* F, int sel, int begin, int end) {
    writeRowNow(row, F, sel, nullptr, begin, end);
  }
  void dotRowNow(int row, const S* F, const S* w, int begin, int end) { writeRowNow(row, F, -1, w, begin, end); }

  /// Writes the rows held. Past the staircase of their first columns, the columns are taken in runs that
  /// every remaining row covers, each run in one loop without tests (a chain's rows share one run, a tree's
  /// nested rows end one after the other).
  void flush() {
    if (count_ == 0) return;
    int lo = begin_[0], allBegin = begin_[0];
    for (int j = 1; j < count_; ++j) {
      lo = std::min(lo, begin_[j]);
      allBegin = std::max(allBegin, begin_[j]);
    }
    writeColumns(lo, allBegin);
    int held[kRows], m = 0;
    for (int j = 0; j < count_; ++j)
      if (end_[j] > allBegin) held[m++] = j;
    for (int c = allBegin; m > 0;) {
      int e = end_[held[0]];
      for (int k = 1; k < m; ++k) e = std::min(e, end_[held[k]]);
      writeRun(held, m, c, e);
      c = e;
      int kept = 0;
      for (int k = 0; k < m; ++k)
        if (end_[held[k]] > e) held[kept++] = held[k];
      m = kept;
    }
    count_ = 0;
  }

 private:
  enum { kRows = 8, kShortRow = 16, kLine = 64 };

  /// The columns [c0, c1) of the held rows held[0 ... m - 1], all of which cover them.
  void writeRun(const int* held, int m, int c0, int c1) {
    bool selecting = true, oneSet = true, consecutive = m == kRows;
    for (int k = 0; k < m; ++k) {
      const int j = held[k];
      selecting = selecting && sel_[j] >= 0;
      oneSet = oneSet && sel_[j] < 0 && F_[j] == F_[held[0]];
      consecutive = consecutive && row_[j] == row_[held[0]] - k;
    }
    if (selecting) {
      const S* src[kRows];
      int row[kRows];
      for (int k = 0; k < m; ++k) {
        src[k] = F_[held[k]] + sel_[held[k]];
        row[k] = row_[held[k]];
      }
      for (int c = c0; c < c1; ++c) {
        S* column = M_ + std::ptrdiff_t(c) * n_;
        const std::ptrdiff_t at = 6 * std::ptrdiff_t(c);
        for (int k = 0; k < m; ++k) column[row[k]] = src[k][at];
      }
    } else if (oneSet && consecutive) {
      // Eight consecutive rows against one force set (the world convention's): a column of the block is
      // the 8 x 6 matrix of their vectors times the force.
      Eigen::Matrix<S, kRows, 6> W;
      for (int k = 0; k < kRows; ++k) W.row(kRows - 1 - k) = Eigen::Map<const Eigen::Matrix<S, 1, 6>>(w_[held[k]]);
      const S* F = F_[held[0]];
      const int top = row_[held[kRows - 1]];
      for (int c = c0; c < c1; ++c)
        Eigen::Map<Eigen::Matrix<S, kRows, 1>>(M_ + std::ptrdiff_t(c) * n_ + top).noalias() =
            W * Eigen::Map<const Eigen::Matrix<S, 6, 1>>(F + 6 * std::ptrdiff_t(c));
    } else if (oneSet) {
      const S* F = F_[held[0]];
      for (int c = c0; c < c1; ++c) {
        S* column = M_ + std::ptrdiff_t(c) * n_;
        const S* f = F + 6 * std::ptrdiff_t(c);
        for (int k = 0; k < m; ++k) column[row_[held[k]]] = dot(w_[held[k]], f);
      }
    } else {
      for (int c = c0; c < c1; ++c) {
        S* column = M_ + std::ptrdiff_t(c) * n_;
        for (int k = 0; k < m; ++k) {
          const int j = held[k];
          column[row_[j]] = value(F_[j], sel_[j], w_[j], c);
        }
      }
    }
  }

  /// The entries of the held rows in the columns [lo, hi), each tested against its row's columns.
  void writeColumns(int lo, int hi) {
    for (int c = lo; c < hi; ++c) {
      S* column = M_ + std::ptrdiff_t(c) * n_;
      for (int j = 0; j < count_; ++j)
        if (unsigned(c - begin_[j]) < unsigned(end_[j] - begin_[j])) column[row_[j]] = value(F_[j], sel_[j], w_[j], c);
    }
  }

  static S dot(const S* w, const S* f) {
    return w[0] * f[0] + w[1] * f[1] + w[2] * f[2] + w[3] * f[3] + w[4] * f[4] + w[5] * f[5];
  }
  static S value(const S* F, int sel, const S* w, int c) {
    const S* f = F + 6 * std::ptrdiff_t(c);
    return sel >= 0 ? f[sel] : dot(w, f);
  }

  /// A few entries: no cache line to share, written at once.
  VELKOR_ALWAYS_INLINE void writeRowNow(int row, const S* F, int sel, const S* w, int begin, int end) {
    for (int c = begin; c < end; ++c) M_[std::ptrdiff_t(c) * n_ + row] = value(F, sel, w, c);
  }

  /// A longer row joins its tile (the tile held before is written when the row is of another one).
  __attribute__((noinline)) void hold(int row, const S* F, int sel, const S* w, int begin, int end) {
    const int tile = (row + lineOffset_) / kRows;
    if (count_ > 0 && (tile != tile_ || count_ == kRows)) flush();
    tile_ = tile;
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
  int lineOffset_;  // the place of M's first entry in its cache line, in entries
  int count_ = 0, tile_ = 0;
  int row_[kRows], begin_[kRows], end_[kRows], sel_[kRows];
  const S* F_[kRows];
  S w_[kRows][6];
};

}  // namespace internal
}  // namespace velkor
