#include "game/menus/web_links.h"

#include <cerrno>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "engine/asset_paths.h"
#include "engine/engine.h"
#include "engine/file_ops.h"
#include "engine/log.h"

namespace busline {

WebLinks WebLinks::from_file(const std::filesystem::path& file) {
  WebLinks w;
  // Like every other data file: a regular file of a modest size, opened without waiting, so a
  // FIFO or a device planted here never holds the menu (nor a stop signal) up.
  std::string text;
  if (read_regular_file(file, text, kMaxWebLinksFileBytes, false) != 0) {
    log_warn("web links: cannot read " + file.string() + ": " + describe_read_error(errno, kMaxWebLinksFileBytes, true) +
             "; no page will open");
    return w;
  }
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("links") || !j["links"].is_object()) {
    log_warn("web links: " + file.string() + " is not {\"links\": {...}}; no page will open");
    return w;
  }
  for (auto& [name, value] : j["links"].items()) {
    if (!value.is_string()) {
      log_warn("web links: " + file.string() + ": \"" + name + "\" is not a text; skipped");
      continue;
    }
    w.addresses_[name] = value.get<std::string>();
  }
  w.loaded_ = true;
  return w;
}

std::filesystem::path WebLinks::shipped_path() {
  return asset_dir() / "config" / "web_links.json";
}

const WebLinks& WebLinks::shipped() {
  // Read once per process: the buttons may be pressed many times, the file is logged about once.
  static const WebLinks table = from_file(shipped_path());
  return table;
}

std::string WebLinks::address(std::string_view name) const {
  auto it = addresses_.find(name);
  return it == addresses_.end() ? std::string() : it->second;
}

bool WebLinks::open(std::string_view name) const {
  if (!loaded_) return false;  // already logged when the file was read
  std::string url = address(name);
  if (url.empty()) {
    log_warn("web links: no address for \"" + std::string(name) + "\"");
    return false;
  }
  if (!urls().open(url)) {
    log_warn("web links: \"" + std::string(name) + "\" refused: " + url);
    return false;
  }
  return true;
}

// The result can be dropped because a failure has already been logged on the way.
void open_web_link(std::string_view name) { WebLinks::shipped().open(name); }

}  // namespace busline
