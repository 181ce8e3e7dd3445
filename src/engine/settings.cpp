#include "engine/settings.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/i18n.h"
#include "engine/log.h"

namespace busline {

namespace {

// Not owned here: whoever sets the pointer keeps the store alive and clears it before the store
// goes.
SettingsStore* g_store = nullptr;

constexpr const char* kKeyPrefix = "key_";  // + drive action name: position in bindable_keys()

// Returns -1 for a name outside the list. clamped() uses that to spot unusable keys, and because
// it runs before write(), -1 is not saved.
int key_position(const std::string& name) {
  const auto& keys = bindable_keys();
  auto it = std::find(keys.begin(), keys.end(), name);
  return it == keys.end() ? -1 : static_cast<int>(it - keys.begin());
}

Settings clamped(Settings s) {
  const Settings defaults;
  // An unknown key or an arrow (the arrows always drive, so another action there would make that
  // arrow do nothing) keeps the action's default.
  for (size_t i = 0; i < kDriveActionCount; ++i)
    if (!drive_key_bindable(s.keys[i])) s.keys[i] = defaults.keys[i];
  // One key, one action: a key a hand-edited file gives to two actions stays with the first, and
  // the later one gets its default, or else the first bindable key nobody has.
  auto taken = [&s](const std::string& key, size_t except) {
    for (size_t j = 0; j < kDriveActionCount; ++j)
      if (j != except && s.keys[j] == key) return true;
    return false;
  };
  for (size_t i = 1; i < kDriveActionCount; ++i) {
    bool repeated = false;
    for (size_t j = 0; j < i; ++j) repeated = repeated || s.keys[j] == s.keys[i];
    if (!repeated) continue;
    if (!taken(defaults.keys[i], i)) {
      s.keys[i] = defaults.keys[i];
      continue;
    }
    for (const std::string& k : bindable_keys())
      if (drive_key_bindable(k) && !taken(k, i)) {
        s.keys[i] = k;
        break;
      }
  }
  const auto& codes = saved_language_codes();
  if (std::find(codes.begin(), codes.end(), s.language) == codes.end()) s.language.clear();
  // The keys and the language are valid names now, so their rows' ranges hold already.
  for (const SettingRow& row : setting_rows()) row.put(s, std::clamp(row.get(s), row.min, row.max));
  return s;
}

// How the rows read and write their members.
template <int Settings::*M>
int get_number(const Settings& s) {
  return s.*M;
}
template <int Settings::*M>
void put_number(Settings& s, int v) {
  s.*M = v;
}
template <int Settings::*M>
std::string number_text(const Settings& s) {
  return std::to_string(s.*M);
}
template <int Settings::*M>
std::string percent_text(const Settings& s) {
  return std::to_string(s.*M) + "%";
}
template <bool Settings::*M>
int get_flag(const Settings& s) {
  return s.*M ? 1 : 0;
}
template <bool Settings::*M>
void put_flag(Settings& s, int v) {
  s.*M = v != 0;
}
template <bool Settings::*M>
std::string flag_text(const Settings& s) {
  return s.*M ? "1" : "0";
}
template <bool Settings::*M>
std::string on_off_text(const Settings& s) {
  return s.*M ? TR_MARK("On") : TR_MARK("Off");
}
std::string quality_text(const Settings& s) { return quality_name(s.quality); }
int language_position(const Settings& s) {
  const auto& codes = saved_language_codes();
  return static_cast<int>(std::find(codes.begin(), codes.end(), s.language) - codes.begin());
}
/// A position outside the list (a hand-edited file) leaves the language as it is.
void put_language(Settings& s, int v) {
  if (v >= 0 && v < static_cast<int>(saved_language_codes().size())) s.language = saved_language_codes()[static_cast<size_t>(v)];
}
std::string language_text(const Settings& s) { return s.language.empty() ? "system" : s.language; }
template <size_t I>
int get_key(const Settings& s) {
  return key_position(s.keys[I]);
}
/// A position outside the list (a hand-edited file) leaves the key as it is.
template <size_t I>
void put_key(Settings& s, int v) {
  if (v >= 0 && v < static_cast<int>(bindable_keys().size())) s.keys[I] = bindable_keys()[static_cast<size_t>(v)];
}
template <size_t I>
std::string key_text(const Settings& s) {
  return s.keys[I];
}
template <size_t I>
SettingRow key_row(const char* default_key) {
  static const std::string name = std::string(kKeyPrefix) + drive_action_name(static_cast<DriveAction>(I));
  return {name.c_str(), 0, static_cast<int>(bindable_keys().size()) - 1, key_position(default_key), 0,
          get_key<I>, put_key<I>, key_text<I>, nullptr};
}

}  // namespace

// The order must follow DriveAction. The names are also part of the saved keys ("key_throttle"),
// so renaming one drops the player's stored binding.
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

// Members not listed keep the defaults of QualityPreset. The final fallback is those defaults
// alone, which equal the high level.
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

bool drive_key_bindable(std::string_view name) {
  if (name == "up" || name == "down" || name == "left" || name == "right") return false;
  const auto& keys = bindable_keys();
  return std::find(keys.begin(), keys.end(), name) != keys.end();
}

// Built on the first call. Positions follow from the order: "a" is 0, "z" 25, "0" 26, "9" 35 and
// "space" 36, so an insertion in the middle would shift the saved bindings behind it.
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

const std::vector<SettingRow>& setting_rows() {
  using S = Settings;
  static const std::vector<SettingRow> rows = {
      {"music_volume", 0, 100, 80, 10, get_number<&S::music_volume>, put_number<&S::music_volume>,
       number_text<&S::music_volume>, percent_text<&S::music_volume>},
      {"effects_volume", 0, 100, 100, 10, get_number<&S::effects_volume>, put_number<&S::effects_volume>,
       number_text<&S::effects_volume>, percent_text<&S::effects_volume>},
      {"fullscreen", 0, 1, 0, 0, get_flag<&S::fullscreen>, put_flag<&S::fullscreen>, flag_text<&S::fullscreen>,
       on_off_text<&S::fullscreen>},
      {"window_width", 640, 7680, 1280, 0, get_number<&S::window_width>, put_number<&S::window_width>,
       number_text<&S::window_width>, nullptr},
      {"window_height", 360, 4320, 720, 0, get_number<&S::window_height>, put_number<&S::window_height>,
       number_text<&S::window_height>, nullptr},
      {"vsync", 0, 1, 1, 0, get_flag<&S::vsync>, put_flag<&S::vsync>, flag_text<&S::vsync>, on_off_text<&S::vsync>},
      {"quality", 0, 2, static_cast<int>(Quality::high), 1, [](const S& s) { return static_cast<int>(s.quality); },
       [](S& s, int v) { s.quality = static_cast<Quality>(v); }, quality_text, quality_text},
      {"camera_sensitivity", 25, 300, 100, 25, get_number<&S::camera_sensitivity>,
       put_number<&S::camera_sensitivity>, number_text<&S::camera_sensitivity>, percent_text<&S::camera_sensitivity>},
      key_row<0>("w"),
      key_row<1>("s"),
      key_row<2>("a"),
      key_row<3>("d"),
      key_row<4>("space"),
      // Position in saved_language_codes(); 0: the system's language.
      {"language", 0, static_cast<int>(saved_language_codes().size()) - 1, 0, 0, language_position, put_language,
       language_text, nullptr},
  };
  return rows;
}

const SettingRow* find_setting(std::string_view name) {
  for (const SettingRow& row : setting_rows())
    if (name == row.name) return &row;
  return nullptr;
}

void step_setting(Settings& s, std::string_view name, int presses) {
  if (const SettingRow* row = find_setting(name)) row->put(s, std::clamp(row->get(s) + presses * row->step, row->min, row->max));
}

Settings::Settings() {
  for (const SettingRow& row : setting_rows()) row.put(*this, row.fallback);
}

namespace {

/// The saved values of `s`, key by key.
PrefsMap encode(const Settings& s) {
  PrefsMap m;
  for (const SettingRow& row : setting_rows()) m[row.name] = row.get(s);
  return m;
}

/// The short lock every settings writer holds while it reads, merges and replaces the file. A
/// writer holds it for milliseconds, so a busy lock is waited for a little; one that stays busy
/// (or cannot be opened as a regular file) leaves the save to the next try.
class SettingsWriteLock {
 public:
  explicit SettingsWriteLock(const std::filesystem::path& file) {
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | flags, 0644);
    if (fd_ < 0 && errno == ENOENT && file.has_parent_path()) {
      std::error_code ec;
      std::filesystem::create_directories(file.parent_path(), ec);
      fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | flags, 0644);
    }
    if (fd_ < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) fd_ = ::open(file.c_str(), O_RDONLY | flags);
    struct stat st {};
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
      ::close(fd_);
      fd_ = -1;
    }
    // No lock file to be had (a read-only folder, something else at its name): the save goes on
    // without it; only two games saving in the same millisecond could then undo one change.
    if (fd_ < 0) {
      usable_ = true;
      return;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        usable_ = true;
        return;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) break;
      ::usleep(2000);
    }
    why_ = "another busline is writing it (" + file.string() + " stays locked)";
  }
  ~SettingsWriteLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  SettingsWriteLock(const SettingsWriteLock&) = delete;
  SettingsWriteLock& operator=(const SettingsWriteLock&) = delete;
  /// The save may go on: the lock is held, or there is no lock file to hold.
  bool held() const { return usable_; }
  const std::string& why() const { return why_; }

 private:
  int fd_ = -1;
  bool usable_ = false;
  std::string why_;
};

