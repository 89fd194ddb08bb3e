#pragma once
// The graph of one SDF model: links and joints by name, the joints below and above each link, and the
// chosen tree parent of every link that several joints move (the others close kinematic loops).

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <Eigen/StdVector>
#include <sdf/sdf.hh>

#include "velkor/algorithm/contact-info.hpp"
#include "velkor/parsers/urdf/model-visitor.hpp"

namespace velkor {
namespace sdf {
namespace details {

/// While it lives, SDFormat's console messages (and those of urdfdom, which SDFormat runs on a file that is
/// not SDF) go to a string instead of the standard error stream: what they have to say reaches the caller in
/// the reader's exception, and a failed read prints nothing.
class ConsoleCapture {
 public:
  ConsoleCapture();
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;
  /// What they wrote, without the terminal's colour codes.
  std::string text() const;

 private:
  std::ostringstream text_;
  std::ostream* previous_;
  std::shared_ptr<void> urdfdom_;  ///< urdfdom's errors, collected from console_bridge
};

struct SdfGraph {
  typedef urdf::details::UrdfVisitorBase Visitor;
  typedef std::map<std::string, SE3, std::less<std::string>,
                   Eigen::aligned_allocator<std::pair<const std::string, SE3>>> PlacementMap;

  std::map<std::string, ::sdf::ElementPtr> linkElements;
  std::map<std::string, ::sdf::ElementPtr> jointElements;
  std::map<std::string, std::vector<std::string>> childJointsOfLink;
  std::map<std::string, std::vector<std::string>> parentJointsOfLink;
  std::vector<std::string> multiParentLinks;        ///< links with several parent joints, by name
  std::vector<std::string> parentGuidance;          ///< joints preferred as tree parents
  std::vector<std::size_t> chosenParentIndices;     ///< per multiParentLinks entry: its tree parent's position
  PlacementMap framePlacements;                     ///< resolved placements of links and joints in the model frame
  std::string modelName;
  Visitor& visitor;
  std::vector<std::string> closingJoints;           ///< the joints that close loops, found by parseRootTree

  explicit SdfGraph(Visitor& visitor) : visitor(visitor) {}

  /// Reads `filename` with SDFormat and fills the graph; throws std::invalid_argument on a file SDFormat cannot
  /// read, a document without <model>, a joint whose parent or child is no link, or a link defined twice.
  void parseGraphFromFile(const std::string& filename);
  void parseGraph(const ::sdf::SDFPtr& document);

  std::string source;  ///< the file name, for messages
  ::sdf::SDFPtr document;  ///< the document read, whose elements the maps above hold
  /// SDFormat's own object model of the document, built when a pose or an axis is first resolved: its frame
  /// graphs give every "relative_to" and "expressed_in" the meaning SDFormat defines (frames, links, joints,
  /// the model frame, nested chains).
  std::shared_ptr<::sdf::Root> frames;
  ::sdf::Errors frameErrors;  ///< what SDFormat reported while building it, told when a resolution fails
  ConsoleCapture console;     ///< SDFormat's console while the graph lives
};

/// The link that no joint moves; throws when there is none (a cycle) or several.
std::string findRootLink(const SdfGraph& graph);
/// Reports the tree below `root_link_name` to the graph's visitor; throws when a link is not reached.
void parseRootTree(SdfGraph& graph, const std::string& root_link_name);
/// One constraint model per loop-closing joint: 6-D for a fixed joint, 3-D (a point) otherwise.
void parseContactInformation(const SdfGraph& graph, const urdf::details::UrdfVisitorBase& visitor,
                             const Model& model, RigidConstraintModelVector& constraint_models);

}  // namespace details
}  // namespace sdf
}  // namespace velkor
