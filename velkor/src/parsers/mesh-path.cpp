#include "velkor/parsers/mesh-path.hpp"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace velkor {

namespace fs = std::filesystem;

namespace {

/// `path` absolute with "." and ".." folded by name, symbolic links left as they are ("" when the working folder
/// is gone).
fs::path lexical(const fs::path& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  return error ? fs::path() : absolute.lexically_normal();
}

/// Whether `path` lies inside `folder`, both lexical. Judged on the names as written, never on where a link
/// points: a package folder may hold links the caller placed (a workspace installed as links to its sources),
/// while ".." or an absolute path cannot leave it.
bool inside(const fs::path& path, const fs::path& folder) {
  if (path.empty() || folder.empty()) return false;
  const fs::path relative = path.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

bool isFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

}  // namespace

std::string folderOf(const std::string& path) {
  const fs::path folder = fs::path(path).parent_path();
  return folder.empty() ? std::string(".") : folder.string();
}

std::string resolveMeshPath(const std::string& reference, const std::string& file_folder,
                            const std::vector<std::string>& package_dirs, const std::string& source,
                            const std::string& what) {
  // (candidate file, the folder it must stay in)
  std::vector<std::pair<fs::path, fs::path>> candidates;
  std::vector<std::string> folders;
  for (const std::string& dir : package_dirs)
    if (!dir.empty()) folders.push_back(dir);
  const std::string package_prefix = "package://", file_prefix = "file://";
  if (reference.compare(0, package_prefix.size(), package_prefix) == 0) {
    const fs::path rest = reference.substr(package_prefix.size());
    const fs::path package = *rest.begin();
    const fs::path inner = rest.lexically_relative(package);
    for (const std::string& dir : folders) {
      candidates.emplace_back(lexical(fs::path(dir) / rest), lexical(dir));
      if (fs::path(dir).filename() == package || fs::path(dir).parent_path().filename() == package)
        candidates.emplace_back(lexical(fs::path(dir) / inner), lexical(dir));
    }
  } else {
    if (!file_folder.empty()) folders.insert(folders.begin(), file_folder);
    const std::string path =
        reference.compare(0, file_prefix.size(), file_prefix) == 0 ? reference.substr(file_prefix.size()) : reference;
    for (const std::string& dir : folders)
      candidates.emplace_back(lexical(fs::path(path).is_absolute() ? fs::path(path) : fs::path(dir) / path),
                              lexical(dir));
  }
  // The path handed on is the folded one, so that the system never resolves a ".." after a link.
  bool escaped = false;
  for (const auto& candidate : candidates) {
    if (!isFile(candidate.first)) continue;
    if (!inside(candidate.first, candidate.second)) {
      escaped = true;
      continue;
    }
    return candidate.first.string();
  }
  std::string searched;
  for (const std::string& dir : folders) searched += (searched.empty() ? "" : ", ") + dir;
  throw std::invalid_argument(what + " '" + reference + "' of " + source +
                              (escaped ? " lies outside the allowed folders" : " not found") + "; searched: " +
                              (searched.empty() ? std::string("no folder") : searched));
}

}  // namespace velkor
