// The renderer's fonts: a font's Latin-1 glyphs baked, once per file and pixel size, into a texture
// of coverage, and the UTF-8 text drawn with them.
#pragma once

#include <epoxy/gl.h>
#include <stb_truetype.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sg {

struct Font;

inline constexpr int kFirstGlyph = 32, kGlyphCount = 224;  // Latin-1: space .. ÿ

/// One font at one size: its glyphs baked into a texture, coverage in the red channel.
struct FontAtlas {
  GLuint texture = 0;
  int size = 0, side = 0;
  float ascent = 0;
  std::vector<stbtt_bakedchar> glyphs;

  /// The width in pixels of a line of code points (those it has no glyph for take none).
  float width(const std::vector<int>& cps) const;
};

/// The atlases baked so far, by font file and size, and the font files read for them. Its GL
/// textures are deleted with it (the context must still be current).
class FontAtlases {
 public:
  FontAtlases() = default;
  ~FontAtlases();
  FontAtlases(const FontAtlases&) = delete;
  FontAtlases& operator=(const FontAtlases&) = delete;

  /// The atlas of `f` (the default font without one or without a file) at `size` pixels (4 to
  /// 256), baked on first use; null when the font cannot be read (remembered, not tried again).
  FontAtlas* get(const Font* f, int size);

 private:
  std::map<std::pair<std::string, int>, FontAtlas> atlases_;
  std::map<std::string, std::vector<unsigned char>> files_;
};

/// Decodes UTF-8 into Latin-1 code points (others become '?').
std::vector<int> codepoints(std::string_view s);

}  // namespace sg
