/*
 * Bakes fonts into coverage textures and turns UTF-8 into the code points that index them.
 * FontAtlases::get() finds an atlas by file and size or builds it from the file bytes, which are
 * shared by every size of that file. FontAtlas::width() and the text drawing both count glyphs
 * from kFirstGlyph, so the baked range and their checks must agree.
 */
#include "app/font_atlas.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/presentation/assets.hpp"

namespace sg {

namespace {

constexpr const char* kDefaultFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace

float FontAtlas::width(const std::vector<int>& cps) const {
  float w = 0;
  for (int cp : cps)
    if (cp >= kFirstGlyph && cp < kFirstGlyph + kGlyphCount)
      w += glyphs[static_cast<size_t>(cp - kFirstGlyph)].xadvance;
  return w;
}

FontAtlases::~FontAtlases() {
  for (auto& [k, f] : atlases_) glDeleteTextures(1, &f.texture);
}

FontAtlas* FontAtlases::get(const Font* f, int size) {
  std::string file = f && !f->file.empty() ? f->file.string() : kDefaultFontFile;
  size = std::clamp(size, 4, 256);
  auto key = std::make_pair(file, size);
  // A texture of 0 marks an entry whose font failed: line order matters below, as the entry is
  // added before the file is read.
  if (auto it = atlases_.find(key); it != atlases_.end()) return it->second.texture ? &it->second : nullptr;
  FontAtlas& a = atlases_[key];
  auto& data = files_[file];
  if (data.empty()) {
    std::ifstream in(file, std::ios::binary);
    data.assign(std::istreambuf_iterator<char>(in), {});
  }
  stbtt_fontinfo info;
  if (data.empty() || !stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)))
    return nullptr;
  a.size = size;
  // Larger glyphs need a larger square: size 40 gets 512, 41 gets 1024, 91 gets 2048.
  a.side = size <= 40 ? 512 : (size <= 90 ? 1024 : 2048);
  a.glyphs.resize(kGlyphCount);
  std::vector<unsigned char> bitmap(static_cast<size_t>(a.side) * static_cast<size_t>(a.side));
  stbtt_BakeFontBitmap(data.data(), 0, static_cast<float>(size), bitmap.data(), a.side, a.side, kFirstGlyph,
                       kGlyphCount, a.glyphs.data());
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  a.ascent = static_cast<float>(ascent) * stbtt_ScaleForPixelHeight(&info, static_cast<float>(size));
  glGenTextures(1, &a.texture);
  glBindTexture(GL_TEXTURE_2D, a.texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, a.side, a.side, 0, GL_RED, GL_UNSIGNED_BYTE, bitmap.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  return &a;
}

std::vector<int> codepoints(std::string_view s) {
  std::vector<int> out;
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    // Stays '?' unless decoded: "é" is C3 A9, so 3 << 6 | 0x29 gives 233. Longer sequences are
    // skipped whole for a single '?', a stray byte costs one.
    int cp = '?';
    size_t len = 1;
    if (c < 0x80)
      cp = c;
    else if ((c & 0xE0) == 0xC0 && i + 1 < s.size())
      cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F), len = 2;
    else if ((c & 0xF0) == 0xE0)
      len = 3;
    else if ((c & 0xF8) == 0xF0)
      len = 4;
    if (cp > 255) cp = '?';
    out.push_back(cp);
    i += len;
  }
  return out;
}

}  // namespace sg
