// The meshes of mesh colliders: their names in scene data, the built-in shapes, glTF files read into
// triangles, and the world's cache of each mesh with its Bullet mesh tree.
#include "platform/physics/collider_meshes.hpp"

#include <tiny_gltf.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/physics/physics_world.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

namespace {
// Turns mesh names into triangles and Bullet trees that colliders share. The codec moves a name
// between scene data and MeshAsset; Physics::load_mesh later looks it up in the world's cache and,
// on a miss, generates a built-in shape or walks a glTF file's nodes, appending each primitive in
// the mesh's own frame. Helpers fail through a bool and an error string, and a mesh is cached only
// once complete, so a failed name is tried again on the next call. A built-in name must stand both
// in this list and in builtin_mesh, or it decodes and then fails to load.
constexpr const char* kBuiltinMeshes[] = {"builtin:cube", "builtin:plane", "builtin:quad"};
}  // namespace

bool is_builtin_mesh(std::string_view name) {
  for (const char* b : kBuiltinMeshes)
    if (name == b) return true;
  return false;
}

// A bare string is accepted only for a built-in shape. Any other name needs the map form, is not
// opened here, and is recorded in ctx.asset_refs with its place in the scene text.
std::optional<Resolver<MeshAsset>> FieldCodec<MeshAsset>::decode(const Value& v, DecodeContext& ctx,
                                                                 std::string& expected) {
  if (v.is_string() && is_builtin_mesh(v.text)) return detail::constant(MeshAsset{v.text});
  // Exactly one member is required, so a stray key beside "asset" is rejected rather than ignored.
  const Value* a = v.is_map() && v.members.size() == 1 ? v.find("asset") : nullptr;
  if (!a || !a->is_string()) {
    expected = R"(a mesh {"asset": "walls/house.glb"} or "builtin:cube", "builtin:plane", "builtin:quad")";
    return std::nullopt;
  }
  ctx.asset_refs.push_back({"mesh", a->text, a->loc});
  return detail::constant(MeshAsset{a->text});
}

Value FieldCodec<MeshAsset>::encode(const MeshAsset& m) {
  if (is_builtin_mesh(m.name)) return Value::of(m.name);
  return Value::map({{"asset", Value::of(m.name)}});
}

namespace {

// Each face has four vertices of its own, 24 vertices and 36 indices in all, spanning -0.5 to 0.5.
// The tangents are the next two axes in cyclic order: axis 1 gives n = Y, u = Z, v = X.
void add_builtin_cube(MeshTriangles& t) {
  for (int axis = 0; axis < 3; ++axis)
    for (float sign : {1.0f, -1.0f}) {
      Vec3 n, u, v;
      float* pn = &n.x;
      pn[axis] = sign;
      float* pu = &u.x;
      float* pv = &v.x;
      pu[(axis + 1) % 3] = 1, pv[(axis + 2) % 3] = 1;
      if (sign < 0) std::swap(u, v);  // keeps u x v = n, so the faces look outwards
      auto corner = [&](float a, float b) { return n * 0.5f + u * (0.5f * a) + v * (0.5f * b); };
      // Taken before the corners are pushed, so the face's indices 0 to 3 land on its own
      // vertices.
      uint32_t base = static_cast<uint32_t>(t.vertices.size());
      for (Vec3 p : {corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1)}) t.vertices.push_back(p);
      for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) t.indices.push_back(base + i);
    }
}

/// A quad of two triangles with corners p0..p3 in counter-clockwise order seen from its front.
void add_quad(MeshTriangles& t, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3) {
  uint32_t base = static_cast<uint32_t>(t.vertices.size());
  for (Vec3 p : {p0, p1, p2, p3}) t.vertices.push_back(p);
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) t.indices.push_back(base + i);
}

constexpr float kPlaneHalfSize = 5.0f;  // the built-in plane is 10 x 10 units, facing +Y

bool builtin_mesh(std::string_view name, MeshTriangles& t) {
  if (name == "builtin:cube") {
    add_builtin_cube(t);
  } else if (name == "builtin:plane") {
    float h = kPlaneHalfSize;
    // Corner order decides the facing: (p1 - p0) x (p2 - p0) = (0, 0, 10) x (10, 0, 10) = (0, 100,
    // 0), which is +Y. TriangleRay hits front sides only, so the reverse order would let rays from
    // above pass through.
    add_quad(t, {-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h});
  } else if (name == "builtin:quad") {
    // 1 x 1 in the XY plane, facing -Z (towards a camera looking along +Z).
    add_quad(t, {-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0});
  } else {
    return false;
  }
  return true;
}

// A full 16-number matrix wins over separate translation, rotation and scale. It is copied in file
// order, which glTF defines as column by column, so Mat4::m has to use the same layout.
Mat4 node_matrix(const tinygltf::Node& n) {
  Mat4 m;
  if (n.matrix.size() == 16) {
    for (int i = 0; i < 16; ++i) m.m[i] = static_cast<float>(n.matrix[static_cast<size_t>(i)]);
    return m;
  }
  Vec3 t, s = Vec3::one();
  Quat r;
  if (n.translation.size() == 3)
    t = {float(n.translation[0]), float(n.translation[1]), float(n.translation[2])};
  if (n.scale.size() == 3) s = {float(n.scale[0]), float(n.scale[1]), float(n.scale[2])};
  if (n.rotation.size() == 4)
    r = Quat{float(n.rotation[0]), float(n.rotation[1]), float(n.rotation[2]), float(n.rotation[3])};
  return Mat4::trs(t, r.normalized(), s);
}

