/*
 * Translates the game's English texts through GNU .mo catalogues built into the program, with the
 * English text itself as the key. The first call that needs the shared state parses the
 * catalogues, and later calls reuse it. set_language picks the current catalogue and raises a
 * revision number, by which callers can notice a change; tr looks texts up in it and falls back to
 * English, and trf then fills in named values. match_language maps locale names to the available
 * codes for both set_language and system_language.
 */
#include "engine/i18n.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

#include "engine/i18n_embedded.h"
#include "engine/log.h"

namespace busline {

namespace {

struct Catalogue {
  Language language;
  std::unordered_map<std::string, std::string> entries;
};

// Copies the bytes because the position may not be aligned for a uint32_t. With `swap` the byte
// order is reversed: 0x11223344 becomes 0x44332211.
uint32_t read_u32(const unsigned char* p, bool swap) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if (swap) v = (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
  return v;
}

/// Reads a GNU .mo file (the format msgfmt writes). Plural and context entries are not used by
/// the game and are skipped; a damaged file gives what could be read and a warning.
bool read_mo(const unsigned char* data, size_t size, std::unordered_map<std::string, std::string>& out,
             std::string& header) {
  if (size < 28) return false;
  uint32_t magic;
  std::memcpy(&magic, data, 4);
  // The magic number is read in the machine's own order, so seeing it reversed means the file was
  // written in the other order and every later number needs swapping.
  const bool swap = magic == 0xde120495u;
  if (!swap && magic != 0x950412deu) return false;
  const uint32_t count = read_u32(data + 8, swap);
  const uint32_t originals = read_u32(data + 12, swap);
  const uint32_t translations = read_u32(data + 16, swap);
  // Finds string `i` through its 8-byte table entry, length then offset. The sums are made in 64
  // bits, because in 32 bits an offset of 0xFFFFFFF0 plus a length of 0x20 would wrap to 0x10 and
  // pass the size check. The view points into `data`, so what is kept must be copied.
  auto string_at = [&](uint32_t table, uint32_t i, std::string_view& s) {
    const uint64_t at = static_cast<uint64_t>(table) + static_cast<uint64_t>(i) * 8;
    if (at + 8 > size) return false;
    const uint32_t len = read_u32(data + at, swap), off = read_u32(data + at + 4, swap);
    if (static_cast<uint64_t>(off) + len > size) return false;
    s = std::string_view(reinterpret_cast<const char*>(data + off), len);
    return true;
  };
  for (uint32_t i = 0; i < count; ++i) {
    std::string_view id, text;
    if (!string_at(originals, i, id) || !string_at(translations, i, text)) return false;
    // In a .mo file the entry with the empty id holds the header lines, not a translation.
    if (id.empty()) {
      header = std::string(text);
      continue;
    }
    // A NUL separates singular from plural and \x04 separates a context from its id. An empty text
    // means untranslated; leaving it out lets the lookup fall back to English.
    if (id.find('\0') != std::string_view::npos || id.find('\x04') != std::string_view::npos || text.empty()) continue;
    out.emplace(std::string(id), std::string(text));
  }
  return true;
}

// Returns the value of a "Name: value" line without its leading spaces, or an empty string when
// there is none. The name must match exactly, including case.
std::string header_field(const std::string& header, std::string_view name) {
  size_t at = 0;
  while (at < header.size()) {
    size_t end = header.find('\n', at);
    if (end == std::string::npos) end = header.size();
    std::string_view line(header.data() + at, end - at);
    if (line.size() > name.size() + 1 && line.substr(0, name.size()) == name && line[name.size()] == ':') {
      line.remove_prefix(name.size() + 1);
      while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
      return std::string(line);
    }
    at = end + 1;
  }
  return {};
}

// A null `current` means texts stay English. Otherwise it points into `catalogues`, so that vector
// must not change once state() has built it.
struct State {
  std::vector<Language> languages;
  std::vector<Catalogue> catalogues;  ///< In the order of languages() without English.
  const Catalogue* current = nullptr;
  std::string code = "en";
  int revision = 0;
};

// Built once and deliberately not freed, so references handed out by languages() and language()
// stay valid until the process ends.
State& state() {
  static State* s = [] {
    auto* st = new State;
    st->languages.push_back({"en", "English"});
    std::vector<Catalogue> found;
    for (size_t i = 0; i < kEmbeddedCatalogueCount; ++i) {
      const EmbeddedCatalogue& e = kEmbeddedCatalogues[i];
      Catalogue c;
      std::string header;
      // A damaged catalogue is still added, with the entries read before the damage.
      if (!read_mo(e.mo, e.size, c.entries, header)) log_warn(std::string("i18n: the catalogue \"") + e.code + "\" is damaged");
      std::string name = header_field(header, "X-Native-Name");
      c.language = {e.code, name.empty() ? std::string(e.code) : name};
      found.push_back(std::move(c));
    }
    // Sorted before the languages are copied out, which keeps both lists in step. English was
    // pushed first and stays outside the sort, so catalogue 0 belongs to language 1.
    std::sort(found.begin(), found.end(), [](const Catalogue& a, const Catalogue& b) { return a.language.code < b.language.code; });
    for (const Catalogue& c : found) st->languages.push_back(c.language);
    st->catalogues = std::move(found);
    return st;
  }();
  return *s;
}

const Catalogue* catalogue_of(std::string_view code) {
  for (const Catalogue& c : state().catalogues)
    if (c.language.code == code) return &c;
  return nullptr;
}

const std::string* lookup(const Catalogue& c, const std::string& key) {
  auto it = c.entries.find(key);
  return it == c.entries.end() ? nullptr : &it->second;
}

// The search resumes after the inserted text, so a value that contains its own placeholder is not
// expanded again. `from` must not be empty, or the loop would not end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Tries the exact text, then its numbered pattern, and returns the English when both miss. "Levels
// 1-10" becomes "Levels {n}-{n}" with the numbers "1" and "10" set aside. The exact match comes
// first, so a text with a particular number can have its own entry.
std::string translate(const Catalogue* c, std::string_view english) {
  if (!c || english.empty()) return std::string(english);
  std::string key(english);
  if (const std::string* t = lookup(*c, key)) return *t;
  // Numbered texts ("LEVEL 7", "Levels 1-10") share one entry with {n} for each number.
  std::vector<std::string> numbers;
  std::string pattern;
  for (size_t i = 0; i < key.size();) {
    // The cast matters for UTF-8 text: a negative char passed to isdigit is undefined.
    if (std::isdigit(static_cast<unsigned char>(key[i]))) {
      size_t j = i;
      while (j < key.size() && std::isdigit(static_cast<unsigned char>(key[j]))) ++j;
      numbers.push_back(key.substr(i, j - i));
      pattern += "{n}";
      i = j;
    } else {
      pattern += key[i++];
    }
  }
  if (numbers.empty()) return key;
  const std::string* t = lookup(*c, pattern);
  if (!t) return key;
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < t->size();) {
    // Numbers go back in the order they stood in the English, so a translation cannot swap them. A
    // {n} beyond the last number stays as written.
    if (t->compare(i, 3, "{n}") == 0 && next < numbers.size()) {
      out += numbers[next++];
      i += 3;
    } else {
      out += (*t)[i++];
    }
  }
  return out;
}

}  // namespace

