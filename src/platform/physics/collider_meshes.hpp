// The meshes mesh colliders are made of: how scene data names one (a glTF file under the game's
// assets folder or a built-in shape) and the triangles read from it. The world reads each mesh once
// and keeps it for every collider that names it (`Physics::load_mesh`).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/math.hpp"
#include "platform/classes/field_codec.hpp"

namespace sg {

/// The mesh a MeshCollider uses: an asset name ("walls/house.glb", a glTF file under game/assets) or a
/// built-in shape ("builtin:cube", "builtin:plane", "builtin:quad"). In scene data:
/// {"asset": "walls/house.glb"} (checked when the file is read) or "builtin:cube".
struct MeshAsset {
  std::string name;
  MeshAsset() = default;
  MeshAsset(std::string n) : name(std::move(n)) {}  // NOLINT: implicit, a mesh is named by its text
  MeshAsset(const char* n) : name(n) {}             // NOLINT
  bool operator==(const MeshAsset&) const = default;
};

/// Whether `name` is one of the built-in meshes.
bool is_builtin_mesh(std::string_view name);

template <>
struct FieldCodec<MeshAsset> {
  static std::string type_name() { return "mesh"; }
  static std::optional<Resolver<MeshAsset>> decode(const Value& v, DecodeContext& ctx, std::string& expected);
  static Value encode(const MeshAsset& m);
};

/// A mesh's triangles in the mesh's own frame (vertex triples, counter-clockwise seen from the front).
struct MeshTriangles {
  std::vector<Vec3> vertices;
  std::vector<uint32_t> indices;
};

}  // namespace sg
