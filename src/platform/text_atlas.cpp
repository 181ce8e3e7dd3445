#include "platform/text_atlas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <unordered_map>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#define BUSLINE_MAP_FONTS 1
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#define BUSLINE_MAP_FONTS 0
#endif

#include "engine/i18n.h"
#include "engine/log.h"
#include "platform/font_lookup.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#include <stb_rect_pack.h>
#include <stb_truetype.h>
#pragma GCC diagnostic pop

namespace busline {
namespace {

// Baked pixel sizes; a run uses the smallest one at least as large as asked and scales it
// down, so glyphs are never magnified much (blurry) or shrunk a lot (aliased).
constexpr std::array<float, 5> kBakedSizes = {14, 20, 28, 40, 56};
constexpr uint32_t kFallback = '?';
// Fixed-width estimate when no font could be read, as a fraction of the pixel size.
constexpr float kEstimateAdvance = 0.55f;
constexpr float kEstimateLineHeight = 1.17f;

struct CodeRange {
  uint32_t first;
  int count;
};
// Printable ASCII, Latin-1, and the punctuation and symbols UI strings tend to use; the letters of
// the other languages come from their catalogues (code_points()).
constexpr CodeRange kRanges[] = {
    {0x20, 95},   {0xA0, 96},  {0x2013, 2}, {0x2018, 2}, {0x201C, 2}, {0x2022, 1}, {0x2026, 1},
    {0x20AC, 1},  {0x2190, 4}, {0x2605, 2}, {0x2713, 1}, {0x2715, 1}, {0x2717, 1}, {0xFFFD, 1},
};

/// A font file's bytes. Mapped rather than read where the system can: once the atlas is baked
/// stb_truetype only looks up the odd kerning pair, so the pages go back to the system
/// (release_pages) and the few touched later come back from the page cache, instead of both
/// faces' files (about 2 MB) staying resident for the whole run.
class FontFile {
 public:
  FontFile() = default;
  FontFile(const FontFile&) = delete;
  FontFile& operator=(const FontFile&) = delete;
  ~FontFile() {
#if BUSLINE_MAP_FONTS
    if (map_) ::munmap(map_, size_);
#endif
  }

  bool open(const std::string& path) {
#if BUSLINE_MAP_FONTS
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      struct stat st {};
      void* m = MAP_FAILED;
      if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= kMaxFontBytes)
        m = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      ::close(fd);
      if (m != MAP_FAILED) {
        map_ = m;
        size_ = static_cast<size_t>(st.st_size);
        return true;
      }
    }
#endif
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff n = in.tellg();
    if (n <= 0 || n > kMaxFontBytes) return false;
    bytes_.resize(static_cast<size_t>(n));
    in.seekg(0);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(bytes_.data()), n));
  }
  const unsigned char* data() const { return map_ ? static_cast<const unsigned char*>(map_) : bytes_.data(); }
  bool empty() const { return !map_ && bytes_.empty(); }
  void release_pages() {
#if BUSLINE_MAP_FONTS
    if (map_) ::madvise(map_, size_, MADV_DONTNEED);
#endif
  }

 private:
  static constexpr std::streamoff kMaxFontBytes = 64 << 20;  // far past any UI font
  void* map_ = nullptr;
#if BUSLINE_MAP_FONTS
  size_t size_ = 0;  ///< bytes mapped
#endif
  std::vector<unsigned char> bytes_;  ///< where the file could not be mapped
};

/// Every code point the atlas bakes, sorted: the ranges above and what the catalogues use.
const std::vector<int>& code_points() {
  static const std::vector<int> all = [] {
    std::vector<int> cps;
    for (const CodeRange& r : kRanges)
      for (int i = 0; i < r.count; ++i) cps.push_back(static_cast<int>(r.first) + i);
    for (uint32_t cp : catalogue_code_points()) cps.push_back(static_cast<int>(cp));
    std::sort(cps.begin(), cps.end());
    cps.erase(std::unique(cps.begin(), cps.end()), cps.end());
    return cps;
  }();
  return all;
}

struct Face {
  FontFile data;
  stbtt_fontinfo info{};
  bool loaded = false;
  int ascent = 0, descent = 0, line_gap = 0;  // font units
  /// Code point → slot in the baked ranges, for every code point the atlas has.
  std::unordered_map<uint32_t, int> slot;
  /// Per slot: glyph index and unscaled advance.
  std::vector<int> glyph, advance;
  std::vector<bool> blank;  ///< Per slot: nothing to draw (spaces).
  /// Kerning by slot pair; the font's pair tables are searched linearly, and UI text is re-laid out every frame.
  mutable std::unordered_map<uint32_t, int> kerning;
  /// Per baked size, per slot: where the glyph sits in the atlas.
  std::array<std::vector<stbtt_packedchar>, kBakedSizes.size()> packed;

