#pragma once
// A stream buffer that reads characters where they already are (a string, a Python str's text): a load
// from a string reads it in place instead of a string stream's copy of it, which for a mesh's archive of
// a few hundred megabytes cost as much time and memory as the string itself. Seekable, as the loads'
// budget and header checks ask.

#include <cstddef>
#include <ios>
#include <streambuf>

namespace skald {
namespace internal {

class ViewBuffer : public std::streambuf {
 public:
  ViewBuffer(const char* data, std::size_t size) {
    char* begin = const_cast<char*>(data);  // the get area is only read
    setg(begin, begin, begin + size);
  }

 protected:
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
    if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
    const off_type base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? gptr() - eback() : egptr() - eback();
    return seekpos(pos_type(base + off), which);
  }

  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
    const off_type at = off_type(pos);
    if (!(which & std::ios_base::in) || at < 0 || at > egptr() - eback()) return pos_type(off_type(-1));
    setg(eback(), eback() + at, egptr());
    return pos;
  }
};

}  // namespace internal
}  // namespace skald
