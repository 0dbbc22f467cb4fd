/*
 * Draws a game's frame record into an offscreen framebuffer, which can then be copied to the
 * window or read back. init() has to succeed, with a GL context current, before draw() is called.
 * draw() runs the camera passes with the mesh program, then the GUI and UI layers with the flat
 * program, whose quads and text all go through one vertex buffer. Textures, meshes and font
 * atlases are uploaded when first drawn and stay in Impl until it is destroyed. Copying and
 * reading use the size and pixels the last draw() left.
 */
#include "app/gl_renderer.hpp"

#include <epoxy/gl.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "app/font_atlas.hpp"
#include "app/gl_shaders.hpp"
#include "platform/presentation/gui.hpp"
#include "platform/presentation/render.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

namespace {

constexpr float kLineSpacing = 1.2f;  // line height over font size

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  // Number of indices, not of vertices, as glDrawElements wants it.
  GLsizei count = 0;
  uint32_t revision = 0;  // of the vertices uploaded
};

/// How a 2D quad samples its texture.
struct FlatOptions {
  bool alpha_only = false;  // a font atlas: coverage in the red channel
  bool radial = false;      // an image filled clockwise from the top up to `fill`
  // Goes with `radial` only: horizontal and vertical fills shrink the quad and its texture range
  // instead.
  float fill = 1;
};

}  // namespace

struct GlRenderer::Impl {
  GLuint mesh_prog = 0, flat_prog = 0;
  GLuint quad_vao = 0, quad_vbo = 0;
  GLuint fbo = 0, color_rb = 0, depth_rb = 0;
  int fb_w = 0, fb_h = 0;
  // One opaque white pixel, bound wherever there is no texture, so plain coloured shapes take the
  // same path as textured ones.
  GLuint white = 0;
  // Keyed by address. A texture that could not be loaded is stored as `white`, so its file is not
  // tried again each frame.
  std::unordered_map<const Texture*, GLuint> textures;
  std::unordered_map<const Mesh*, GpuMesh> meshes;
  // One mesh shared by all sprites; it is uploaded through mesh() like any other.
  std::shared_ptr<Mesh> sprite_quad = make_builtin_mesh("quad");
  FontAtlases fonts;
  GLsizeiptr quad_capacity = 0;        // bytes of quad_vbo
  // `scratch` belongs to quad() and `glyphs` to text(). They are members so that their memory is
  // reused from one draw to the next.
  std::vector<float> scratch, glyphs;  // 2D vertices being assembled
  // Uniform locations of flat_prog, looked up once in init(). GL ignores a uniform set at location
  // -1.
  struct {
    GLint color = -1, alpha_only = -1, radial = -1, center = -1, fill = -1;
  } flat_u;

  // Needs the context still current, as does the `fonts` member, which is destroyed after this
  // body.
  ~Impl() {
    // Some entries may hold `white`, which is deleted again below; GL ignores names that no longer
    // exist, and zeros, so this also works after a failed init().
    for (auto& [t, id] : textures) glDeleteTextures(1, &id);
    for (auto& [m, g] : meshes) {
      glDeleteBuffers(1, &g.vbo);
      glDeleteBuffers(1, &g.ibo);
      glDeleteVertexArrays(1, &g.vao);
    }
    glDeleteTextures(1, &white);
    glDeleteBuffers(1, &quad_vbo);
    glDeleteVertexArrays(1, &quad_vao);
    glDeleteRenderbuffers(1, &color_rb);
    glDeleteRenderbuffers(1, &depth_rb);
    glDeleteFramebuffers(1, &fbo);
    glDeleteProgram(mesh_prog);
    glDeleteProgram(flat_prog);
  }

