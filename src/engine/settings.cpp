#include "engine/settings.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "engine/i18n.h"
#include "engine/log.h"

namespace busline {

namespace {

SettingsStore* g_store = nullptr;

// Names of the saved values.
constexpr const char* kMusic = "music_volume";
constexpr const char* kEffects = "effects_volume";
constexpr const char* kFullscreen = "fullscreen";
constexpr const char* kWidth = "window_width";
constexpr const char* kHeight = "window_height";
constexpr const char* kVsync = "vsync";
constexpr const char* kQuality = "quality";
constexpr const char* kSensitivity = "camera_sensitivity";
constexpr const char* kLanguage = "language";  // position in saved_language_codes()
constexpr const char* kKeyPrefix = "key_";  // + drive action name: position in bindable_keys()

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

int key_position(const std::string& name) {
  const auto& keys = bindable_keys();
  auto it = std::find(keys.begin(), keys.end(), name);
  return it == keys.end() ? -1 : static_cast<int>(it - keys.begin());
}

Settings clamped(Settings s) {
  const Settings defaults;
  s.music_volume = std::clamp(s.music_volume, 0, 100);
  s.effects_volume = std::clamp(s.effects_volume, 0, 100);
  s.window_width = std::clamp(s.window_width, 640, 7680);
  s.window_height = std::clamp(s.window_height, 360, 4320);
  s.quality = static_cast<Quality>(std::clamp(static_cast<int>(s.quality), 0, 2));
  s.camera_sensitivity = std::clamp(s.camera_sensitivity, 25, 300);
  for (int i = 0; i < kDriveActionCount; ++i)
    if (key_position(s.keys[static_cast<size_t>(i)]) < 0) s.keys[static_cast<size_t>(i)] = defaults.keys[static_cast<size_t>(i)];
  const auto& codes = saved_language_codes();
  if (std::find(codes.begin(), codes.end(), s.language) == codes.end()) s.language.clear();
  return s;
}

}  // namespace

const char* drive_action_name(DriveAction a) {
  static const char* names[kDriveActionCount] = {"throttle", "brake", "left", "right", "handbrake"};
  return names[static_cast<int>(a)];
}

const char* quality_name(Quality q) {
  switch (q) {
    case Quality::low: return TR_MARK("Low");
    case Quality::medium: return TR_MARK("Medium");
    case Quality::high: return TR_MARK("High");
  }
  return "High";
}

QualityPreset quality_preset(Quality q) {
  switch (q) {
    case Quality::low: return {false, 2, 150};
    case Quality::medium: return {true, 4, 300};
    case Quality::high: return {true, 8, 0};
  }
  return {};
}

const std::vector<std::string>& saved_language_codes() {
  static const std::vector<std::string> codes = {"", "en", "de", "es", "pt_BR", "ru", "tr"};
  return codes;
}

const std::vector<std::string>& bindable_keys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> k;
    for (char c = 'a'; c <= 'z'; ++c) k.emplace_back(1, c);
    for (char c = '0'; c <= '9'; ++c) k.emplace_back(1, c);
    for (const char* n : {"space", "left shift", "right shift", "left ctrl", "right ctrl", "left alt", "right alt",
                          "tab", "backspace", "enter", "up", "down", "left", "right", "home", "end", "page up",
                          "page down", "insert", "delete", ",", ".", "/", ";", "'", "[", "]", "-", "=", "keypad 0",
                          "keypad 1", "keypad 2", "keypad 3", "keypad 4", "keypad 5", "keypad 6", "keypad 7",
                          "keypad 8", "keypad 9"})
      k.emplace_back(n);
    return k;
  }();
  return keys;
}

