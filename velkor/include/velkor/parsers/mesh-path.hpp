#pragma once
// Where a mesh named by a description file lies: "package://<package>/<path>" in one of the package folders
// the caller gives, a relative path beside the description file (or in a package folder), an absolute path
// (or "file://") only inside one of these folders. A resolved path never leaves the folder it was found in,
// judged on the path as written: links inside a folder are the caller's and are followed.

#include <string>
#include <vector>

namespace velkor {

/// The mesh file `reference` names, as an absolute path without "." or ".." (symbolic links kept). `file_folder`
/// is the folder of the description file (empty for a description held in a string). Throws
/// std::invalid_argument naming the reference (as `what`, "Mesh" by default), `source` and the folders searched
/// when no allowed file exists.
std::string resolveMeshPath(const std::string& reference, const std::string& file_folder,
                            const std::vector<std::string>& package_dirs, const std::string& source,
                            const std::string& what = "Mesh");

/// The folder of a file path ("" when it has none).
std::string folderOf(const std::string& path);

}  // namespace velkor
