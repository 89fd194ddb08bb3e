#pragma once
// One object as one binary archive in an in-memory buffer. The growable boost::asio::streambuf appends
// archives at its end and consumes them from its front; a StaticBuffer holds one archive from its first
// byte. Either way a failed save or load leaves the buffer and the object as they were.

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/iostreams/device/array.hpp>
#include <boost/iostreams/stream_buffer.hpp>
#include <fstream>
#include <string>
#include <ios>
#include <streambuf>
#include <utility>

#include "skald/archive-header.hpp"
#include "skald/files.hpp"
#include "skald/input-archives.hpp"
#include "skald/load-budget.hpp"
#include "skald/older-layouts.hpp"
#include "skald/static-buffer.hpp"
#include "skald/validate-loaded.hpp"

namespace skald {

namespace internal {

/// Read and write positions of a std::streambuf, reached through the protected interface so that a
/// failed save or load can be undone without copying the buffer's content.
struct StreambufPositions : std::streambuf {
  static char* readBegin(std::streambuf& sb) {
    char* (std::streambuf::*f)() const = &StreambufPositions::eback;
    return (sb.*f)();
  }
  static char* readPosition(std::streambuf& sb) {
    char* (std::streambuf::*f)() const = &StreambufPositions::gptr;
    return (sb.*f)();
  }
  static char* readEnd(std::streambuf& sb) {
    char* (std::streambuf::*f)() const = &StreambufPositions::egptr;
    return (sb.*f)();
  }
  static void setRead(std::streambuf& sb, char* begin, char* position, char* end) {
    void (std::streambuf::*f)(char*, char*, char*) = &StreambufPositions::setg;
    (sb.*f)(begin, position, end);
  }
  /// Moves the write position back by `n` bytes (never before the read position).
  static void unwrite(std::streambuf& sb, std::size_t n) {
    char* (std::streambuf::*pptr)() const = &StreambufPositions::pptr;
    void (std::streambuf::*pbump)(int) = &StreambufPositions::pbump;
    while (n > 0) {
      const int step = n > 0x40000000u ? 0x40000000 : static_cast<int>(n);
      (sb.*pbump)(-step);
      n -= static_cast<std::size_t>(step);
    }
    char* const put = (sb.*pptr)();
    if (readEnd(sb) > put) setRead(sb, readBegin(sb), readPosition(sb), put);
  }
};

typedef boost::iostreams::stream_buffer<boost::iostreams::basic_array<char>> ArrayStreambuf;

/// Removes the bytes after the first `keep` readable bytes of `buffer` (an interrupted save appended them).
inline void truncateReadable(boost::asio::streambuf& buffer, std::size_t keep) {
  if (buffer.size() > keep) StreambufPositions::unwrite(buffer, buffer.size() - keep);
}

/// Counts the bytes written to it and stores none.
class CountingStreambuf : public std::streambuf {
 public:
  std::size_t count() const { return count_; }

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) ++count_;
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char*, std::streamsize n) override {
    count_ += static_cast<std::size_t>(n);
    return n;
  }

 private:
  std::size_t count_ = 0;
};

}  // namespace internal

/// Appends one archive of `object` (header included) after the readable bytes of `buffer`. On failure
/// the bytes written so far are removed again and the exception propagates.
template <typename T>
void saveToBinary(const T& object, boost::asio::streambuf& buffer) {
  const std::size_t before = buffer.size();
  try {
    boost::archive::binary_oarchive oa(buffer, 0);
    oa << object;
  } catch (...) {
    internal::truncateReadable(buffer, before);
    throw;
  }
}

/// Loads one archive from the front of `buffer` into `object`, consuming its bytes. The object is loaded
/// into a fresh value that replaces `object` only on success; on failure nothing is consumed.
template <typename T>
void loadFromBinary(T& object, boost::asio::streambuf& buffer) {
  buffer.commit(0);  // brings the end of the readable area up to date (writes do not move it)
  internal::checkBinarySignature(static_cast<const char*>(buffer.data().data()), buffer.size());
  internal::loadInSomeLayout<T>([&] {
    std::streambuf& sb = buffer;
    char* const start = internal::StreambufPositions::readPosition(sb);
    T loaded;
    try {
      LoadBudget budget(&sb);
      BinaryInputArchive ia(buffer, 0);
      ia >> loaded;
      validateLoaded(loaded);
    } catch (...) {
      // A load only reads, so the storage has not moved: the bytes it consumed are still in place.
      internal::StreambufPositions::setRead(sb, internal::StreambufPositions::readBegin(sb), start,
                                            internal::StreambufPositions::readEnd(sb));
      throw;
    }
    acceptLoaded(object, loaded);
  });
}

/// Writes one archive of `object` from the first byte of `buffer`. An archive longer than the buffer's
/// size fails before any byte is written, with the stream error of a full array ("write area exhausted",
/// or "no write access" for a buffer that never had storage).
template <typename T>
void saveToBinary(const T& object, StaticBuffer& buffer) {
  {
    internal::CountingStreambuf counter;
    boost::archive::binary_oarchive oa(counter, 0);
    oa << object;
    if (counter.count() > buffer.size()) {
      if (buffer.data() == nullptr) throw std::ios_base::failure("no write access");
      throw std::ios_base::failure("write area exhausted");
    }
  }
  internal::ArrayStreambuf sb(buffer.data(), buffer.size());
  boost::archive::binary_oarchive oa(sb, 0);
  oa << object;
}

/// Loads one archive from the first byte of `buffer`; the object is replaced only on success.
template <typename T>
void loadFromBinary(T& object, StaticBuffer& buffer) {
  if (buffer.data() == nullptr) throw std::ios_base::failure("no read access");
  internal::checkBinarySignature(buffer.data(), buffer.size());
  internal::loadInSomeLayout<T>([&] {
    internal::ArrayStreambuf sb(buffer.data(), buffer.size());
    T loaded;
    {
      LoadBudget budget(&sb);
      BinaryInputArchive ia(sb, 0);
      ia >> loaded;
    }
    validateLoaded(loaded);
    acceptLoaded(object, loaded);
  });
}

/// Writes one archive of `object` into the file `filename` (see files.hpp).
template <typename T>
void saveToBinary(const T& object, const std::string& filename) {
  internal::writeFile(filename, [&](std::ostream& os) {
    boost::archive::binary_oarchive oa(*os.rdbuf(), 0);
    oa << object;
  });
}

/// Loads one archive from the file `filename`; the object is replaced only on success.
template <typename T>
void loadFromBinary(T& object, const std::string& filename) {
  internal::loadInSomeLayout<T>([&] {
    std::ifstream ifs(filename.c_str(), std::ios::in | std::ios::binary);
    if (!ifs) internal::openFailure(filename);
    const std::uint64_t size = internal::fileSize(ifs);
    internal::checkBinarySignature(ifs);
    T loaded;
    {
      LoadBudget budget(ifs.rdbuf(), size);
      BinaryInputArchive ia(*ifs.rdbuf(), 0);
      ia >> loaded;
    }
    validateLoaded(loaded);
    acceptLoaded(object, loaded);
  });
}

}  // namespace skald
