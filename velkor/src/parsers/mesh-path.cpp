#include "velkor/parsers/mesh-path.hpp"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace velkor {

namespace fs = std::filesystem;

namespace {

/// Whether `path` lies inside `folder` once both are resolved (symbolic links followed).
bool inside(const fs::path& path, const fs::path& folder) {
  std::error_code error;
  const fs::path p = fs::weakly_canonical(path, error);
  if (error) return false;
  const fs::path f = fs::weakly_canonical(folder, error);
  if (error) return false;
  auto pi = p.begin();
  for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
    if (fi->empty()) continue;  // a trailing separator
    if (pi == p.end() || *pi != *fi) return false;
  }
  return pi != p.end();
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
                            const std::vector<std::string>& package_dirs, const std::string& source) {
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
      candidates.emplace_back(fs::path(dir) / rest, dir);
      if (fs::path(dir).filename() == package || fs::path(dir).parent_path().filename() == package)
        candidates.emplace_back(fs::path(dir) / inner, dir);
    }
  } else {
    if (!file_folder.empty()) folders.insert(folders.begin(), file_folder);
    const std::string path =
        reference.compare(0, file_prefix.size(), file_prefix) == 0 ? reference.substr(file_prefix.size()) : reference;
    for (const std::string& dir : folders)
      candidates.emplace_back(fs::path(path).is_absolute() ? fs::path(path) : fs::path(dir) / path, dir);
  }
  bool escaped = false;
  for (const auto& candidate : candidates) {
    if (!isFile(candidate.first)) continue;
    if (!inside(candidate.first, candidate.second)) {
      escaped = true;
      continue;
    }
    return fs::weakly_canonical(candidate.first).string();
  }
  std::string searched;
  for (const std::string& dir : folders) searched += (searched.empty() ? "" : ", ") + dir;
  throw std::invalid_argument("Mesh '" + reference + "' of " + source +
                              (escaped ? " lies outside the allowed folders" : " not found") + "; searched: " +
                              (searched.empty() ? std::string("no folder") : searched));
}

}  // namespace velkor
