#include "ostrel/mesh/load-mesh.hpp"

#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <assimp/Importer.hpp>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

namespace ostrel {

namespace {

// Appends the triangles of `node` and of its children, each vertex placed by the node's transform
// composed with its parents'.
void collectNode(const aiScene& scene, const aiNode& node, const aiMatrix4x4& parent, const Vec3s& scale,
                 MeshGeometry& out) {
  const aiMatrix4x4 placement = parent * node.mTransformation;
  for (unsigned int m = 0; m < node.mNumMeshes; ++m) {
    const aiMesh& mesh = *scene.mMeshes[node.mMeshes[m]];
    if (!(mesh.mPrimitiveTypes & aiPrimitiveType_TRIANGLE)) continue;
    const Triangle::index_type offset = out.vertices.size();
    out.vertices.reserve(out.vertices.size() + mesh.mNumVertices);
    for (unsigned int v = 0; v < mesh.mNumVertices; ++v) {
      const aiVector3D p = placement * mesh.mVertices[v];
      out.vertices.emplace_back(p.x * scale[0], p.y * scale[1], p.z * scale[2]);
    }
    for (unsigned int f = 0; f < mesh.mNumFaces; ++f) {
      const aiFace& face = mesh.mFaces[f];
      if (face.mNumIndices != 3) continue;  // points and lines of a mixed mesh
      out.triangles.emplace_back(offset + face.mIndices[0], offset + face.mIndices[1], offset + face.mIndices[2]);
    }
  }
  for (unsigned int c = 0; c < node.mNumChildren; ++c) collectNode(scene, *node.mChildren[c], placement, scale, out);
}

/// The value of the attribute `name` in the start tag `tag` ("" when absent).
std::string attributeOf(const std::string& tag, const std::string& name) {
  for (std::size_t at = tag.find(name + "="); at != std::string::npos; at = tag.find(name + "=", at + 1)) {
    if (at == 0 || !std::isspace(static_cast<unsigned char>(tag[at - 1]))) continue;
    const std::size_t quote = at + name.size() + 1;
    if (quote >= tag.size() || (tag[quote] != '"' && tag[quote] != '\'')) return "";
    const std::size_t close = tag.find(tag[quote], quote + 1);
    return close == std::string::npos ? "" : tag.substr(quote + 1, close - quote - 1);
  }
  return "";
}

/// A COLLADA document, checked before the importer reads it, which trusts what it is told:
/// - the index lists (<p>, <vcount>, <v>, <h>) hold decimal numbers only: on any other character the
///   importer's list reader stops advancing and grows its list until the memory runs out; a number of ten
///   digits or more is refused too, as the importer keeps its low 32 bits (4294967298 would read as 2);
/// - a value array (<float_array>, <int_array>, ...) holds as many values as its count: with a smaller count
///   the importer reads past the array it allocated;
/// - an accessor's offset, count and stride stay within the array it reads;
/// - <triangles> and <polylist> of a positive count hold one <p> list, <polygons> one per polygon: the
///   importer asserts that the lists add up to the count, and the failed assertion aborts the process.
/// Other documents pass untouched.
void checkCollada(const std::string& filename) {
  std::ifstream file(filename.c_str(), std::ios::binary);
  // Only an XML document is read whole: the first character past a byte-order mark and white space is '<'.
  char first = 0;
  while (file.get(first) && (std::isspace(static_cast<unsigned char>(first)) ||
                             static_cast<unsigned char>(first) == 0xEF || static_cast<unsigned char>(first) == 0xBB ||
                             static_cast<unsigned char>(first) == 0xBF)) {
  }
  if (!file || first != '<') return;
  file.seekg(0);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (text.find("<COLLADA") == std::string::npos) return;
  const auto lineOf = [&](std::size_t k) {
    return std::to_string(1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(k), '\n'));
  };
  const auto refuse = [&](std::size_t k, const std::string& what) {
    throw std::invalid_argument("Mesh file " + filename + " could not be read: COLLADA line " + lineOf(k) + ": " +
                                what + ".");
  };
  // A count, stride or offset: up to nine digits (an absent one reads as `absent`).
  const auto number = [&](std::size_t k, const std::string& tag, const std::string& name, unsigned long absent) {
    const std::string value = attributeOf(tag, name);
    if (value.empty()) return absent;
    if (value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos)
      refuse(k, "has " + name + "='" + value.substr(0, 32) + "', which is not a count it can hold");
    return std::stoul(value);
  };
  std::map<std::string, unsigned long> arrays;  // the value count of each array, by id
  for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
    const std::size_t end = text.find_first_of(" \t\r\n/>", at + 1);
    const std::size_t open = text.find('>', at);
    if (end == std::string::npos || open == std::string::npos) return;
    const std::string name = text.substr(at + 1, end - at - 1);
    const std::string tag = text.substr(at, open - at);
    const bool empty = text[open - 1] == '/';
    const std::size_t close = text.find('<', open + 1);
    const std::size_t content_end = close == std::string::npos ? text.size() : close;
    if (name == "p" || name == "vcount" || name == "v" || name == "h") {
      if (empty) continue;
      const std::size_t bad = text.find_first_not_of("0123456789 \t\r\n", open + 1);
      if (bad < content_end)
        refuse(bad, "<" + name + "> holds '" + std::string(1, text[bad]) + "', which is not part of an index");
      for (std::size_t k = text.find_first_of("0123456789", open + 1); k < content_end;
           k = text.find_first_of("0123456789", k)) {
        const std::size_t digits = std::min(text.find_first_not_of("0123456789", k), content_end) - k;
        if (digits > 9)
          refuse(k, "<" + name + "> holds the number " + text.substr(k, digits) +
                        ", larger than any index of a mesh that can be loaded");
        k += digits;
      }
    } else if (name.size() > 6 && name.compare(name.size() - 6, 6, "_array") == 0) {
      const unsigned long count = number(at, tag, "count", 0);
      unsigned long values = 0;
      if (!empty)
        for (std::size_t k = text.find_first_not_of(" \t\r\n", open + 1); k < content_end;
             k = text.find_first_not_of(" \t\r\n", k)) {
          ++values;
          k = text.find_first_of(" \t\r\n", k);
        }
      if (values != count)
        refuse(at, "<" + name + "> holds " + std::to_string(values) + " values for its count " +
                       std::to_string(count));
      arrays[attributeOf(tag, "id")] = count;
    } else if (name == "triangles" || name == "polylist" || name == "polygons") {
      const unsigned long count = number(at, tag, "count", 0);
      const std::size_t last = empty ? open : text.find("</" + name, open);
      unsigned long lists = 0;
      for (std::size_t k = text.find("<p", open); k < last; k = text.find("<p", k + 2))
        if (k + 2 < text.size() && (text[k + 2] == '>' || std::isspace(static_cast<unsigned char>(text[k + 2]))))
          ++lists;
      if (name == "polygons" ? lists != count : count > 0 && lists != 1)
        refuse(at, "<" + name + "> holds " + std::to_string(lists) + " <p> lists for its count " +
                       std::to_string(count));
    } else if (name == "accessor") {
      const std::string source = attributeOf(tag, "source");
      const auto array = arrays.find(source.empty() ? source : source.substr(source[0] == '#' ? 1 : 0));
      if (array == arrays.end()) continue;  // the importer reports what it cannot resolve
      const unsigned long count = number(at, tag, "count", 0), stride = number(at, tag, "stride", 1),
                          offset = number(at, tag, "offset", 0);
      if (offset + count * stride > array->second)
        refuse(at, "<accessor> reads " + std::to_string(count) + " items of " + std::to_string(stride) +
                       " values from offset " + std::to_string(offset) + " of an array of " +
                       std::to_string(array->second));
    }
  }
}

}  // namespace

