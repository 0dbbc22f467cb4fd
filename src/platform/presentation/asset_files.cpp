// Asset file readers: WAVE sounds, PNG sizes and animation-set files (glTF meshes are in gltf.cpp).
#include <cstring>
#include <fstream>

#include "platform/base/file_read.hpp"
#include "platform/presentation/assets.hpp"

namespace sg {

namespace {

// Builds an unsigned number from n little-endian bytes by starting at the last, most significant
// one: bytes 10 27 (hex) give 0x2710, which is 10000. n may be at most 4, and the caller must have
// checked that p has that many bytes.
uint32_t le(const unsigned char* p, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

std::shared_ptr<AudioClip> load_wav(const std::filesystem::path& file, std::string& error) {
  std::string data;
  if (!read_regular_file(file, data, error)) return nullptr;  // the error names the file and why
  auto* p = reinterpret_cast<const unsigned char*>(data.data());
  if (data.size() < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0)
    return error = file.string() + ": not a RIFF WAVE file", nullptr;
  int format = 0, channels = 0, rate = 0, bits = 0;
  const unsigned char* samples = nullptr;
  size_t sample_bytes = 0;
  // Chunks are walked by their own sizes, so unknown ones are skipped and "fmt " and "data" may
  // come in either order; the format is judged only after the walk. The loop condition guarantees
  // a full 8-byte chunk header, which also keeps the subtraction below from wrapping.
  for (size_t pos = 12; pos + 8 <= data.size();) {
    uint32_t size = le(p + pos + 4, 4);
    size_t body = pos + 8;
    if (size > data.size() - body)
      size = static_cast<uint32_t>(data.size() - body);  // truncated: use what is there
    if (std::memcmp(p + pos, "fmt ", 4) == 0 && size >= 16) {
      format = static_cast<int>(le(p + body, 2));
      channels = static_cast<int>(le(p + body + 2, 2));
      rate = static_cast<int>(le(p + body + 4, 4));
      bits = static_cast<int>(le(p + body + 14, 2));
      // An extensible header holds its real format code in the first two bytes of the sub-format
      // at offset 24, hence the need for 26 bytes.
      if (format == 0xFFFE && size >= 26) format = static_cast<int>(le(p + body + 24, 2));  // extensible
    } else if (std::memcmp(p + pos, "data", 4) == 0) {
      samples = p + body, sample_bytes = size;
    }
    // Chunks are padded to an even length that their size field leaves out: a 5-byte body takes 6
    // bytes.
    pos = body + size + (size & 1);
  }
  bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  bool flt = format == 3 && bits == 32;
  // These checks also keep the divisors below from being zero. A rate too large for int turns
  // negative in the cast and is refused by rate <= 0.
  if (!samples || channels < 1 || channels > 2 || rate <= 0 || rate > 384000 || !(pcm || flt))
    return error = file.string() + ": unsupported WAVE format (PCM 8/16/24/32-bit or float, mono or stereo)",
           nullptr;
  auto clip = std::make_shared<AudioClip>();
  clip->sample_rate = rate, clip->channels = channels;
  size_t step = static_cast<size_t>(bits / 8);
  // Rounds down to whole frames: 10 bytes of 16-bit stereo are 5 samples, of which 4 are kept.
  size_t n = sample_bytes / step / static_cast<size_t>(channels) * static_cast<size_t>(channels);
  clip->samples.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const unsigned char* s = samples + i * step;
    float v;
    if (flt) {
      uint32_t u = le(s, 4);
      std::memcpy(&v, &u, 4);
    } else if (bits == 8) {
      // 8-bit samples are unsigned with silence at 128, so 0 becomes -1 and 255 about 0.992.
      v = (static_cast<float>(s[0]) - 128.0f) / 128.0f;
    } else {
      // Moves the sample's sign bit to bit 31, so one signed cast and one divisor serve 16, 24 and
      // 32 bits: 16-bit 0x4000 becomes 0x40000000, which is 0.5.
      uint32_t u = le(s, static_cast<int>(step)) << (32 - bits);
      v = static_cast<float>(static_cast<int32_t>(u)) / 2147483648.0f;
    }
    // Float files can hold NaN, infinity or values past full scale; the first two become silence,
    // the last is clamped.
    clip->samples[i] = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
  }
  return clip;
}

bool read_image_size(const std::filesystem::path& file, int& width, int& height, std::string& error) {
  // Only the header is read, so the whole file is not; but what is opened must be a regular file
  // (a pipe would block the frame for good).
  std::error_code ec;
  std::filesystem::file_status st = std::filesystem::status(file, ec);
  if (ec || !std::filesystem::exists(st)) return error = file.string() + ": cannot read the file", false;
  if (std::filesystem::is_directory(st)) return error = file.string() + ": is a folder, not a file", false;
  if (!std::filesystem::is_regular_file(st))
    return error = file.string() +
                   ": is not a regular file (a pipe, device or socket); only regular files are read",
           false;
  std::ifstream in(file, std::ios::binary);
  if (!in) return error = file.string() + ": cannot read the file", false;
  // The 24 bytes are the 8-byte signature, the first chunk's length and type, then width at 16 and
  // height at 20.
  unsigned char h[24] = {};
  if (!in.read(reinterpret_cast<char*>(h), sizeof h))
    return error = file.string() + ": not a PNG file", false;
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (std::memcmp(h, kPng, 8) != 0 || std::memcmp(h + 12, "IHDR", 4) != 0)
    return error = file.string() + ": not a PNG file", false;
  // PNG numbers are big-endian. Each byte is widened to unsigned before its shift, so a high top
  // byte can't run into an int's sign bit.
  auto be = [&](int at) {
    return (uint32_t{h[at]} << 24) | (uint32_t{h[at + 1]} << 16) | (uint32_t{h[at + 2]} << 8) | h[at + 3];
  };
  uint32_t w = be(16), hh = be(20);
  constexpr uint32_t kMaxSide = 16384;  // pixels; larger is a damaged or hostile header
  if (w == 0 || hh == 0 || w > kMaxSide || hh > kMaxSide)
    return error = file.string() + ": bad image size", false;
  // The outputs are written only here, so a failed call leaves the caller's width and height as
  // they were.
  width = static_cast<int>(w), height = static_cast<int>(hh);
  return true;
}

std::shared_ptr<AnimSet> load_anim_set(const std::filesystem::path& file, std::string& error) {
  std::string text;
  if (!read_regular_file(file, text, error)) return nullptr;
  return parse_anim_set(text, file.string(), error);
}

}  // namespace sg
