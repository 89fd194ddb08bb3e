#pragma once
// Files that hold one archive. A save writes a temporary file beside the target and renames it over the
// target only once the archive is complete, so that a failed save leaves the old file whole.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <ios>
#include <stdexcept>
#include <string>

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

/// Writes into `filename` through `write(stream)`, via a temporary file renamed on success.
template <typename Write>
void writeFileAtomically(const std::string& filename, Write write, std::ios::openmode mode = std::ios::out) {
  const std::string temporary = filename + ".tmp-save";
  {
    std::ofstream ofs(temporary.c_str(), mode | std::ios::out);
    if (!ofs) openFailure(filename);
    try {
      write(ofs);
      ofs.flush();
      if (!ofs) throw std::ios_base::failure("write failed: " + filename);
    } catch (...) {
      ofs.close();
      std::remove(temporary.c_str());
      throw;
    }
  }
  if (std::rename(temporary.c_str(), filename.c_str()) != 0) {
    std::remove(temporary.c_str());
    openFailure(filename);
  }
}

}  // namespace internal
}  // namespace skald