MeshGeometry loadMesh(const std::string& filename, const Vec3s& scale) {
  if (!std::ifstream(filename.c_str()))
    throw std::invalid_argument("Mesh file " + filename + " does not exist or cannot be opened.");
  checkCollada(filename);
  Assimp::Importer importer;
  // Points and lines are dropped at import; only triangles are kept.
  importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_LINE | aiPrimitiveType_POINT);
  // Coordinates stay those of the file: a Z-up COLLADA document is not turned Y-up (its unit still
  // converts to metres).
  importer.SetPropertyBool(AI_CONFIG_IMPORT_COLLADA_IGNORE_UP_DIRECTION, true);
  // Only positions matter for collision: without normals, colours and texture coordinates, corners that
  // share a position are merged even where the file gives each face its own normal (STL does).
  importer.SetPropertyInteger(AI_CONFIG_PP_RVC_FLAGS, aiComponent_NORMALS | aiComponent_TANGENTS_AND_BITANGENTS |
                                                          aiComponent_COLORS | aiComponent_TEXCOORDS |
                                                          aiComponent_BONEWEIGHTS | aiComponent_MATERIALS);
  const aiScene* scene =
      importer.ReadFile(filename, aiProcess_RemoveComponent | aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_SortByPType |
                                      aiProcess_FindDegenerates | aiProcess_FindInvalidData);
  if (!scene || !scene->mRootNode)
    throw std::invalid_argument("Mesh file " + filename + " could not be read: " + importer.GetErrorString());
  MeshGeometry mesh;
  collectNode(*scene, *scene->mRootNode, aiMatrix4x4(), scale, mesh);
  // A coordinate that is no number, or that the placement or the scale took past the largest double: no
  // model built from it could answer a query.
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i)
    if (!mesh.vertices[i].allFinite()) {
      std::ostringstream ss;
      ss << "Mesh file " << filename << " could not be read: vertex " << i << " is not finite ("
         << mesh.vertices[i][0] << ", " << mesh.vertices[i][1] << ", " << mesh.vertices[i][2] << ").";
      throw std::invalid_argument(ss.str());
    }
  return mesh;
}

}  // namespace ostrel