StoreWords settings_words() { return {"settings", "using the default settings", "the settings"}; }

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file, std::shared_ptr<FileOps> ops) {
  // Beside the name the game uses (for a link, not beside its target: that folder may be missing).
  lock_file_ = file.string() + ".lock";
  store_ = std::make_unique<PrefsStore>(std::move(file), std::move(ops), settings_words());
  read();
  SettingsWriteLock lock(lock_file_);
  if (!lock.held()) return;  // another game is saving; the cleaning and setting aside wait for a later start
  // Under the lock no other game is between writing a temporary file and renaming it, so every
  // one there was left by a killed run.
  store_->remove_stale_temp_files();
  // A damaged file is set aside now (the good copy or the defaults written in its place), so it
  // is reported at this start only, not at every start until a setting changes.
  if (store_->dirty() && !store_->read_only()) store_->flush();
}

void SettingsStore::read() {
  Settings s;
  for (const SettingRow& row : setting_rows())
    if (store_->has_key(row.name)) row.put(s, store_->get_int(row.name));
  settings_ = clamped(s);
}

bool SettingsStore::save() {
  SettingsWriteLock lock(lock_file_);
  if (!lock.held()) {
    last_error_ = "cannot save the settings to " + store_->path().string() + ": " + lock.why();
    log_warn(last_error_);
    return false;
  }
  // What the file holds now, with another game's changes, and this game's changes over it.
  // (A file that cannot be read is not looked at again: it stays as it is, and is reported once.)
  if (!store_->read_only()) store_->reload();
  for (const auto& [key, value] : pending_) store_->set_int(key, value);
  if (!store_->flush()) {
    last_error_ = store_->last_error();
    return false;
  }
  pending_.clear();
  last_error_.clear();
  return true;
}

bool SettingsStore::set(const Settings& s) {
  Settings next = clamped(s);
  const PrefsMap before = encode(settings_), after = encode(next);
  for (const auto& [key, value] : after)
    if (before.at(key) != value) pending_[key] = value;
  const bool changed = next != settings_;
  settings_ = next;
  if (changed)
    for (auto& [id, fn] : listeners_) fn(settings_);
  // A settings change is rare and deliberate: it reaches the disk at once.
  return pending_.empty() || save();
}

bool SettingsStore::flush() { return pending_.empty() || save(); }

void SettingsStore::end_of_frame(double real_seconds) {
  if (pending_.empty()) return;
  // A clock that went backwards (a new run's clock) counts as time passed.
  if (last_retry_ && real_seconds >= *last_retry_ && real_seconds - *last_retry_ < 1.0) return;
  last_retry_ = real_seconds;
  save();
}

// Ids count up from 1 and are not reused, so a stale id cannot remove someone else's listener.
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
  // An unset or empty HOME falls back to the user's passwd entry; failing that too, the path is
  // relative to the working directory.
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
