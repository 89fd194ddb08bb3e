#pragma once
// Height fields of MJCF as MuJoCo 2.2.2 reads and places them: the <asset><hfield> element, the elevation
// files it names (MuJoCo's binary format, PNG through libpng), and the collision library's height field that
// stands for the geom, placed in the geom's frame.

#include <string>
#include <vector>

#include "velkor/parsers/mjcf/graph.hpp"

namespace velkor {
namespace mjcf {
namespace details {

/// Reads the <asset><hfield> whose attributes are `a` and which stands at `location` ("<file>(<line>)") into
/// graph.heightFieldAssets (and its name into graph.hfieldAssets), refused as MuJoCo 2.2.2 refuses it: no `size`, a size of other than four positive
/// numbers, a file together with nrow or ncol, neither a file nor positive nrow and ncol, a file that is not
/// there, a name given twice.
void readHeightFieldAsset(MjcfGraph& graph, const Attributes& a, const std::string& location);

/// MuJoCo's hfield_data of a field: nrow × ncol elevations, row after row, row 0 at -y and column 0 at -x.
struct HeightFieldData {
  int nrow = 0, ncol = 0;
  std::vector<float> data;
};

/// The elevations of the file at `path`, as MuJoCo 2.2.2 reads them: a PNG (named so, in any case) as its
/// grey levels (the red channel of a colour image, the high byte of 16 bits, alpha ignored), its top row
/// last; any other file in MuJoCo's binary format (int32 nrow, int32 ncol, then nrow × ncol float32, row after
/// row), its first row first. Then scaled to [0, 1] in single precision, as MuJoCo scales them (a flat field
/// is all zero). Throws std::invalid_argument "<what>: ..." for a file that cannot be read, a corrupt or
/// truncated one, a header that the file's size does not fit, and elevations that are not finite.
HeightFieldData readHeightFieldFile(const std::string& path, const std::string& what);

/// The collision geometry of a geom of the height field `asset` and `gMf`, its placement in the geom's frame,
/// such that every node and every cell's two triangles lie where MuJoCo 2.2.2 puts them (see the definition).
/// Refuses, naming the MJCF file, the asset's line and the file, what readHeightFieldFile refuses, a file
/// outside the mesh folder, and a field of fewer than two rows or columns (MuJoCo's grid step would divide
/// by zero).
std::shared_ptr<ostrel::CollisionGeometry> heightFieldGeometry(const MjcfGraph& graph,
                                                              const MjcfGraph::HeightFieldAsset& asset, SE3& gMf);

}  // namespace details
}  // namespace mjcf
}  // namespace velkor
