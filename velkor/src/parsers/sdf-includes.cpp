/*
 * Follows the includes of a document from file to file and throws at the first one that breaks a
 * bound; otherwise it has no result. A walk alternates between two methods: visit() parses a text
 * and finds the files its URIs may mean, and include() checks and reads one of these, then passes
 * its text back to visit() one level deeper. The number of files expanded is shared by the whole
 * walk, while the depth belongs to each branch.
 */
#include "sdf-includes.hpp"

#include <boost/property_tree/xml_parser.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "xml-depth.hpp"

namespace velkor {
namespace parsers {

namespace {

namespace fs = std::filesystem;
namespace pt = boost::property_tree;

// The document itself has depth 0, so 16 files below it are accepted and a 17th is refused. The
// count is needed as well: where each file includes two others, ten levels already make 2 + 4 +
// ... + 1024 = 2046 files, well within the depth.
const int kMaxIncludeDepth = 16;
const std::size_t kMaxIncludes = 1024;

// No list of visited files is kept: a file reached twice is read and counted twice, and a cycle
// ends only at one of the two bounds.
struct IncludeWalk {
  std::string refused;
  std::size_t expanded = 0;

  [[noreturn]] void fail(const std::string& why) const { throw std::invalid_argument(refused + "\n" + why); }

  /// The URIs of the <include> elements of `document`, in document order (an explicit stack: the document
  /// may be nested as deep as the readers accept).
  static std::vector<std::string> uris(const pt::ptree& document) {
    std::vector<std::string> found;
    std::vector<const pt::ptree*> open(1, &document);
    while (!open.empty()) {
      const pt::ptree* node = open.back();
      open.pop_back();
      for (auto child = node->rbegin(); child != node->rend(); ++child) {
        if (child->first == "include") {
          // An <include> without <uri> names nothing to follow and is passed over.
          const auto uri = child->second.get_child_optional("uri");
          if (uri) found.push_back(uri->data());
        }
        // Attributes and comments appear as children in Boost's tree but hold no elements, so they
        // are not opened.
        if (child->first != "<xmlattr>" && child->first != "<xmlcomment>") open.push_back(&child->second);
      }
    }
    return found;
  }

  /// The existing paths that `uri`, written in a file of `folder`, may stand for.
  static std::vector<fs::path> candidates(std::string uri, const fs::path& folder) {
    const std::size_t first = uri.find_first_not_of(" \t\r\n"), last = uri.find_last_not_of(" \t\r\n");
    // Text of blanks alone must be caught here, since substr() throws when it starts at npos. For
    // " a.sdf " first is 1 and last is 5, which gives the 5 characters "a.sdf".
    uri = first == std::string::npos ? std::string() : uri.substr(first, last - first + 1);
    std::vector<fs::path> paths;
    const std::string file_prefix = "file://", model_prefix = "model://";
    if (uri.compare(0, file_prefix.size(), file_prefix) == 0) uri = uri.substr(file_prefix.size());
    if (uri.empty()) return paths;
    if (uri.compare(0, model_prefix.size(), model_prefix) == 0) {
      const char* sdf_path = std::getenv("SDF_PATH");
      std::istringstream dirs(sdf_path ? sdf_path : "");
      for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty()) paths.push_back(fs::path(dir) / uri.substr(model_prefix.size()));
    } else if (fs::path(uri).is_absolute()) {
      paths.push_back(uri);
    } else {
      // Both places are candidates, and each one that exists is walked and counted.
      paths.push_back(folder / uri);
      std::error_code error;
      const fs::path here = fs::current_path(error);
      if (!error) paths.push_back(here / uri);
    }
    std::vector<fs::path> existing;
    for (const fs::path& path : paths) {
      // The error_code overload does not throw: a path that cannot be examined counts as absent.
      std::error_code error;
      if (fs::exists(path, error)) existing.push_back(path);
    }
    return existing;
  }

  /// The model files a model folder holds: those its model.config names, else its model.sdf.
  static std::vector<fs::path> modelFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::ifstream config(folder / "model.config");
    pt::ptree tree;
    try {
      if (config) pt::read_xml(config, tree);
    } catch (const pt::ptree_error&) {
      tree.clear();  // SDFormat reports a broken model.config itself
    }
    // Each <sdf> entry with text is taken, so a folder offering several versions has them all
    // walked.
    const auto model = tree.get_child_optional("model");
    if (model)
      for (const auto& child : *model)
        if (child.first == "sdf" && !child.second.data().empty()) files.push_back(folder / child.second.data());
    std::error_code error;
    // Reached also when model.config is missing, broken or names no file; a folder without
    // model.sdf then gives an empty list.
    if (files.empty() && fs::exists(folder / "model.sdf", error)) files.push_back(folder / "model.sdf");
    return files;
  }

  void visit(const std::string& path, const std::string& text, int depth) {
    pt::ptree document;
    try {
      std::istringstream stream(text);
      pt::read_xml(stream, document);
    } catch (const pt::ptree_error&) {
      return;  // SDFormat refuses the document with its own message
    }
    const fs::path folder = fs::path(path).parent_path();
    for (const std::string& uri : uris(document))
      for (const fs::path& target : candidates(uri, folder)) {
        std::error_code error;
        const std::vector<fs::path> files =
            fs::is_directory(target, error) ? modelFiles(target) : std::vector<fs::path>(1, target);
        for (const fs::path& file : files) include(uri, file.string(), depth + 1);
      }
  }

  void include(const std::string& uri, const std::string& path, int depth) {
    // Both bounds come before the file is touched, so a cycle stops without one more read.
    if (depth > kMaxIncludeDepth)
      fail("includes nested deeper than " + std::to_string(kMaxIncludeDepth) +
           " files (a cycle of includes?) at " + path);
    if (++expanded > kMaxIncludes)
      fail("more than " + std::to_string(kMaxIncludes) +
           " <include> elements expanded (files that include each other many times?) at " + path);
    std::error_code error;
    if (!fs::exists(path, error)) return;  // SDFormat reports a missing file
    // This must precede the opening below, because opening a pipe can itself block.
    if (!fs::is_regular_file(path, error))
      fail("<include> '" + uri + "' names " + path + ", which is not a regular file");
    std::ifstream file(path);
    if (!file) return;
    std::ostringstream text;
    text << file.rdbuf();
    // The nesting is checked before visit() parses the text, as Boost's XML reader recurses into
    // nested elements and could exhaust the stack.
    checkXmlDepth(text.str(), "SDF", path);
    visit(path, text.str(), depth);
  }
};

}  // namespace

// `text` is parsed at once, so the caller must have checked its nesting already, as
// parseGraphFromFile does.
void checkSdfIncludes(const std::string& filename, const std::string& text, const std::string& refused) {
  IncludeWalk walk;
  walk.refused = refused;
  walk.visit(filename, text, 0);
}

}  // namespace parsers
}  // namespace velkor
