/*
 * Keeps the GLSL text of two programs and turns a vertex and fragment pair into a linked OpenGL
 * program. link_program sends both stages through compile, which fits the version line to the
 * current context, and every status check appends to one error string. A stage that fails to
 * compile does not stop the work: its log is kept and the failed link yields 0. A context must be
 * current on the calling thread.
 */
#include "app/gl_shaders.hpp"

namespace sg {

namespace {

constexpr const char* kMeshVs = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_nrm;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_mvp;
uniform mat4 u_model;
out vec3 v_world;
out vec3 v_nrm;
out vec2 v_uv;
void main() {
  vec4 w = u_model * vec4(a_pos, 1.0);
  v_world = w.xyz;
  v_nrm = mat3(u_model) * a_nrm;
  v_uv = a_uv;
  gl_Position = u_mvp * vec4(a_pos, 1.0);
}
)";

// The 8 in the arrays and in the loop must stay equal to kMaxPointLights. The falloff is squared:
// at distance 5 with range 10, fall is 0.5 and the light counts for 0.25. The 0.0001 floor avoids
// a division by zero when a fragment sits on a light.
constexpr const char* kMeshFs = R"(#version 330 core
precision mediump float;
in vec3 v_world;
in vec3 v_nrm;
in vec2 v_uv;
uniform vec4 u_color;
uniform sampler2D u_tex;
uniform int u_lit;
uniform vec3 u_sun_dir;
uniform vec3 u_sun_color;
uniform vec3 u_ambient;
uniform int u_point_count;
uniform vec3 u_point_pos[8];
uniform vec3 u_point_color[8];
uniform float u_point_range[8];
out vec4 o_color;
void main() {
  vec4 base = u_color * texture(u_tex, v_uv);
  if (base.a < 0.01) discard;
  if (u_lit == 0) { o_color = base; return; }
  vec3 n = normalize(v_nrm);
  vec3 light = u_ambient + u_sun_color * max(dot(n, -u_sun_dir), 0.0);
  for (int i = 0; i < 8; ++i) {
    if (i >= u_point_count) break;
    vec3 d = u_point_pos[i] - v_world;
    float dist = length(d);
    float fall = clamp(1.0 - dist / u_point_range[i], 0.0, 1.0);
    light += u_point_color[i] * max(dot(n, d / max(dist, 0.0001)), 0.0) * fall * fall;
  }
  o_color = vec4(base.rgb * light, base.a);
}
)";

// Pixels map to clip space from the bottom left: on an 800 x 600 screen, (200, 450) becomes (-0.5,
// 0.5).
constexpr const char* kFlatVs = R"(#version 330 core
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
uniform vec2 u_screen;
out vec2 v_uv;
out vec2 v_px;
void main() {
  v_uv = a_uv;
  v_px = a_pos;
  gl_Position = vec4(a_pos / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Giving atan x before y measures the angle from straight up: a point directly right is at 0.25 of
// the turn, one directly left at -0.25, wrapped to 0.75. With u_fill at 0.5 the first stays and
// the second is discarded.
constexpr const char* kFlatFs = R"(#version 330 core
precision mediump float;
in vec2 v_uv;
in vec2 v_px;
uniform sampler2D u_tex;
uniform vec4 u_color;
uniform int u_alpha_only;
uniform int u_radial;
uniform vec2 u_center;
uniform float u_fill;
out vec4 o_color;
void main() {
  vec4 t = texture(u_tex, v_uv);
  if (u_alpha_only == 1) t = vec4(1.0, 1.0, 1.0, t.r);
  if (u_radial == 1) {
    // Filled clockwise from the top.
    float a = atan(v_px.x - u_center.x, v_px.y - u_center.y);
    if (a < 0.0) a += 6.2831853;
    if (a / 6.2831853 > u_fill) discard;
  }
  o_color = t * u_color;
}
)";

}  // namespace

const ShaderSources kMeshShader{kMeshVs, kMeshFs};
const ShaderSources kFlatShader{kFlatVs, kFlatFs};

namespace {

/// Whether a shader or program step succeeded; else appends its info log to `error`.
template <class GetIv, class GetLog>
bool gl_status(GLuint id, GLenum what, GetIv get_iv, GetLog get_log, const char* step, std::string& error) {
  GLint ok = 0;
  get_iv(id, what, &ok);
  if (ok) return true;
  char log[1024] = {};
  get_log(id, sizeof log, nullptr, log);
  // Appends, so the logs of both stages and of the link can stand together.
  error += std::string(step) + ": " + log;
  return false;
}

/// `src` with the version line the context takes: the sources are written for 3.30 core and stay
/// within what GLSL ES 3.00 accepts, so on an OpenGL ES context (WebGL 2) only that line changes.
std::string versioned(const char* src) {
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const bool es = version && std::string(version).rfind("OpenGL ES", 0) == 0;
  std::string text(src);
  // Keeps the text from the newline on, so line numbers in the driver's logs still match the
  // source.
  if (es && text.rfind("#version", 0) == 0) text = "#version 300 es" + text.substr(text.find('\n'));
  return text;
}

GLuint compile(GLenum kind, const char* source, std::string& error) {
  // Must outlive the glShaderSource call, since src points into it.
  const std::string text = versioned(source);
  const char* src = text.c_str();
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  gl_status(s, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, "shader", error);
  return s;
}

}  // namespace

GLuint link_program(const ShaderSources& s, std::string& error) {
  GLuint v = compile(GL_VERTEX_SHADER, s.vertex, error), f = compile(GL_FRAGMENT_SHADER, s.fragment, error);
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // The shaders are still attached, so this only marks them; GL frees them along with the program.
  glDeleteShader(v);
  glDeleteShader(f);
  return gl_status(p, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, " link", error) ? p : 0;
}

}  // namespace sg