/// Bytes of accessor `a`, checked against its buffer; null when they do not fit.
const unsigned char* accessor_data(const tinygltf::Model& model, const tinygltf::Accessor& a, size_t elem,
                                   size_t& stride) {
  // An accessor without a buffer view has no bytes to point at and counts as a failure.
  if (a.bufferView < 0 || static_cast<size_t>(a.bufferView) >= model.bufferViews.size()) return nullptr;
  const auto& view = model.bufferViews[static_cast<size_t>(a.bufferView)];
  if (view.buffer < 0 || static_cast<size_t>(view.buffer) >= model.buffers.size()) return nullptr;
  const auto& buf = model.buffers[static_cast<size_t>(view.buffer)].data;
  int s = a.ByteStride(view);
  if (s <= 0) return nullptr;
  stride = static_cast<size_t>(s);
  size_t start = view.byteOffset + a.byteOffset;
  // Must come before the next line, where count - 1 would wrap around for an empty accessor.
  if (a.count == 0) return nullptr;
  // The last element needs only its own bytes, not a whole stride: 3 positions of 12 bytes at
  // stride 16 end at 16 * 2 + 12 = 44, not 48.
  size_t end = start + stride * (a.count - 1) + elem;
  if (end > buf.size() || end > view.byteOffset + view.byteLength) return nullptr;
  return buf.data() + start;
}

bool append_primitive(const tinygltf::Model& model, const tinygltf::Primitive& prim, const Mat4& m,
                      MeshTriangles& t, std::string& error) {
  // tinygltf uses -1 for a mode that was not given, and glTF's default mode is triangles.
  if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1)
    return true;  // lines and points collide with nothing
  auto pos = prim.attributes.find("POSITION");
  if (pos == prim.attributes.end() || pos->second < 0 ||
      static_cast<size_t>(pos->second) >= model.accessors.size())
    return error = "a primitive has no positions", false;
  const auto& pa = model.accessors[static_cast<size_t>(pos->second)];
  if (pa.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || pa.type != TINYGLTF_TYPE_VEC3)
    return error = "positions are not 3 floats", false;
  size_t stride = 0;
  const unsigned char* p = accessor_data(model, pa, 12, stride);
  if (!p) return error = "positions lie outside their buffer", false;
  // Indices in the file count from this primitive's first vertex; base shifts them past the
  // vertices already gathered from earlier primitives.
  uint32_t base = static_cast<uint32_t>(t.vertices.size());
  for (size_t i = 0; i < pa.count; ++i) {
    float v[3];
    // Copied bytewise because the buffer offset need not be aligned for a float.
    std::memcpy(v, p + i * stride, sizeof v);
    t.vertices.push_back(m.transform_point({v[0], v[1], v[2]}));
  }
  std::vector<uint32_t> idx;
  if (prim.indices >= 0) {
    if (static_cast<size_t>(prim.indices) >= model.accessors.size())
      return error = "bad index accessor", false;
    const auto& ia = model.accessors[static_cast<size_t>(prim.indices)];
    size_t size = ia.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE    ? 1
                  : ia.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ? 2
                  : ia.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT   ? 4
                                                                               : 0;
    if (size == 0 || ia.type != TINYGLTF_TYPE_SCALAR)
      return error = "indices are not unsigned integers", false;
    const unsigned char* q = accessor_data(model, ia, size, stride);
    if (!q) return error = "indices lie outside their buffer", false;
    for (size_t i = 0; i < ia.count; ++i) {
      // Starts at zero because a 1 or 2 byte index fills only the low bytes.
      uint32_t v = 0;
      std::memcpy(&v, q + i * stride, size);  // little-endian, as glTF is
      idx.push_back(v);
    }
  } else {
    // Without an index accessor the vertices are used in order, three to a triangle.
    for (uint32_t i = 0; i < pa.count; ++i) idx.push_back(i);
  }
  // An incomplete triple at the end is dropped: 7 indices give two triangles.
  for (size_t i = 0; i + 2 < idx.size(); i += 3) {
    // Compared with this primitive's own count before base is added; otherwise a bad index could
    // reach another primitive's vertices or run past the array.
    if (idx[i] >= pa.count || idx[i + 1] >= pa.count || idx[i + 2] >= pa.count)
      return error = "an index points past the positions", false;
    for (int k = 0; k < 3; ++k) t.indices.push_back(base + idx[i + static_cast<size_t>(k)]);
  }
  return true;
}