  // Makes a texture from tightly packed RGBA rows and leaves it bound to the active texture unit.
  GLuint upload(int w, int h, const uint8_t* rgba) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Without clamping, linear filtering at an edge would blend in texels from the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The minifying filter above reads mipmaps; without them the texture would be incomplete and
    // could not be sampled properly. They are built from the image, so this comes after
    // glTexImage2D.
    glGenerateMipmap(GL_TEXTURE_2D);
    return id;
  }

  // Returns the GL texture for `t`, uploading it on first use. Pixels in memory win over a file,
  // and `white` is the answer for null, for a texture with neither and for a file that does not
  // load.
  GLuint texture(const Texture* t) {
    if (!t) return white;
    auto it = textures.find(t);
    if (it != textures.end()) return it->second;
    GLuint id = white;
    if (!t->rgba.empty()) {
      id = upload(t->width, t->height, t->rgba.data());
    } else if (!t->file.empty()) {
      int w = 0, h = 0, n = 0;
      // The 4 asks for RGBA whatever the file holds, which is the layout upload() expects; `n`
      // only receives the file's own channel count.
      if (stbi_uc* px = stbi_load(t->file.string().c_str(), &w, &h, &n, 4)) {
        id = upload(w, h, px);
        stbi_image_free(px);
      }
    }
    textures[t] = id;
    return id;
  }

  // Returns the GPU copy of `m`, creating it on first use and refreshing its vertices when the
  // revision differs. The index buffer is never refreshed, so a deformation may move vertices but
  // must keep their number and the triangles.
  GpuMesh& mesh(const Mesh* m) {
    auto it = meshes.find(m);
    if (it != meshes.end()) {
      if (it->second.revision != m->revision) {  // deformed since: the vertices again, same count
        glBindBuffer(GL_ARRAY_BUFFER, it->second.vbo);
        glBufferSubData(GL_ARRAY_BUFFER, 0,
                        static_cast<GLsizeiptr>(m->vertices.size() * sizeof(Mesh::Vertex)),
                        m->vertices.data());
        it->second.revision = m->revision;
      }
      return it->second;
    }
    GpuMesh g;
    g.revision = m->revision;
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m->vertices.size() * sizeof(Mesh::Vertex)),
                 m->vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &g.ibo);
    // The vertex array bound above records this binding, so drawing later needs only g.vao.
    // Binding the index buffer with no vertex array bound would lose that link.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m->indices.size() * sizeof(uint32_t)),
                 m->indices.data(), GL_STATIC_DRAW);
    auto stride = static_cast<GLsizei>(sizeof(Mesh::Vertex));
    // Locations 0, 1 and 2 take position, normal and uv from the interleaved vertices; the mesh
    // shader's inputs have to use the same numbers.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Mesh::Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Mesh::Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Mesh::Vertex, uv)));
    g.count = static_cast<GLsizei>(m->indices.size());
    // Unbound so that later index buffer bindings cannot alter this vertex array.
    glBindVertexArray(0);
    // References into an unordered_map survive rehashing, so the result stays valid when more
    // meshes are added.
    return meshes[m] = g;
  }

  // ----- 2D drawing, in pixels from the bottom left.

  /// Appends one quad's two triangles (x, y, u, v per vertex); v0 is the texture row at the top edge (y1).
  static void push_quad(std::vector<float>& out, float x0, float y0, float x1, float y1, float u0, float v0,
                        float u1, float v1) {
    // Both triangles share the diagonal from (x0, y0) to (x1, y1). The v values are crossed, v1 at
    // y0 and v0 at y1, because y runs up while texture rows run down from the image's top.
    out.insert(out.end(), {x0, y0, u0, v1, x1, y0, u1, v1, x1, y1, u1, v0,
                           x0, y0, u0, v1, x1, y1, u1, v0, x0, y1, u0, v0});
  }

  /// Draws triangles of 2D vertices with one texture and colour.
  void flat_draw(const std::vector<float>& verts, GLuint tex, Color c, const FlatOptions& o, Vec2 center) {
    // Relies on draw() having bound flat_prog and quad_vao; it sets only the buffer contents,
    // texture and uniforms.
    if (verts.empty()) return;
    auto bytes = static_cast<GLsizeiptr>(verts.size() * sizeof(float));
    glBindBuffer(GL_ARRAY_BUFFER, quad_vbo);
    // The buffer grows to the largest batch seen and never shrinks. glBufferData keeps the same
    // buffer name, so the attribute pointers set in init() still hold.
    if (bytes > quad_capacity) {
      glBufferData(GL_ARRAY_BUFFER, bytes, verts.data(), GL_DYNAMIC_DRAW);
      quad_capacity = bytes;
    } else {
      glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, verts.data());
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    glUniform4f(flat_u.color, c.r, c.g, c.b, c.a);
    glUniform1i(flat_u.alpha_only, o.alpha_only ? 1 : 0);
    glUniform1i(flat_u.radial, o.radial ? 1 : 0);
    glUniform2f(flat_u.center, center.x, center.y);
    glUniform1f(flat_u.fill, o.fill);
    // Each vertex is four floats, so one quad's 24 floats make 6 vertices.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size() / 4));
  }

  void quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, GLuint tex,
            Color c, const FlatOptions& o = {}) {
    // The quad's middle goes along as the centre about which a radial fill turns.
    scratch.clear();
    push_quad(scratch, x0, y0, x1, y1, u0, v0, u1, v1);
    flat_draw(scratch, tex, c, o, {(x0 + x1) / 2, (y0 + y1) / 2});
  }

  void rect(ViewRect r, GLuint tex, Color c) {
    // The whole texture, with its first row at the top edge of `r`.
    quad(r.x, r.y, r.x + r.width, r.y + r.height, 0, 0, 1, 1, tex, c);
  }

  /// Draws text inside `r` (pixels from the bottom left) with an alignment; lines break at '\n'
  /// and, with `wrap`, at spaces that would run past the right edge.
  void text(ViewRect r, std::string_view s, const Font* f, int size, Color c, TextAnchor align, bool wrap) {
    if (s.empty()) return;
    FontAtlas* a = fonts.get(f, size > 0 ? size : kDefaultFontSize);
    if (!a) return;
    // There is at least one line, and each '\n' opens another, so "a\n" counts as two lines when
    // the block is aligned.
    std::vector<std::vector<int>> lines(1);
    for (int cp : codepoints(s)) {
      if (cp == '\n') {
        lines.emplace_back();
        continue;
      }
      lines.back().push_back(cp);
      // Checked after each character. A space never triggers a break, so trailing spaces may hang
      // over the edge.
      if (wrap && cp != ' ' && a->width(lines.back()) > r.width) {
        auto& l = lines.back();
        // Searching backwards finds the last space, and sp.base() points just past it. If "ab cd"
        // overflows at 'd', `rest` becomes "cd" and the line is cut to "ab", dropping the space. A
        // word with no space before it stays whole and runs over.
        auto sp = std::find(l.rbegin(), l.rend(), ' ');
        if (sp != l.rend()) {
          std::vector<int> rest(sp.base(), l.end());
          l.erase(sp.base() - 1, l.end());
          // May reallocate `lines`, so `l` must not be used after this.
          lines.push_back(std::move(rest));
        }
      }
    }
    float line_h = static_cast<float>(a->size) * kLineSpacing;
    float block_h = line_h * static_cast<float>(lines.size());
    // The alignment values run in rows of three: 5 gives column 2 and row 1, that is right-aligned
    // and vertically centred.
    int col = static_cast<int>(align) % 3, row = static_cast<int>(align) / 3;
    glyphs.clear();              // every glyph of the text goes out in one draw
    float top = r.y + r.height;  // GL pixels, y up
    // `top` is the upper edge of the whole block. With r.y 100, height 60 and a block of 24, the
    // middle row gives 142, so the text spans 118 to 142 around the centre 130.
    if (row == 1) top = r.y + (r.height + block_h) / 2;
    if (row == 2) top = r.y + block_h;
    for (size_t i = 0; i < lines.size(); ++i) {
      float w = a->width(lines[i]);
      float x = r.x + (col == 0 ? 0 : (col == 1 ? (r.width - w) / 2 : r.width - w));
      float baseline_down = a->ascent + line_h * static_cast<float>(i);
      // stbtt_GetBakedQuad moves `px` on by each glyph's advance, the same advances that width()
      // summed to find `x`.
      float px = x, py = 0;  // baked quads are in y-down space relative to the baseline
      for (int cp : lines[i]) {
        if (cp < kFirstGlyph || cp >= kFirstGlyph + kGlyphCount) continue;
        stbtt_aligned_quad q;
        stbtt_GetBakedQuad(a->glyphs.data(), a->side, a->side, cp - kFirstGlyph, &px, &py, &q, 1);
        // Flips the quad to y up: with the baseline at 100, q.y0 = -12 and q.y1 = 3 become a top
        // of 112 and a bottom of 97. q.t0 is the glyph's top row, which matches push_quad's v0.
        float y0 = top - baseline_down - q.y1, y1 = top - baseline_down - q.y0;
        push_quad(glyphs, q.x0, y0, q.x1, y1, q.s0, q.t0, q.s1, q.t1);
      }
    }
    // The first option is `alpha_only`, needed because an atlas holds coverage in red and no
    // colour.
    flat_draw(glyphs, a->texture, c, {true}, {});
  }
};

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, because unique_ptr cannot delete an incomplete type.
GlRenderer::~GlRenderer() = default;

