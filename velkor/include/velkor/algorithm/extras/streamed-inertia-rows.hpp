#pragma once
// The rows of the joint-space inertia that the streamed passes of crba read off the force columns as they carry
// them (one row per carried one-dof joint, M(row, c) for c in [begin, end)), held in a row-major buffer until the
// rows of a line of M are known, then written to M column by column. Written as they come, those rows step
// through the column-major M n entries apart (for n a power of two, into a few cache sets), and each line of M is
// read for the first of its eight stores and written back later, from and to memory when M exceeds the caches.
// Held, a line whose eight entries all come from the rows goes out whole by stores past the caches, unread (n a
// multiple of eight, so that every column's lines start at the same rows: the only case taken); the other lines
// (those of the diagonal, of the first and last rows, of a row that another path writes) get plain stores of the
// entries the rows hold, and nothing else of M is touched. crba holds them only for rows of M well beyond a
// core's caches (holdCrbaRows): below that the plain stores find M's lines in the caches, and every line sent to
// memory costs more than the reads it saves.

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "velkor/algorithm/extras/joint-pass.hpp"
#include "velkor/algorithm/extras/wide-kernels.hpp"

#if VELKOR_WIDE_PASSES
namespace velkor {
namespace internal {

/// The held rows of an n x n column-major M, for the copy Wide of the passes.
template <int Wide>
class StreamedInertiaRows {
 public:
  /// Whether the rows of an n x n M at M are held (n a multiple of eight, M at a double's alignment).
  static bool taken(const double* M, int n) {
    return n % kRows == 0 && reinterpret_cast<std::uintptr_t>(M) % sizeof(double) == 0;
  }
  /// M: the matrix written (taken(M, n)); buffer: 8 n doubles of scratch. Both must outlive the rows.
  StreamedInertiaRows(double* M, int n, double* buffer)
      : M_(M), buffer_(buffer), n_(n), lineOffset_(int(reinterpret_cast<std::uintptr_t>(M) % kLine / sizeof(double))) {
    assert(taken(M, n));
  }
  StreamedInertiaRows(const StreamedInertiaRows&) = delete;
  StreamedInertiaRows& operator=(const StreamedInertiaRows&) = delete;
  ~StreamedInertiaRows() = default;

  /// Where the caller writes M(row, c) for c in [begin, end): at the address returned, plus c - begin. The rows
  /// come from the last to the first, as the backward pass reaches them; those held before are written first
  /// when the row is of another line.
  VELKOR_ALWAYS_INLINE double* hold(int row, int begin, int end) {
    const int tile = (row + lineOffset_) / kRows, slot = (row + lineOffset_) % kRows;
    if (held_ != 0 && tile != tile_) flush();
    tile_ = tile;
    held_ |= 1u << slot;
    begin_[slot] = begin;
    end_[slot] = end;
    return buffer_ + std::ptrdiff_t(slot) * n_ + begin;
  }

  /// Writes the rows held. The stores past the caches are ordered before later stores only by a fence
  /// (wide::streamFence), which the caller makes once the passes are done.
  __attribute__((noinline)) void flush() {
    if (held_ == 0) return;
    int slots[kRows], m = 0, lo = n_, hi = 0, allBegin = 0, allEnd = n_;
    for (int s = 0; s < kRows; ++s)
      if (held_ >> s & 1u) {
        slots[m++] = s;
        lo = std::min(lo, begin_[s]);
        hi = std::max(hi, end_[s]);
        allBegin = std::max(allBegin, begin_[s]);
        allEnd = std::min(allEnd, end_[s]);
      }
    // Row slot s is row top + s (top is negative for a first line that M starts inside).
    const int top = tile_ * kRows - lineOffset_;
    if (allEnd <= allBegin) {
      writeCovered(slots, m, top, lo, hi);
    } else {
      // Past the staircase of the rows' first columns, the columns that every row held covers.
      writeCovered(slots, m, top, lo, allBegin);
      if (m == kRows)
        wideCall<Wide, &wide::streamRowLines>(buffer_, long(n_), M_ + top, long(n_), long(allBegin), long(allEnd));
      else
        writeAll(slots, m, top, allBegin, allEnd);
      writeCovered(slots, m, top, allEnd, hi);
    }
    held_ = 0;
  }

 private:
  enum { kRows = 8, kLine = 64 };

  /// Columns [c0, c1) of the rows held in slots[0 ... m - 1], all of which cover them.
  void writeAll(const int* slots, int m, int top, int c0, int c1) {
    for (int c = c0; c < c1; ++c) {
      const std::ptrdiff_t column = std::ptrdiff_t(c) * n_ + top;
      for (int k = 0; k < m; ++k) M_[column + slots[k]] = buffer_[std::ptrdiff_t(slots[k]) * n_ + c];
    }
  }
  /// The same, each entry tested against its row's columns.
  void writeCovered(const int* slots, int m, int top, int c0, int c1) {
    for (int c = c0; c < c1; ++c) {
      const std::ptrdiff_t column = std::ptrdiff_t(c) * n_ + top;
      for (int k = 0; k < m; ++k) {
        const int s = slots[k];
        if (c >= begin_[s] && c < end_[s]) M_[column + s] = buffer_[std::ptrdiff_t(s) * n_ + c];
      }
    }
  }

  double* M_;
  double* buffer_;  // the row of slot s at buffer_ + s n, its entry of column c at + c
  int n_;
  int lineOffset_;  // the place of M's first entry in its cache line, in entries
  unsigned held_ = 0;  // the slots held, a bit each
  int tile_ = 0;       // the line's number, counted in rows from M's first line
  int begin_[kRows], end_[kRows];
};

}  // namespace internal
}  // namespace velkor
#endif