bool load_gltf(const std::filesystem::path& file, MeshTriangles& t, std::string& error) {
  tinygltf::TinyGLTF loader;
  // Colliders need no pictures.
  loader.SetImageLoader([](tinygltf::Image*, const int, std::string*, std::string*, int, int,
                           const unsigned char*, int, void*) { return true; },
                        nullptr);
  tinygltf::Model model;
  std::string err, warn;
  bool ok = file.extension() == ".glb" ? loader.LoadBinaryFromFile(&model, &err, &warn, file.string())
                                       : loader.LoadASCIIFromFile(&model, &err, &warn, file.string());
  if (!ok) return error = "cannot read " + file.string() + (err.empty() ? "" : ": " + err), false;
  // Walks a node and its children depth first, multiplying transforms from the root down. A mesh
  // named by two nodes is appended twice, once at each place. An out-of-range node is skipped,
  // while a bad primitive returns false and ends the whole walk.
  std::function<bool(int, const Mat4&)> visit = [&](int node, const Mat4& parent) {
    if (node < 0 || static_cast<size_t>(node) >= model.nodes.size()) return true;
    const auto& n = model.nodes[static_cast<size_t>(node)];
    Mat4 m = parent * node_matrix(n);
    if (n.mesh >= 0 && static_cast<size_t>(n.mesh) < model.meshes.size())
      for (const auto& prim : model.meshes[static_cast<size_t>(n.mesh)].primitives)
        if (!append_primitive(model, prim, m, t, error)) return false;
    for (int ch : n.children)
      if (!visit(ch, m)) return false;
    return true;
  };
  // Only one scene is read: the default one if its index is valid, else the first. A file without
  // scenes gives each mesh once, untransformed.
  if (!model.scenes.empty()) {
    size_t s = model.defaultScene >= 0 && static_cast<size_t>(model.defaultScene) < model.scenes.size()
                   ? static_cast<size_t>(model.defaultScene)
                   : 0;
    for (int root : model.scenes[s].nodes)
      if (!visit(root, Mat4{})) return error = file.string() + ": " + error, false;
  } else {
    for (const auto& mesh : model.meshes)
      for (const auto& prim : mesh.primitives)
        if (!append_primitive(model, prim, Mat4{}, t, error))
          return error = file.string() + ": " + error, false;
  }
  return true;
}

}  // namespace

std::shared_ptr<const MeshCollider::Triangles> Physics::load_mesh(const std::string& name,
                                                                  std::string& error) {
  // The returned pointer aims at the triangles but shares ownership of the whole MeshData, so
  // holding the triangles also keeps the Bullet tree alive.
  if (auto it = w_->meshes.find(name); it != w_->meshes.end())
    return std::shared_ptr<const MeshCollider::Triangles>(it->second, &it->second->tris);
  auto data = std::make_shared<MeshData>();
  if (name.empty()) return error = "no mesh is set", nullptr;
  if (!builtin_mesh(name, data->tris)) {
    // A mistyped built-in name gets its own message here instead of being looked for as a file.
    if (name.starts_with("builtin:")) return error = "unknown built-in mesh \"" + name + "\"", nullptr;
    if (!valid_resource_name(name))
      return error = "mesh name \"" + name + "\" is not a valid asset name", nullptr;
    std::filesystem::path file = game_.manifest().dir / "assets" / name;
    if (!std::filesystem::is_regular_file(file))
      return error = "mesh file " + file.string() + " is missing", nullptr;
    if (!load_gltf(file, data->tris, error)) return nullptr;
  }
  // Also guards vertices[0] below: every index was checked against a vertex count, so having
  // indices means having at least one vertex.
  if (data->tris.indices.empty()) return error = "mesh \"" + name + "\" has no triangles", nullptr;
  Bounds b{data->tris.vertices[0], data->tris.vertices[0]};
  for (Vec3 v : data->tris.vertices) {
    b.min = {std::min(b.min.x, v.x), std::min(b.min.y, v.y), std::min(b.min.z, v.z)};
    b.max = {std::max(b.max.x, v.x), std::max(b.max.y, v.y), std::max(b.max.z, v.z)};
  }
  data->local_bounds = b;
  static_assert(sizeof(Vec3) == 3 * sizeof(btScalar), "mesh vertices are handed to Bullet as they are");
  // Bullet keeps pointers into these two vectors rather than copying them, so they must not be
  // resized or freed while the shape exists. The counts are triangles and vertices, each with its
  // stride in bytes.
  data->array = std::make_unique<btTriangleIndexVertexArray>(
      static_cast<int>(data->tris.indices.size() / 3), reinterpret_cast<int*>(data->tris.indices.data()),
      static_cast<int>(3 * sizeof(uint32_t)), static_cast<int>(data->tris.vertices.size()),
      reinterpret_cast<btScalar*>(data->tris.vertices.data()), static_cast<int>(sizeof(Vec3)));
  // The flag asks Bullet for quantized, more compact tree nodes.
  data->shape = std::make_unique<btBvhTriangleMeshShape>(data->array.get(), true);
  // Reached only on success; MeshCollider::load relies on finding this entry straight after the
  // call.
  w_->meshes.emplace(name, data);
  return std::shared_ptr<const MeshCollider::Triangles>(data, &data->tris);
}

}  // namespace sg