  bool load(const std::string& path) {
    if (!data.open(path) || !stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
      log_warn("text: cannot read font " + path);
      return false;
    }
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &line_gap);
    for (int cp : code_points()) {
      int g = stbtt_FindGlyphIndex(&info, cp);
      int adv = 0, lsb = 0;
      stbtt_GetGlyphHMetrics(&info, g, &adv, &lsb);
      slot.emplace(static_cast<uint32_t>(cp), static_cast<int>(glyph.size()));
      glyph.push_back(g);
      advance.push_back(adv);
      blank.push_back(stbtt_IsGlyphEmpty(&info, g) != 0);
    }
    loaded = true;
    return true;
  }
  float scale(float px) const { return px / static_cast<float>(ascent - descent); }
  int kern(int a, int b) const {
    uint32_t key = static_cast<uint32_t>(a) << 16 | static_cast<uint32_t>(b);
    auto it = kerning.find(key);
    if (it != kerning.end()) return it->second;
    int k = stbtt_GetGlyphKernAdvance(&info, glyph[static_cast<size_t>(a)], glyph[static_cast<size_t>(b)]);
    kerning.emplace(key, k);
    return k;
  }
  int slot_of(uint32_t cp) const {
    auto it = slot.find(cp);
    if (it != slot.end() && glyph[it->second] != 0) return it->second;
    return slot.at(kFallback);
  }
};

}  // namespace

uint32_t next_code_point(std::string_view s, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t b0 = byte(i++);
  if (b0 < 0x80) return b0;
  int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : -1;
  if (extra < 0 || b0 >= 0xF8) return 0xFFFD;
  uint32_t cp = b0 & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (byte(i++) & 0x3F);
  }
  return cp;
}

struct TextAtlas::Impl {
  std::array<Face, 2> faces;
  AtlasImage image;
  bool baked = false;
  int revision = 0;

  const Face& face(FontFace f) const { return faces[static_cast<size_t>(f)]; }
  Face& face(FontFace f) { return faces[static_cast<size_t>(f)]; }
  bool ok() const { return faces[0].loaded && faces[1].loaded; }

  float line_width(std::string_view line, float px, FontFace f) const {
    const Face& fc = face(f);
    if (!fc.loaded) {
      size_t n = 0;
      for (size_t i = 0; i < line.size();) { next_code_point(line, i); ++n; }
      return static_cast<float>(n) * kEstimateAdvance * px;
    }
    float scale = fc.scale(px);
    int units = 0;
    int prev = -1;
    for (size_t i = 0; i < line.size();) {
      int s = fc.slot_of(next_code_point(line, i));
      if (prev >= 0) units += fc.kern(prev, s);
      units += fc.advance[s];
      prev = s;
    }
    return static_cast<float>(units) * scale;
  }

  /// Places every face's glyphs at every baked size in a `width` × `max_height` area, then draws
  /// them into an image of only the rows they reach (about half of 1024 at 2048 wide): a picture
  /// of the whole area would be cleared, and copied when cropped, for nothing.
  bool pack(int width, int max_height) {
    struct Batch {
      Face* face;
      unsigned int oversample;
      std::vector<stbtt_pack_range> ranges;
      std::vector<stbrp_rect> rects;
    };
    std::vector<Batch> batches;
    stbtt_pack_context pc;
    if (!stbtt_PackBegin(&pc, nullptr, width, max_height, 0, 1, nullptr)) return false;
    bool fits = true;
    int used = 1;
    for (Face& fc : faces) {
      for (size_t si = 0; si < kBakedSizes.size() && fits; ++si) {
        Batch& b = batches.emplace_back();
        b.face = &fc;
        // Horizontal oversampling keeps small text crisp at fractional pen positions.
        b.oversample = kBakedSizes[si] <= 28 ? 2 : 1;
        stbtt_PackSetOversampling(&pc, b.oversample, 1);
        fc.packed[si].assign(fc.glyph.size(), stbtt_packedchar{});
        const std::vector<int>& cps = code_points();
        stbtt_pack_range pr{};
        pr.font_size = kBakedSizes[si];
        pr.array_of_unicode_codepoints = const_cast<int*>(cps.data());
        pr.num_chars = static_cast<int>(cps.size());
        pr.chardata_for_range = fc.packed[si].data();
        b.ranges.push_back(pr);
        const int offset = pr.num_chars;
        b.rects.resize(static_cast<size_t>(offset));
        const int n = stbtt_PackFontRangesGatherRects(&pc, &fc.info, b.ranges.data(), static_cast<int>(b.ranges.size()),
                                                      b.rects.data());
        b.rects.resize(static_cast<size_t>(n));
        stbtt_PackFontRangesPackRects(&pc, b.rects.data(), n);
        for (const stbrp_rect& r : b.rects) {
          if (!r.was_packed) fits = false;
          // A glyph's box ends where its rectangle does; the image keeps one empty row below the lowest.
          else if (r.w > 0 && r.h > 0) used = std::max(used, r.y + r.h + 1);
        }
      }
    }
    stbtt_PackEnd(&pc);
    // What did not fit is left out; what did is still drawn.
    image.width = width;
    image.height = std::min(used, max_height);
    image.alpha.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), 0);
    pc.pixels = image.alpha.data();
    pc.height = image.height;
    for (Batch& b : batches) {
      stbtt_PackSetOversampling(&pc, b.oversample, 1);
      stbtt_PackFontRangesRenderIntoRects(&pc, &b.face->info, b.ranges.data(), static_cast<int>(b.ranges.size()),
                                          b.rects.data());
    }
    return fits;
  }

  void bake() {
    baked = true;
    ++revision;
    if (!ok()) {
      image = AtlasImage{1, 1, {0}};
      return;
    }
    if (!pack(2048, 4096)) {
      log_error("text: glyph atlas does not fit");
      if (image.alpha.empty()) image = AtlasImage{1, 1, {0}};
    }
    for (Face& fc : faces) fc.data.release_pages();
  }
};

