// The renderer's shader programs: lit, textured meshes, and 2D quads in the screen's pixels (images,
// fills, colours, text). Their GLSL stays within the language of OpenGL ES 3.0.
#pragma once

#include <epoxy/gl.h>

#include <string>

namespace sg {

/// A program's two stages, as GLSL text.
struct ShaderSources {
  const char* vertex;
  const char* fragment;
};

/// Meshes: a texture times a colour, lit (unless told not to) by a sun, an ambient light and up to
/// kMaxPointLights point lights.
extern const ShaderSources kMeshShader;
/// The size of the mesh shader's arrays of point lights.
inline constexpr int kMaxPointLights = 8;
/// 2D quads: a texture (or a font atlas's coverage) times a colour, filled radially when asked.
extern const ShaderSources kFlatShader;

/// Compiles and links `s`; 0 when it does not link (with the info logs of what failed appended to
/// `error`).
GLuint link_program(const ShaderSources& s, std::string& error);

}  // namespace sg
