// MJCF height fields: the <asset><hfield> element and the collision height field of a geom that uses it.
#include "mjcf-hfield.hpp"

#include <filesystem>
#include <stdexcept>

#include "ostrel/hfield/height-field.hpp"
#include "velkor/parsers/mesh-path.hpp"
#include "mjcf-numbers.hpp"

namespace velkor {
namespace mjcf {
namespace details {

void readHeightFieldAsset(MjcfGraph& graph, const Attributes& a, const std::string& location) {
  MjcfGraph::HeightFieldAsset asset;
  asset.file = a.count("file") ? a.at("file") : std::string();
  // <compiler strippath> drops the folders of height-field files as it does of meshes'.
  if (graph.stripPath) asset.file = asset.file.substr(asset.file.find_last_of("/\\") + 1);
  // Unnamed, it is named after its file, without folder and extension, as a mesh is.
  std::string name = a.count("name") ? a.at("name") : std::string();
  if (name.empty()) {
    name = asset.file.substr(asset.file.find_last_of('/') + 1);
    name = name.substr(0, name.find_last_of('.'));
  }
  const std::string element = "<asset><hfield name='" + name + "'>";
  asset.where = location.empty() ? element : location + ": " + element;
  const std::string& where = asset.where;
  if (!a.count("size")) graph.fail(where + ": required attribute missing: 'size'");
  asset.size = numbers(graph, a, "size", 4, Eigen::VectorXd(), where);
  if (!(asset.size.array() > 0).all())
    graph.fail(where + ": size parameter is not positive (size='" + a.at("size") +
               "': the x and y radii, the elevation and the base)");
  asset.nrow = leadingInteger(graph, a, "nrow", 0, where);
  asset.ncol = leadingInteger(graph, a, "ncol", 0, where);
  if (!asset.file.empty()) {
    if (asset.nrow != 0 || asset.ncol != 0)
      graph.fail(where + ": specified from file and manually (nrow and ncol go with no file)");
    // MuJoCo reads every height field it is given, those no geom uses too: a file that is not there refuses
    // the document (where it lies is judged where a geom reads it, as for meshes).
    std::error_code error;
    const std::filesystem::path file = std::filesystem::path(graph.meshFolder()) / asset.file;
    if (!std::filesystem::is_regular_file(file, error))
      graph.fail(where + ": hfield file '" + file.string() + "' not found");
  } else if (asset.nrow <= 0 || asset.ncol <= 0) {
    graph.fail(where + ": not specified (it needs a file, or positive nrow and ncol)");
  }
  if (name.empty()) return;  // no geom can name it
  if (!graph.heightFieldAssets.emplace(name, asset).second)
    graph.fail(where + ": hfield '" + name + "' is defined twice");
  graph.hfieldAssets.insert(name);
}

std::shared_ptr<ostrel::CollisionGeometry> heightFieldGeometry(const MjcfGraph& graph,
                                                              const MjcfGraph::HeightFieldAsset& asset, SE3& gMf) {
  HeightFieldData field;
  std::string what = asset.where;
  if (asset.file.empty()) {
    // The heights MuJoCo leaves for the user to set while it runs: all zero.
    field.nrow = asset.nrow, field.ncol = asset.ncol;
    field.data.assign(std::size_t(field.nrow) * std::size_t(field.ncol), 0.f);
  } else {
    std::string path;
    try {
      path = resolveMeshPath(asset.file, graph.meshFolder(), {}, graph.filename, "Height-field file");
    } catch (const std::invalid_argument& e) {
      graph.fail(asset.where + ": " + e.what());
    }
    what += ": hfield file '" + path + "'";
    field = readHeightFieldFile(path, "MJCF " + graph.filename + ": " + what);
  }
  if (field.nrow < 2 || field.ncol < 2)
    graph.fail(what + ": a field of " + std::to_string(field.nrow) + " x " + std::to_string(field.ncol) +
               " nodes; it needs at least 2 rows and 2 columns (the step of a grid of one node has no length)");
  // MuJoCo's node (r, c) lies at x = (2 c / (ncol - 1) - 1) sx, y = (2 r / (nrow - 1) - 1) sy, at the height
  // elevation × data, and splits cell (r, c) along its diagonal from node (r, c) to node (r + 1, c + 1). The
  // collision library's heights(i, j) lie at x rising with j and y falling with i, and split the cell along
  // the other diagonal. Turned a quarter about z (its x along MuJoCo's y, its y along MuJoCo's -x), its rows
  // run along MuJoCo's columns and its columns along MuJoCo's rows: heights(i, j) is MuJoCo's node
  // (r = j, c = i), which holds both the nodes and the diagonals where MuJoCo has them, so that the surface,
  // and what touches it, is MuJoCo's.
  const Eigen::Map<const Eigen::MatrixXf> turned(field.data.data(), field.ncol, field.nrow);
  const Eigen::MatrixXd heights = asset.size[2] * turned.cast<double>();
  Eigen::Matrix3d quarter;
  quarter << 0, -1, 0, 1, 0, 0, 0, 0, 1;
  gMf = SE3(quarter, Eigen::Vector3d::Zero());
  // MuJoCo's base lies size[3] below the height 0, under heights that are never below it. Boxes bound the
  // cells as tightly as oriented volumes would, the field lying along its own axes, in a third of the memory.
  return std::make_shared<ostrel::HeightField<ostrel::AABB>>(2 * asset.size[1], 2 * asset.size[0], heights,
                                                              -asset.size[3]);
}

}  // namespace details
}  // namespace mjcf
}  // namespace velkor