const std::vector<Language>& languages() { return state().languages; }

// Cuts encoding and modifier, then splits language from region: "pt-BR.UTF-8" gives "pt" and "BR".
// Returns an empty string when nothing fits.
std::string match_language(std::string_view locale) {
  std::string name(locale.substr(0, locale.find_first_of(".@")));
  std::replace(name.begin(), name.end(), '-', '_');
  if (name.empty()) return {};
  std::string lang = name.substr(0, name.find('_'));
  std::transform(lang.begin(), lang.end(), lang.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  std::string region = name.find('_') == std::string::npos ? std::string() : name.substr(name.find('_') + 1);
  std::transform(region.begin(), region.end(), region.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
  const auto& all = languages();
  // The passes go from strict to loose: language with region, language alone, then any region of
  // the language. So "de_AT" settles for "de" if there is no "de_AT".
  if (!region.empty())
    for (const Language& l : all)
      if (l.code == lang + "_" + region) return l.code;
  for (const Language& l : all)
    if (l.code == lang) return l.code;
  // "pt_PT" still reads Brazilian Portuguese better than English.
  for (const Language& l : all)
    if (l.code.substr(0, l.code.find('_')) == lang) return l.code;
  return {};
}

std::string system_language() {
  auto env = [](const char* name) -> std::string_view {
    const char* v = std::getenv(name);
    return v ? std::string_view(v) : std::string_view();
  };
  // LANGUAGE is a list of preferences and counts only with a locale other than C set (gettext's rule).
  std::string_view chosen;
  // The first variable with a value wins, and one set to nothing counts as unset.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (!env(name).empty()) {
      chosen = env(name);
      break;
    }
  if (chosen == "C" || chosen == "POSIX" || chosen.substr(0, 2) == "C.") return "en";
  std::string_view list = env("LANGUAGE");
  // Takes the first entry that has a catalogue or is English: "xx:de" gives "de" when "xx" is
  // unknown.
  while (!list.empty()) {
    const size_t colon = list.find(':');
    std::string_view one = list.substr(0, colon);
    if (std::string code = match_language(one); !code.empty()) return code;
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
  }
  std::string code = match_language(chosen);
  return code.empty() ? "en" : code;
}

// Accepts whole locale names as well as codes. An unknown one selects English and returns false.
// The revision grows only when the language really changes, so setting the same one again does not
// make callers refresh.
bool set_language(std::string_view code) {
  State& s = state();
  std::string matched = match_language(code);
  const bool known = !matched.empty();
  if (!known) matched = "en";
  if (matched != s.code) {
    s.code = matched;
    s.current = catalogue_of(matched);
    ++s.revision;
  }
  return known;
}

const std::string& language() { return state().code; }
int language_revision() { return state().revision; }

std::string tr(std::string_view english) { return translate(state().current, english); }

// Translates first, while the placeholders are still part of the key, and fills the values in
// afterwards, so digits inside a value take no part in the lookup.
std::string trf(std::string_view english, std::initializer_list<std::pair<std::string_view, std::string>> values) {
  std::string out = tr(english);
  for (const auto& [name, value] : values) replace_all(out, "{" + std::string(name) + "}", value);
  return out;
}

// Gathers the distinct characters of the translations and native language names, sorted. The
// English keys are not included.
std::vector<uint32_t> catalogue_code_points() {
  std::vector<uint32_t> out;
  for (const Catalogue& c : state().catalogues) {
    std::string all = c.language.native_name;
    for (const auto& [id, text] : c.entries) all += text;
    for (size_t i = 0; i < all.size();) {
      const auto b0 = static_cast<unsigned char>(all[i]);
      // The lead byte tells how many bytes follow and which of its bits count. For E2 82 AC two
      // follow and the mask is 0x0F, so 0x2 grows to 0x82 and then to 0x20AC.
      int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : 0;
      uint32_t cp = extra ? b0 & (0x3F >> extra) : b0;
      ++i;
      for (int k = 0; k < extra && i < all.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(all[i++]) & 0x3F);
      out.push_back(cp);
    }
  }
  std::sort(out.begin(), out.end());
  // unique drops only neighbouring duplicates, hence the sort before it. Control characters such
  // as line breaks go last.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  out.erase(std::remove_if(out.begin(), out.end(), [](uint32_t cp) { return cp < 0x20; }), out.end());
  return out;
}

// An exact lookup without tr's number patterns or English fallback, so an empty result means the
// catalogue has no such entry.
std::string translation_in(std::string_view code, std::string_view english) {
  const Catalogue* c = catalogue_of(code);
  if (!c) return {};
  const std::string* t = lookup(*c, std::string(english));
  return t ? *t : std::string();
}

std::vector<std::string> catalogue_keys(std::string_view code) {
  std::vector<std::string> out;
  if (const Catalogue* c = catalogue_of(code))
    for (const auto& [id, text] : c->entries) out.push_back(id);
  // The map's order is unspecified, so sorting gives the same list on each run.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace busline