TextAtlas::TextAtlas() : TextAtlas(ui_font_path(false), ui_font_path(true)) {}

TextAtlas::TextAtlas(const std::string& regular_path, const std::string& bold_path) : impl_(std::make_unique<Impl>()) {
  impl_->faces[0].load(regular_path);
  impl_->faces[1].load(bold_path);
}

TextAtlas::~TextAtlas() = default;

bool TextAtlas::ok() const { return impl_->ok(); }

bool TextAtlas::has_glyph(uint32_t code_point, FontFace face) const {
  const Face& fc = impl_->face(face);
  auto it = fc.slot.find(code_point);
  return fc.loaded && it != fc.slot.end() && fc.glyph[static_cast<size_t>(it->second)] != 0;
}

float TextAtlas::measure(std::string_view text, float px, FontFace face) const {
  float widest = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    widest = std::max(widest, impl_->line_width(text.substr(start, end - start), px, face));
    start = end + 1;
  }
  return widest;
}

float TextAtlas::line_height(float px, FontFace face) const {
  const Face& fc = impl_->face(face);
  if (!fc.loaded) return kEstimateLineHeight * px;
  return static_cast<float>(fc.ascent - fc.descent + fc.line_gap) * fc.scale(px);
}

float TextAtlas::ascent(float px, FontFace face) const {
  const Face& fc = impl_->face(face);
  if (!fc.loaded) return 0.8f * px;
  return static_cast<float>(fc.ascent) * fc.scale(px);
}

std::vector<std::string> TextAtlas::wrap(std::string_view text, float px, float max_width, FontFace face) const {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view para = text.substr(start, end - start);
    start = end + 1;
    if (max_width <= 0) {
      lines.emplace_back(para);
      continue;
    }
    std::string line;
    size_t pos = 0;
    bool any = false;
    while (pos <= para.size()) {
      size_t sp = para.find(' ', pos);
      if (sp == std::string_view::npos) sp = para.size();
      std::string_view word = para.substr(pos, sp - pos);
      pos = sp + 1;
      std::string candidate = line.empty() && !any ? std::string(word) : line + " " + std::string(word);
      if (any && impl_->line_width(candidate, px, face) > max_width) {
        lines.push_back(line);
        line = std::string(word);
      } else {
        line = candidate;
      }
      any = true;
    }
    lines.push_back(line);
  }
  return lines;
}

void TextAtlas::layout_line(std::string_view line, float px, FontFace face, float x, float baseline,
                            std::vector<GlyphQuad>& out) {
  if (!impl_->baked) impl_->bake();
  const Face& fc = impl_->face(face);
  if (!fc.loaded || px <= 0) return;
  size_t si = kBakedSizes.size() - 1;
  for (size_t k = 0; k < kBakedSizes.size(); ++k) {
    if (kBakedSizes[k] >= px * 0.95f) {
      si = k;
      break;
    }
  }
  const float k = px / kBakedSizes[si];
  const float scale = fc.scale(px);
  const float iw = 1.0f / static_cast<float>(impl_->image.width);
  const float ih = 1.0f / static_cast<float>(impl_->image.height);
  baseline = std::round(baseline);
  float pen = x;
  int prev = -1;
  for (size_t i = 0; i < line.size();) {
    int s = fc.slot_of(next_code_point(line, i));
    if (prev >= 0) pen += static_cast<float>(fc.kern(prev, s)) * scale;
    const stbtt_packedchar& pc = fc.packed[si][static_cast<size_t>(s)];
    if (!fc.blank[static_cast<size_t>(s)] && pc.x1 > pc.x0) {
      out.push_back({pen + pc.xoff * k, baseline + pc.yoff * k, pen + pc.xoff2 * k, baseline + pc.yoff2 * k,
                     pc.x0 * iw, pc.y0 * ih, pc.x1 * iw, pc.y1 * ih});
    }
    pen += static_cast<float>(fc.advance[s]) * scale;
    prev = s;
  }
}

const AtlasImage& TextAtlas::image() {
  if (!impl_->baked || impl_->image.alpha.empty()) impl_->bake();
  return impl_->image;
}

// Swapped out rather than cleared: clearing keeps the vector's bytes.
void TextAtlas::release_image() { std::vector<uint8_t>().swap(impl_->image.alpha); }

int TextAtlas::image_revision() const { return impl_->revision; }

}  // namespace busline