SettingsStore::SettingsStore(std::filesystem::path file, std::shared_ptr<FileOps> ops) {
  // The store words its one warning about a damaged file as saved progress; say settings instead.
  std::vector<std::pair<LogLevel, std::string>> said;
  LogSink previous = set_log_sink([&said](LogLevel level, std::string_view text) { said.emplace_back(level, text); });
  store_ = std::make_unique<PrefsStore>(std::move(file), std::move(ops));
  set_log_sink(previous);
  for (auto& [level, text] : said) {
    replace_all(text, "starting with no saved progress", "using the default settings");
    replace_all(text, "saved progress", "settings");
    log_line(level, text);
  }
  read();
}

void SettingsStore::read() {
  Settings s;
  auto get = [&](const char* key, int fallback) { return store_->has_key(key) ? store_->get_int(key) : fallback; };
  s.music_volume = get(kMusic, s.music_volume);
  s.effects_volume = get(kEffects, s.effects_volume);
  s.fullscreen = get(kFullscreen, s.fullscreen) != 0;
  s.window_width = get(kWidth, s.window_width);
  s.window_height = get(kHeight, s.window_height);
  s.vsync = get(kVsync, s.vsync) != 0;
  s.quality = static_cast<Quality>(get(kQuality, static_cast<int>(s.quality)));
  s.camera_sensitivity = get(kSensitivity, s.camera_sensitivity);
  if (int pos = get(kLanguage, 0); pos > 0 && pos < static_cast<int>(saved_language_codes().size()))
    s.language = saved_language_codes()[static_cast<size_t>(pos)];
  const auto& names = bindable_keys();
  for (int i = 0; i < kDriveActionCount; ++i) {
    std::string key = std::string(kKeyPrefix) + drive_action_name(static_cast<DriveAction>(i));
    int pos = get(key.c_str(), -1);
    if (pos >= 0 && pos < static_cast<int>(names.size())) s.keys[static_cast<size_t>(i)] = names[static_cast<size_t>(pos)];
  }
  settings_ = clamped(s);
}

void SettingsStore::write() {
  const Settings& s = settings_;
  store_->set_int(kMusic, s.music_volume);
  store_->set_int(kEffects, s.effects_volume);
  store_->set_int(kFullscreen, s.fullscreen ? 1 : 0);
  store_->set_int(kWidth, s.window_width);
  store_->set_int(kHeight, s.window_height);
  store_->set_int(kVsync, s.vsync ? 1 : 0);
  store_->set_int(kQuality, static_cast<int>(s.quality));
  store_->set_int(kSensitivity, s.camera_sensitivity);
  const auto& codes = saved_language_codes();
  store_->set_int(kLanguage, static_cast<int>(std::find(codes.begin(), codes.end(), s.language) - codes.begin()));
  for (int i = 0; i < kDriveActionCount; ++i)
    store_->set_int(std::string(kKeyPrefix) + drive_action_name(static_cast<DriveAction>(i)),
                   key_position(s.keys[static_cast<size_t>(i)]));
}

bool SettingsStore::set(const Settings& s) {
  Settings next = clamped(s);
  const bool changed = next != settings_;
  settings_ = next;
  if (changed)
    for (auto& [id, fn] : listeners_) fn(settings_);
  write();
  // A settings change is rare and deliberate: it reaches the disk at once.
  return store_->flush();
}

int SettingsStore::add_listener(std::function<void(const Settings&)> fn) {
  fn(settings_);
  listeners_.emplace_back(next_id_, std::move(fn));
  return next_id_++;
}

void SettingsStore::remove_listener(int id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

std::filesystem::path SettingsStore::default_path() {
  const std::filesystem::path tail = std::filesystem::path("busline") / "settings.txt";
  // The XDG rules ignore a relative XDG_CONFIG_HOME.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') return std::filesystem::path(xdg) / tail;
  const char* home = std::getenv("HOME");
  if (!home || !home[0]) {
    const passwd* pw = getpwuid(getuid());
    home = pw && pw->pw_dir ? pw->pw_dir : nullptr;
  }
  if (!home || !home[0]) return tail;
  return std::filesystem::path(home) / ".config" / tail;
}

SettingsStore* settings_store() { return g_store; }
void set_settings_store(SettingsStore* store) { g_store = store; }

}  // namespace busline
