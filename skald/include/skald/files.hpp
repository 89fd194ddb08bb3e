#pragma once
// Files that hold one archive. A save writes into the file the user named: through a symbolic link into its
// target, into a FIFO or a device as it is, and an existing file keeps its mode, owner and hard links. Where
// the target is a regular file with a single link, the archive goes to a temporary file beside it (given the
// target's mode and owner) that is renamed over it once complete, so that a failed save leaves the old file
// whole. A write the system refuses (a full disk, the file-size limit, a closed pipe) raises, naming the file
// and the reason.

#include <cstdint>
#include <cstdio>
#include <ios>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "skald/load-budget.hpp"

namespace skald {
namespace internal {

inline void openFailure(const std::string& filename) {
  throw std::invalid_argument(filename + " does not seem to be a valid file.");
}

inline void checkTagName(const std::string& tag) {
  if (tag.empty())
    throw std::invalid_argument("The following check on the input argument has failed: !tag_name.empty()");
}

/// The bytes of the file open in `is` (at its start); 1 for an empty file, so that a size is always given.
inline std::uint64_t fileSize(std::istream& is) {
  is.seekg(0, std::ios::end);
  const std::streamoff end = is.tellg();
  is.seekg(0, std::ios::beg);
  return end > 0 ? static_cast<std::uint64_t>(end) : 1;
}

/// The file a save writes into, open from construction (which throws the "does not seem to be a valid file."
/// error when the file cannot be opened for writing) to `commit` or destruction. A save that does not commit
/// leaves no trace: its temporary file, or the file it created, is removed.
class SKALD_API SaveFile : private std::streambuf {
 public:
  explicit SaveFile(const std::string& filename);
  ~SaveFile() override;
  SaveFile(const SaveFile&) = delete;
  SaveFile& operator=(const SaveFile&) = delete;

  /// Where the archive is written.
  std::streambuf& buffer() { return *this; }
  /// Writes what is buffered, closes the file and puts a temporary file in place; throws on a refused write.
  void commit();
  /// Throws the error of a write the system refused, if one was; called when the archive's writer has thrown.
  void throwRefusedWrite() const;

 private:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;
  bool writeAll(const char* data, std::size_t size);
  bool drain();
  [[noreturn]] void refuse(int error) const;
  void discard();

  std::string filename_;    // as the user named it
  std::string temporary_;   // the name of the temporary file in dir_, or empty when writing in place
  std::string target_;      // the name in dir_ of the file renamed over, or the real path of the file created
  bool created_ = false;
  int fd_ = -1;
  int dir_ = -1;            // the directory of the target, open while a temporary file is in it
  int error_ = 0;           // the first refused write's errno
  std::vector<char> chunk_;
};

/// Writes into `filename` through `write(stream)`.
template <typename Write>
void writeFile(const std::string& filename, Write write) {
  SaveFile file(filename);
  try {
    std::ostream os(&file.buffer());
    write(os);
    os.flush();
  } catch (...) {
    file.throwRefusedWrite();
    throw;
  }
  file.commit();
}

}  // namespace internal
}  // namespace skald
