// glTF meshes: the triangles of every primitive of the file's first mesh, merged into one.
//
// The reader's implementation is compiled here, without its image codec (the build defines
// TINYGLTF_NO_STB_IMAGE for the engine): meshes are all the engine reads of a file (here and for
// mesh colliders), so the pictures a file carries are skipped, and a headless run maps no image
// library.
#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>

#include <algorithm>
#include <cstring>

#include "platform/base/file_read.hpp"
#include "platform/presentation/assets.hpp"

namespace sg {

namespace {

/// The reader's file access, the file and its external buffers alike: regular files only, of at
/// most the size a data file may have (a pipe would block, a link to an endless file never end).
bool read_whole_file(std::vector<unsigned char>* out, std::string* err, const std::string& path, void*) {
  std::string bytes, error;
  if (!read_regular_file(path, bytes, error)) {
    if (err) *err += error + "\n";
    return false;
  }
  out->assign(bytes.begin(), bytes.end());
  return true;
}

/// Reads element `i` of a float accessor with `n` components; false when out of range.
bool read_floats(const tinygltf::Model& m, const tinygltf::Accessor& a, size_t i, int n, float* out) {
  if (a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || a.bufferView < 0 ||
      static_cast<size_t>(a.bufferView) >= m.bufferViews.size())
    return false;
  const auto& view = m.bufferViews[static_cast<size_t>(a.bufferView)];
  if (view.buffer < 0 || static_cast<size_t>(view.buffer) >= m.buffers.size()) return false;
  const auto& buf = m.buffers[static_cast<size_t>(view.buffer)].data;
  size_t stride = view.byteStride ? view.byteStride : sizeof(float) * static_cast<size_t>(n);
  size_t at = view.byteOffset + a.byteOffset + i * stride;
  if (at + sizeof(float) * static_cast<size_t>(n) > buf.size() || i >= a.count) return false;
  std::memcpy(out, buf.data() + at, sizeof(float) * static_cast<size_t>(n));
  return true;
}

bool read_index(const tinygltf::Model& m, const tinygltf::Accessor& a, size_t i, uint32_t& out) {
  if (a.bufferView < 0 || static_cast<size_t>(a.bufferView) >= m.bufferViews.size() || i >= a.count)
    return false;
  const auto& view = m.bufferViews[static_cast<size_t>(a.bufferView)];
  if (view.buffer < 0 || static_cast<size_t>(view.buffer) >= m.buffers.size()) return false;
  const auto& buf = m.buffers[static_cast<size_t>(view.buffer)].data;
  size_t size = a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE    ? 1
                : a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ? 2
                : a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT   ? 4
                                                                            : 0;
  if (!size) return false;
  size_t at = view.byteOffset + a.byteOffset + i * (view.byteStride ? view.byteStride : size);
  if (at + size > buf.size()) return false;
  out = 0;
  for (size_t b = 0; b < size; ++b) out |= uint32_t{buf[at + b]} << (8 * b);
  return true;
}

}  // namespace

std::shared_ptr<Mesh> load_gltf_mesh(const std::filesystem::path& file, std::string& error) {
  tinygltf::TinyGLTF loader;
  // Pictures inside the file are left as they are (their bytes are not even decoded).
  loader.SetImageLoader([](tinygltf::Image*, int, std::string*, std::string*, int, int, const unsigned char*,
                           int, void*) { return true; },
                        nullptr);
  loader.SetFsCallbacks({&tinygltf::FileExists, &tinygltf::ExpandFilePath, &read_whole_file,
                         &tinygltf::WriteWholeFile, nullptr});
  tinygltf::Model model;
  std::string err, warn;
  bool binary = file.extension() == ".glb";
  bool ok = binary ? loader.LoadBinaryFromFile(&model, &err, &warn, file.string())
                   : loader.LoadASCIIFromFile(&model, &err, &warn, file.string());
  if (!ok) return error = file.string() + ": " + (err.empty() ? "cannot read glTF" : err), nullptr;
  if (model.meshes.empty()) return error = file.string() + ": no mesh in the file", nullptr;
  auto mesh = std::make_shared<Mesh>();
  for (const auto& prim : model.meshes.front().primitives) {
    if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) continue;
    auto pos_it = prim.attributes.find("POSITION");
    if (pos_it == prim.attributes.end()) continue;
    auto accessor = [&](int i) -> const tinygltf::Accessor* {
      return i >= 0 && static_cast<size_t>(i) < model.accessors.size()
                 ? &model.accessors[static_cast<size_t>(i)]
                 : nullptr;
    };
    const auto* pos = accessor(pos_it->second);
    if (!pos) return error = file.string() + ": bad POSITION accessor", nullptr;
    auto nit = prim.attributes.find("NORMAL");
    auto uit = prim.attributes.find("TEXCOORD_0");
    const auto* nor = nit == prim.attributes.end() ? nullptr : accessor(nit->second);
    const auto* uv = uit == prim.attributes.end() ? nullptr : accessor(uit->second);
    uint32_t base = static_cast<uint32_t>(mesh->vertices.size());
    for (size_t i = 0; i < pos->count; ++i) {
      Mesh::Vertex v;
      if (!read_floats(model, *pos, i, 3, &v.position.x))
        return error = file.string() + ": POSITION data out of range", nullptr;
      if (nor) read_floats(model, *nor, i, 3, &v.normal.x);
      if (uv) read_floats(model, *uv, i, 2, &v.uv.x);
      mesh->vertices.push_back(v);
    }
    if (const auto* idx = accessor(prim.indices)) {
      for (size_t i = 0; i < idx->count; ++i) {
        uint32_t k = 0;
        if (!read_index(model, *idx, i, k) || k >= pos->count)
          return error = file.string() + ": index out of range", nullptr;
        mesh->indices.push_back(base + k);
      }
    } else {
      for (uint32_t i = 0; i < pos->count; ++i) mesh->indices.push_back(base + i);
    }
  }
  mesh->indices.resize(mesh->indices.size() / 3 * 3);
  if (mesh->vertices.empty()) return error = file.string() + ": no triangles in the first mesh", nullptr;
  mesh->compute_bounds();
  return mesh;
}

}  // namespace sg
