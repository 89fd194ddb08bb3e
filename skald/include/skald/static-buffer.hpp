#pragma once
// A byte buffer of fixed capacity that holds one binary archive at a time, always written and read from
// its first byte.

#include <cstddef>
#include <vector>

namespace skald {

/// `size` bytes from the start of `data` are what a save may write and a load may read. The storage is
/// zero-filled when it is allocated, never shrinks, and is replaced (not grown in place) by `reserve`.
struct StaticBuffer {
  explicit StaticBuffer(std::size_t size = 0) : size_(size), data_(size, 0) {}

  /// The number of bytes that a save may write and a load may read.
  std::size_t size() const { return size_; }

  /// Sets the size; when the storage is smaller than `new_size`, new zero-filled storage of exactly
  /// `new_size` bytes replaces it (the old bytes are not carried over). A failed allocation leaves the
  /// buffer as it was.
  void reserve(std::size_t new_size) {
    if (data_.size() < new_size) std::vector<char>(new_size, 0).swap(data_);
    size_ = new_size;
  }

  /// First byte of the storage (null when none was ever allocated).
  char* data() { return data_.empty() ? nullptr : data_.data(); }
  const char* data() const { return data_.empty() ? nullptr : data_.data(); }

  /// Bytes allocated; never smaller than size().
  std::size_t capacity() const { return data_.size(); }

 private:
  std::size_t size_;
  std::vector<char> data_;
};

}  // namespace skald