// Builds what the 2D pass needs: programs, quad buffer, uniform locations and the white pixel. The
// framebuffer waits for draw(), which knows the size.
bool GlRenderer::init(std::string& error) {
  Impl& m = *impl_;
  m.mesh_prog = link_program(kMeshShader, error);
  m.flat_prog = link_program(kFlatShader, error);
  if (!m.mesh_prog || !m.flat_prog) return false;
  glGenVertexArrays(1, &m.quad_vao);
  glBindVertexArray(m.quad_vao);
  glGenBuffers(1, &m.quad_vbo);
  glBindBuffer(GL_ARRAY_BUFFER, m.quad_vbo);
  // Room for one quad, 6 vertices of 4 floats; flat_draw() enlarges it for longer text.
  m.quad_capacity = 24 * sizeof(float);
  glBufferData(GL_ARRAY_BUFFER, m.quad_capacity, nullptr, GL_DYNAMIC_DRAW);
  // The order must follow the fields of flat_u: color, alpha_only, radial, center, fill.
  m.flat_u = {glGetUniformLocation(m.flat_prog, "u_color"), glGetUniformLocation(m.flat_prog, "u_alpha_only"),
              glGetUniformLocation(m.flat_prog, "u_radial"), glGetUniformLocation(m.flat_prog, "u_center"),
              glGetUniformLocation(m.flat_prog, "u_fill")};
  glEnableVertexAttribArray(0);
  // These pointers capture the buffer bound now, quad_vbo. A vertex is 16 bytes: x and y first,
  // then u and v at byte 8.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                        reinterpret_cast<void*>(2 * sizeof(float)));
  glBindVertexArray(0);
  const uint8_t white[4] = {255, 255, 255, 255};
  m.white = m.upload(1, 1, white);
  return true;
}

