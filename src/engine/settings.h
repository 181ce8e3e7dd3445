#pragma once
// The player's settings: volumes, window, graphics quality, driving keys, camera sensitivity.
// Kept apart from the progress, in $XDG_CONFIG_HOME/busline/settings.txt, by the same store and
// with the same flush discipline (temporary file, sync, rename, directory sync, last good copy).
// A damaged file is reported once, set aside at once, and the defaults (or the last good copy)
// are used. Several games may share one config folder (each with its own data folder): a save
// writes only the settings this game changed, over what the file holds at that moment, under a
// short lock ("settings.txt.lock"), so one game's change never undoes another's.
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/file_ops.h"
#include "engine/prefs_store.h"

namespace busline {

/// What each driving key does; the arrows always drive as well.
enum class DriveAction { throttle, brake, left, right, handbrake };
inline constexpr int kDriveActionCount = 5;
const char* drive_action_name(DriveAction a);

/// Graphics quality, so weak machines keep 60 frames a second.
enum class Quality { low = 0, medium = 1, high = 2 };
const char* quality_name(Quality q);

/// What a quality level draws.
struct QualityPreset {
  bool shadows = true;     ///< planar shadows under objects
  int max_lights = 8;      ///< lamps lit at once (nearest first)
  float draw_distance = 0; ///< metres beyond which nothing is drawn; 0: as far as the scene's camera sees
  /// Sun shadow map side, texels; 0: planar shadows only. No level of the settings turns it on (on two
  /// cores of software GL it costs a third of the frame rate); BUSLINE_QUALITY=medium|high does.
  int shadow_map_size = 0;
  float shadow_extent = 40;  ///< metres, half the side of the mapped square ahead of the camera
  /// Anti-aliasing samples a pixel of the 3D scene (the canvas smooths its own edges); 0: none.
  /// No level of the settings turns it on (4x costs about two thirds of the frame rate on two
  /// cores of software GL); BUSLINE_QUALITY=high does.
  int msaa_samples = 0;
  /// Smooths the scene's edges after drawing it, where no multisampled buffer is used (the fallback
  /// too where the driver refuses one). No level of the settings turns it on (the full-screen pass
  /// costs about 15 ms a frame at 1280x720 on two cores of software GL); BUSLINE_QUALITY=medium does.
  bool fxaa = false;
};
QualityPreset quality_preset(Quality q);

/// The player's settings. A default-made one holds every row's default (setting_rows()).
struct Settings {
  Settings();

  int music_volume;      ///< percent
  int effects_volume;    ///< percent
  bool fullscreen;
  int window_width;      ///< screen pixels
  int window_height;     ///< screen pixels
  bool vsync;
  Quality quality;
  int camera_sensitivity;  ///< percent of the usual drag speed
  /// Key names as the input reports them ("w", "left shift"), by DriveAction.
  std::array<std::string, kDriveActionCount> keys;
  /// Language code of the texts ("de", "pt_BR"); empty: the system's (see engine/i18n.h).
  std::string language;

  bool operator==(const Settings&) const = default;
};

/// One setting, as the settings file keeps it: a whole number under its saved name (which the
/// `setting` script step checks too), brought into its range when read, with its default, the
/// step of the settings screen's +/- or arrow buttons, and its texts. A new setting is a member
/// above and a row here (settings.cpp); the file, the range, the defaults, the settings screen's
/// steps and the script step all follow the row.
struct SettingRow {
  const char* name;
  int min, max;
  int fallback;  ///< the default
  int step;      ///< how far one press of the settings screen moves it; 0: a flag or a choice
  int (*get)(const Settings&);
  void (*put)(Settings&, int);
  /// The value as the `setting` script step names it: numbers and flags as numbers, the quality
  /// as Low/Medium/High, keys by name, the language by code ("system": the system's).
  std::string (*value_text)(const Settings&);
  /// The value as the settings screen's row shows it ("80%", "On", "High"), in English; the
  /// renderer translates it. Empty where the screen shows it its own way (window size, keys).
  std::string (*row_text)(const Settings&);
};
/// Every setting, in the settings screen's order.
const std::vector<SettingRow>& setting_rows();
/// The row of setting `name`; null for a name no setting has.
const SettingRow* find_setting(std::string_view name);
/// Setting `name` of `s` moved `presses` steps up (or down, when negative), within its range.
void step_setting(Settings& s, std::string_view name, int presses);

/// Keys that may be bound to a driving action, in a fixed order (the file stores positions in this list;
/// new keys go at the end).
const std::vector<std::string>& bindable_keys();
/// Language codes a settings file may name, in a fixed order (the file stores positions in this
/// list, 0 for the system's language; new languages go at the end).
const std::vector<std::string>& saved_language_codes();
/// A key a driving action may take: one of bindable_keys() but not an arrow (the arrows always
/// drive; "up", "down", "left" and "right" keep their place in the list only for older files).
bool drive_key_bindable(std::string_view name);

/// Settings kept in a file; values out of range (a hand-edited file) are brought into range.
class SettingsStore {
 public:
  explicit SettingsStore(std::filesystem::path file, std::shared_ptr<FileOps> ops = nullptr);

  const Settings& get() const { return settings_; }
  /// Takes new settings (brought into range), tells the listeners, and saves them at once.
  /// False when the save failed (the settings still apply for this run, and the change stays
  /// pending: the next flush, or end_of_frame a second later, tries again).
  bool set(const Settings& s);
  /// Saves changes still pending after a failed save; true when none are left.
  bool flush();
  /// Call once per frame with the real clock: retries a failed save at most once a second.
  void end_of_frame(double real_seconds);
  /// Changes not saved yet (a save failed).
  bool pending() const { return !pending_.empty(); }
  /// The message of the last failed save; empty after a successful one.
  const std::string& last_error() const { return last_error_; }
  const std::filesystem::path& path() const { return store_->path(); }

  /// Called with the settings now and after every change; returns an id for remove_listener.
  int add_listener(std::function<void(const Settings&)> fn);
  void remove_listener(int id);

  /// $XDG_CONFIG_HOME/busline/settings.txt, else $HOME/.config/busline/settings.txt.
  static std::filesystem::path default_path();

 private:
  void read();
  /// Writes the pending keys over what the file holds now; false (last_error_ set) on failure.
  bool save();

  std::unique_ptr<PrefsStore> store_;
  std::filesystem::path lock_file_;
  Settings settings_;
  PrefsMap pending_;  ///< saved values this game changed and has not saved yet
  std::string last_error_;
  std::optional<double> last_retry_;
  std::vector<std::pair<int, std::function<void(const Settings&)>>> listeners_;
  int next_id_ = 1;
};

/// The settings of this process (null: none, e.g. tests that set none); set by main.
SettingsStore* settings_store();
void set_settings_store(SettingsStore* store);

}  // namespace busline
