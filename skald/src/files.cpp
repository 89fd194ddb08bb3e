#include "skald/files.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace skald {
namespace internal {

namespace {

constexpr std::size_t kChunkBytes = 1 << 16;

/// Opens `filename` for writing without truncating it, as an ordinary open would reach it (through symbolic
/// links, a FIFO waiting for its reader); `created` tells whether this call made the file.
int openForWriting(const std::string& filename, bool& created) {
  const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
  for (;;) {
    int fd = ::open(filename.c_str(), flags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      created = true;
      return fd;
    }
    if (errno == EINTR) continue;
    if (errno != EEXIST) return -1;
    fd = ::open(filename.c_str(), flags);
    if (fd >= 0 || errno == EINTR) {
      if (fd >= 0) return fd;
      continue;
    }
    if (errno != ENOENT) return -1;
    // A symbolic link to a file not there yet: the open creates its target.
    fd = ::open(filename.c_str(), flags | O_CREAT, 0666);
    if (fd >= 0) created = true;
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

/// The real path of an existing file; empty when it cannot be told.
std::string realPath(const std::string& filename) {
  char* resolved = ::realpath(filename.c_str(), nullptr);
  if (!resolved) return std::string();
  std::string path(resolved);
  std::free(resolved);
  return path;
}

void closeQuietly(int fd) {
  if (fd >= 0) ::close(fd);
}

/// A new empty file of mode 0600 in the directory open as `dir`, open for writing, its name in `name`; -1 when
/// the directory takes none. The name is short and of fixed length, so that a target whose own name is near the
/// system's limit still gets a temporary beside it; O_EXCL makes the name this save's alone.
int createTemporary(int dir, std::string& name) {
  static std::atomic<std::uint64_t> counter{0};
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
      struct timespec now;
      ::clock_gettime(CLOCK_REALTIME, &now);
      bits = (static_cast<std::uint64_t>(now.tv_nsec) << 20) ^ static_cast<std::uint64_t>(now.tv_sec) ^
             (static_cast<std::uint64_t>(::getpid()) << 40);
    }
    bits ^= counter.fetch_add(1) * 0x9e3779b97f4a7c15ull;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, ".tmp-save-%012llx",
                  static_cast<unsigned long long>(bits & 0xffffffffffffull));
    const int fd = ::openat(dir, buffer, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd >= 0) {
      name = buffer;
      return fd;
    }
    if (errno != EEXIST && errno != EINTR) return -1;
  }
  return -1;
}

}  // namespace

SaveFile::SaveFile(const std::string& filename) : filename_(filename) {
  // A name with a zero byte would open the file named by its first part.
  if (filename.empty() || filename.find('\0') != std::string::npos) openFailure(filename);
  fd_ = openForWriting(filename, created_);
  if (fd_ < 0) openFailure(filename);
  struct stat st;
  if (::fstat(fd_, &st) != 0) {
    const int error = errno;
    discard();
    refuse(error);
  }
  if (created_) {
    // A partial file that this save made is removed if the save fails.
    target_ = realPath(filename);
  } else if (S_ISREG(st.st_mode) && st.st_nlink == 1) {
    // A temporary file beside the real target, with its mode and owner; where it cannot have them (a
    // directory not writable, an owner this process cannot give), the file is written in place, as an
    // ordinary open would. The directory is held open, so that the temporary and the rename are reached by
    // short names whatever the length of the path.
    const std::string target = realPath(filename);
    const std::size_t slash = target.rfind('/');
    if (slash != std::string::npos) {
      const std::string directory = slash == 0 ? std::string("/") : target.substr(0, slash);
      dir_ = ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      std::string name;
      const int fd = dir_ >= 0 ? createTemporary(dir_, name) : -1;
      if (fd >= 0) {
        const bool same_owner = st.st_uid == ::geteuid() && st.st_gid == ::getegid();
        if ((same_owner || ::fchown(fd, st.st_uid, st.st_gid) == 0) && ::fchmod(fd, st.st_mode & 07777) == 0) {
          ::close(fd_);
          fd_ = fd;
          temporary_ = name;
          target_ = target.substr(slash + 1);
        } else {
          ::close(fd);
          ::unlinkat(dir_, name.c_str(), 0);
        }
      }
      if (temporary_.empty()) {
        closeQuietly(dir_);
        dir_ = -1;
      }
    }
  }
  if (temporary_.empty() && !created_ && S_ISREG(st.st_mode) && ::ftruncate(fd_, 0) != 0) {
    const int error = errno;
    discard();
    refuse(error);
  }
  chunk_.resize(kChunkBytes);
  setp(chunk_.data(), chunk_.data() + chunk_.size());
}

SaveFile::~SaveFile() {
  if (fd_ >= 0 || !temporary_.empty()) discard();
}

void SaveFile::discard() {
  closeQuietly(fd_);
  fd_ = -1;
  if (!temporary_.empty()) {
    ::unlinkat(dir_, temporary_.c_str(), 0);
  } else if (created_ && !target_.empty()) {
    ::unlink(target_.c_str());
  }
  closeQuietly(dir_);
  dir_ = -1;
  temporary_.clear();
  created_ = false;
}

void SaveFile::refuse(int error) const {
  throw std::runtime_error("The file " + filename_ + " could not be written: " + std::strerror(error) + ".");
}

void SaveFile::throwRefusedWrite() const {
  if (error_ != 0) refuse(error_);
}

bool SaveFile::writeAll(const char* data, std::size_t size) {
  if (error_ != 0 || fd_ < 0) return false;
  while (size > 0) {
    const ssize_t written = ::write(fd_, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return false;
    }
    if (written == 0) {
      error_ = EIO;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool SaveFile::drain() {
  const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
  setp(chunk_.data(), chunk_.data() + chunk_.size());
  return writeAll(chunk_.data(), pending);
}

SaveFile::int_type SaveFile::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize SaveFile::xsputn(const char* s, std::streamsize n) {
  // An empty block (an empty array's null data among them) writes nothing.
  if (n <= 0) return 0;
  if (n > epptr() - pptr()) {
    if (!drain()) return 0;
    // A block as large as the buffer goes to the file at once.
    if (n >= epptr() - pptr()) return writeAll(s, static_cast<std::size_t>(n)) ? n : 0;
  }
  std::memcpy(pptr(), s, static_cast<std::size_t>(n));
  pbump(static_cast<int>(n));
  return n;
}

int SaveFile::sync() { return drain() ? 0 : -1; }

void SaveFile::commit() {
  drain();
  if (error_ != 0) {
    const int error = error_;
    discard();
    refuse(error);
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) {
    const int error = errno;
    discard();
    refuse(error);
  }
  if (!temporary_.empty()) {
    if (::renameat(dir_, temporary_.c_str(), dir_, target_.c_str()) != 0) {
      const int error = errno;
      discard();
      refuse(error);
    }
    temporary_.clear();
    closeQuietly(dir_);
    dir_ = -1;
  }
  created_ = false;
}

}  // namespace internal
}  // namespace skald
