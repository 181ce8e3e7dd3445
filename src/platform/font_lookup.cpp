/*
 * Resolves a UI font to a file path by trying fixed locations first and, where built with
 * fontconfig, asking it only when those fail. A candidate counts only if it opens for reading, but
 * the final fallback is returned untested, so a non-empty result doesn't prove that the file
 * exists.
 */
#include "platform/font_lookup.h"

#include <cstdio>
#include <memory>

#include "engine/asset_paths.h"
#include "engine/log.h"

#if defined(BUSLINE_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

namespace busline {

namespace {

constexpr const char* kRegular = "DejaVuSans.ttf";
constexpr const char* kBold = "DejaVuSans-Bold.ttf";
constexpr const char* kDebianDir = "/usr/share/fonts/truetype/dejavu/";

#if defined(BUSLINE_HAVE_FONTCONFIG)
/// The file fontconfig picks for `pattern` ("DejaVu Sans:bold"); empty when it has none.
std::string fontconfig_match(const char* pattern) {
  // A configuration of this call's own, loaded afresh each time and destroyed below.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return {};
  std::string out;
  if (FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern))) {
    // Both substitutions must come before FcFontMatch, which expects a completed pattern.
    FcConfigSubstitute(config, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pat, &result)) {
      FcChar8* file = nullptr;
      // `file` points into `match`, so the path is copied out before that pattern is destroyed.
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) out = reinterpret_cast<char*>(file);
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
  }
  FcConfigDestroy(config);
  return out;
}
#endif

}  // namespace

std::string first_readable(const std::initializer_list<std::string>& candidates) {
  for (const std::string& c : candidates) {
    if (c.empty()) continue;
    // Opening the file is the test itself; the unique_ptr closes it again on either path.
    if (std::unique_ptr<FILE, int (*)(FILE*)> f{std::fopen(c.c_str(), "rb"), &std::fclose}; f) return c;
  }
  return {};
}

std::string ui_font_path(bool bold) {
  const char* name = bold ? kBold : kRegular;
  const std::string debian = std::string(kDebianDir) + name;
  std::string found = first_readable({debian, (asset_dir() / "fonts" / name).string()});
#if defined(BUSLINE_HAVE_FONTCONFIG)
  // Only TrueType files: the atlas reads them with stb_truetype.
  if (found.empty()) {
    std::string fc = fontconfig_match(bold ? "DejaVu Sans:bold:fontformat=TrueType" : "DejaVu Sans:fontformat=TrueType");
    // Asked only when the first query yields no path at all, not when its file proves unreadable.
    if (fc.empty()) fc = fontconfig_match(bold ? "sans-serif:bold:fontformat=TrueType" : "sans-serif:fontformat=TrueType");
    // An empty `fc` needs no check here, since first_readable skips empty candidates.
    found = first_readable({fc});
    if (!found.empty()) log_info(std::string("font: ") + found);
  }
#endif
  return found.empty() ? debian : found;
}

}  // namespace busline
