#include "ostrel/mesh/load-mesh.hpp"

#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <fstream>
#include <stdexcept>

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

}  // namespace

MeshGeometry loadMesh(const std::string& filename, const Vec3s& scale) {
  if (!std::ifstream(filename.c_str()))
    throw std::invalid_argument("Mesh file " + filename + " does not exist or cannot be opened.");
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
  return mesh;
}

}  // namespace ostrel