void GlRenderer::draw(Game& game, int width, int height) {
  Impl& m = *impl_;
  // Storage is made again only when the size changes; the GL names are created once and reused.
  if (width != m.fb_w || height != m.fb_h) {
    if (!m.fbo)
      glGenFramebuffers(1, &m.fbo), glGenRenderbuffers(1, &m.color_rb), glGenRenderbuffers(1, &m.depth_rb);
    glBindRenderbuffer(GL_RENDERBUFFER, m.color_rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, m.depth_rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, m.fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m.color_rb);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m.depth_rb);
    m.fb_w = width, m.fb_h = height;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, m.fbo);
  glViewport(0, 0, width, height);
  // glClear obeys the scissor box, so it has to be off for the whole framebuffer to be cleared.
  // Areas that no camera covers stay black.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_CULL_FACE);  // the built-in meshes are two-sided: winding does not matter
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  // ----- 3D passes.
  Presentation& pres = presentation_of(game);
  const Screen& screen = screen_of(game);
  // Framebuffer pixels per screen pixel. A screen 800 wide drawn at 1600 gives 2, so a pass
  // starting at x 100 lands at 200. The lower bound of 1 prevents a division by zero.
  float sx = static_cast<float>(width) / static_cast<float>(std::max(1, screen.width));
  float sy = static_cast<float>(height) / static_cast<float>(std::max(1, screen.height));
  glUseProgram(m.mesh_prog);
  GLint u_mvp = glGetUniformLocation(m.mesh_prog, "u_mvp"),
        u_model = glGetUniformLocation(m.mesh_prog, "u_model");
  GLint u_color = glGetUniformLocation(m.mesh_prog, "u_color"),
        u_lit = glGetUniformLocation(m.mesh_prog, "u_lit");
  glUniform1i(glGetUniformLocation(m.mesh_prog, "u_tex"), 0);
  // Lights: the first directional light (or a soft default sun), and point lights.
  Vec3 sun_dir = Vec3{0.3f, -1, 0.5f}.normalized();
  Color sun{0.85f, 0.85f, 0.8f, 1};
  bool have_sun = false;
  std::vector<float> ppos, pcol, prange;
  // Only the first directional light counts, and it replaces the default sun. Other kinds are
  // taken as point lights in list order until kMaxPointLights is reached; the rest are dropped.
  for (const LightItem& l : pres.lights()) {
    if (l.kind == Light::Kind::Directional) {
      if (!have_sun)
        sun_dir = l.direction,
        sun = {l.color.r * l.intensity, l.color.g * l.intensity, l.color.b * l.intensity, 1}, have_sun = true;
    } else if (prange.size() < kMaxPointLights) {
      ppos.insert(ppos.end(), {l.position.x, l.position.y, l.position.z});
      pcol.insert(pcol.end(), {l.color.r * l.intensity, l.color.g * l.intensity, l.color.b * l.intensity});
      // Zero or negative ranges still reach the shader as a positive number.
      prange.push_back(std::max(0.01f, l.range));
    }
  }
  glUniform3f(glGetUniformLocation(m.mesh_prog, "u_sun_dir"), sun_dir.x, sun_dir.y, sun_dir.z);
  glUniform3f(glGetUniformLocation(m.mesh_prog, "u_sun_color"), sun.r, sun.g, sun.b);
  glUniform3f(glGetUniformLocation(m.mesh_prog, "u_ambient"), 0.35f, 0.35f, 0.4f);
  glUniform1i(glGetUniformLocation(m.mesh_prog, "u_point_count"), static_cast<GLint>(prange.size()));
  if (!prange.empty()) {
    auto n = static_cast<GLsizei>(prange.size());
    glUniform3fv(glGetUniformLocation(m.mesh_prog, "u_point_pos"), n, ppos.data());
    glUniform3fv(glGetUniformLocation(m.mesh_prog, "u_point_color"), n, pcol.data());
    glUniform1fv(glGetUniformLocation(m.mesh_prog, "u_point_range"), n, prange.data());
  }
  glActiveTexture(GL_TEXTURE0);
  // Passes are drawn in list order, so a later camera covers an earlier one where they overlap.
  for (const CameraPass& pass : pres.passes()) {
    auto px = static_cast<GLint>(pass.pixels.x * sx), py = static_cast<GLint>(pass.pixels.y * sy);
    auto pw = static_cast<GLsizei>(pass.pixels.width * sx),
         ph = static_cast<GLsizei>(pass.pixels.height * sy);
    glViewport(px, py, pw, ph);
    // The viewport does not limit glClear; the scissor box keeps each pass's clearing inside its
    // own rectangle.
    glScissor(px, py, pw, ph);
    glEnable(GL_SCISSOR_TEST);
    if (!pass.clear_depth_only) {
      glClearColor(pass.background.r, pass.background.g, pass.background.b, pass.background.a);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
      // Keeps the colours of earlier passes, so this camera's items are drawn over them without
      // being hidden by their depth.
      glClear(GL_DEPTH_BUFFER_BIT);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Applied right to left: the item's world matrix first, then the view, then the projection.
    Mat4 vp = pass.projection * pass.view;
    // Each pass owns a consecutive run of the shared item list.
    for (size_t i = pass.first_item; i < pass.first_item + pass.item_count; ++i) {
      const DrawItem& it = pres.items()[i];
      const Mesh* mesh = it.kind == DrawItem::Kind::Sprite ? m.sprite_quad.get() : it.mesh;
      if (!mesh || mesh->indices.empty()) continue;
      Mat4 mvp = vp * it.world;
      glUniformMatrix4fv(u_mvp, 1, GL_FALSE, mvp.m);
      glUniformMatrix4fv(u_model, 1, GL_FALSE, it.world.m);
      glUniform4f(u_color, it.color.r, it.color.g, it.color.b, it.color.a);
      glUniform1i(u_lit, it.unlit ? 0 : 1);
      glBindTexture(GL_TEXTURE_2D, m.texture(it.texture));
      // On first use this leaves no vertex array bound, so the bind has to follow it.
      GpuMesh& g = m.mesh(mesh);
      glBindVertexArray(g.vao);
      glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
    }
  }
  glBindVertexArray(0);
  // The 2D layers cover the full framebuffer and overlap by drawing order alone, so the last
  // pass's scissor box and the depth test must both be off.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);

  // ----- The GUI beneath the UI, the UI, then the rest of the GUI over it: 2D in the screen's pixels,
  // scaled to the framebuffer.
  glViewport(0, 0, width, height);
  glUseProgram(m.flat_prog);
  glBindVertexArray(m.quad_vao);
  // Positions are given in screen pixels, not framebuffer pixels, so the layout keeps its
  // proportions at any output size.
  glUniform2f(glGetUniformLocation(m.flat_prog, "u_screen"), static_cast<float>(screen.width),
              static_cast<float>(screen.height));
  glUniform1i(glGetUniformLocation(m.flat_prog, "u_tex"), 0);
  // The GUI's draws of the world's view (crosshair, scope, controls) go beneath the UI, the rest over it.
  Gui* gui = game.service<Gui>();
  // Sorted once and walked twice, for the draws under the UI and those over it.
  const std::vector<const GuiDraw*> gui_order = gui ? gui->sorted() : std::vector<const GuiDraw*>{};
  auto draw_gui = [&](bool under_ui) {
    auto h = static_cast<float>(screen.height);
    // GUI rectangles are measured down from the top left. On a screen 600 high, y 10 with height
    // 50 becomes a bottom edge at 540.
    auto to_gl = [h](Rect r) { return ViewRect{r.x, h - r.y - r.height, r.width, r.height}; };
    auto tinted = [](Color a, Color b) { return Color{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; };
    for (const GuiDraw* d : gui_order) {
      if (d->under_ui != under_ui) continue;
      ViewRect r = to_gl(d->rect);
      switch (d->kind) {
        case GuiDraw::Kind::Texture:
          m.rect(r, m.texture(d->texture), d->tint);
          break;
        case GuiDraw::Kind::Button:
        case GuiDraw::Kind::Box:
          if (d->texture)
            m.rect(r, m.texture(d->texture), d->tint);
          else
            m.rect(
                r, m.white,
                tinted(d->pressed ? Color{0.5f, 0.5f, 0.5f, 0.8f} : Color{0.2f, 0.2f, 0.2f, 0.7f}, d->tint));
          // Boxes and buttons go on to the label case for their text. The kind test there stops
          // their texture from being drawn a second time.
          [[fallthrough]];
        case GuiDraw::Kind::Label:
          if (d->kind == GuiDraw::Kind::Label && d->texture) m.rect(r, m.texture(d->texture), d->tint);
          m.text(r, d->text, d->style.font.get(), d->style.font_size, tinted(d->style.text_color, d->tint),
                 d->style.alignment, d->style.word_wrap);
          break;
      }
    }
  };
  // The view's GUI, the UI, the rest of the GUI, then the UI's front layer (an overlay over all).
  auto draw_ui = [&](bool front) {
    auto* ui = game.service<UiSystem>();
    if (!ui) return;
    for (const UiDraw& d : ui->draw_list()) {
      if (d.front != front) continue;
      const ViewRect& r = d.rect;
      switch (d.kind) {
        case UiDraw::Kind::Image: {
          GLuint tex = m.texture(d.texture);
          float f = clamp01(d.fill);
          // Fills crop the image instead of squeezing it. At 0.25, horizontal draws the left
          // quarter with u from 0 to 0.25, and vertical draws the bottom quarter with v from 0.75
          // to 1. Radial keeps the full quad and leaves the cut to the shader.
          if (d.fill_method == "horizontal")
            m.quad(r.x, r.y, r.x + r.width * f, r.y + r.height, 0, 0, f, 1, tex, d.color);
          else if (d.fill_method == "vertical")
            m.quad(r.x, r.y, r.x + r.width, r.y + r.height * f, 0, 1 - f, 1, 1, tex, d.color);
          else if (d.fill_method == "radial")
            m.quad(r.x, r.y, r.x + r.width, r.y + r.height, 0, 0, 1, 1, tex, d.color, {false, true, f});
          else
            m.rect(r, tex, d.color);
          break;
        }
        case UiDraw::Kind::Label:
          m.text(r, d.text, d.font, d.font_size, d.color, d.alignment, true);
          break;
        case UiDraw::Kind::Button:
          m.rect(r, m.white, d.color);
          // The caption is half the button's height, at most 32: a height of 40 gives size 20. The
          // null font selects the default one.
          m.text(r, d.text, nullptr, static_cast<int>(std::min(r.height * 0.5f, 32.0f)),
                 Color{0.1f, 0.1f, 0.1f, 1}, TextAnchor::MiddleCenter, false);
          break;
        case UiDraw::Kind::Slider: {
          // The bar takes the middle 40% of the height, and the filled part is drawn over it from
          // the left.
          ViewRect bar{r.x, r.y + r.height * 0.3f, r.width, r.height * 0.4f};
          m.rect(bar, m.white, Color{0.25f, 0.25f, 0.25f, 0.8f});
          m.rect({bar.x, bar.y, bar.width * d.fill, bar.height}, m.white, d.color);
          break;
        }
      }
    }
  };
  draw_gui(true);
  draw_ui(false);
  draw_gui(false);
  draw_ui(true);
  glBindVertexArray(0);
  glUseProgram(0);
}

void GlRenderer::blit_to_window(int width, int height) {
  Impl& m = *impl_;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // Scales with linear filtering when the window and the frame differ in size.
  glBlitFramebuffer(0, 0, m.fb_w, m.fb_h, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  // Leaves the window's framebuffer bound; draw() and read_pixels() bind their own again.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::vector<uint8_t> GlRenderer::read_pixels(int& width, int& height) {
  Impl& m = *impl_;
  width = m.fb_w, height = m.fb_h;
  std::vector<uint8_t> px(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  // Before the first draw() the size is zero, so the result is empty and save_png() returns false.
  if (px.empty()) return px;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m.fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // GL's rows run bottom up; images run top down.
  size_t row = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> tmp(row);
  // Swaps rows from both ends inwards. With 5 rows it swaps 0 with 4 and 1 with 3, and the middle
  // one stays.
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = px.data() + static_cast<size_t>(y) * row;
    uint8_t* b = px.data() + static_cast<size_t>(height - 1 - y) * row;
    std::memcpy(tmp.data(), a, row), std::memcpy(a, b, row), std::memcpy(b, tmp.data(), row);
  }
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;  // the window is opaque
  return px;
}

bool GlRenderer::save_png(const std::filesystem::path& file) {
  int w = 0, h = 0;
  std::vector<uint8_t> px = read_pixels(w, h);
  if (px.empty()) return false;
  return stbi_write_png(file.string().c_str(), w, h, 4, px.data(), w * 4) != 0;
}

}  // namespace sg
