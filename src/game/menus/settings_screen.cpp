/*
 * Shows the settings and changes them one button press at a time. Each change follows one path: a
 * handler copies the settings with current(), alters the copy and passes it to apply(), which
 * stores it and redraws the rows through show(). Rebinding a driving key takes two steps: bind()
 * marks the action as waiting, and update() hands the next key pressed to capture().
 * SettingsOpener notes the scene it was opened from before it loads the screen, so that back() can
 * return there. DriveKeysHelp writes the current key bindings into a text of its own.
 */
#include "game/menus/settings_screen.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/i18n.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/type_builder.h"
#include "game/progress/scene_names.h"

namespace busline {

namespace {

/// Window sizes offered, smallest first (16:9 and the common laptop size).
constexpr std::array<std::pair<int, int>, 7> kSizes = {
    {{960, 540}, {1280, 720}, {1366, 768}, {1600, 900}, {1920, 1080}, {2560, 1440}, {3840, 2160}}};

/// What each driving action is called on screen.
constexpr std::array<const char*, kDriveActionCount> kActionLabels = {
    TR_MARK("Accelerate"), TR_MARK("Brake"), TR_MARK("Steer left"), TR_MARK("Steer right"), TR_MARK("Handbrake")};
/// The names of keys that are words, as key_label() shows them (looked up when shown).
[[maybe_unused]] constexpr const char* kKeyWords[] = {
    TR_MARK("Space"),    TR_MARK("Left Shift"), TR_MARK("Right Shift"), TR_MARK("Left Ctrl"), TR_MARK("Right Ctrl"),
    TR_MARK("Left Alt"), TR_MARK("Right Alt"),  TR_MARK("Tab"),         TR_MARK("Backspace"), TR_MARK("Enter"),
    TR_MARK("Up"),       TR_MARK("Down"),       TR_MARK("Left"),        TR_MARK("Right"),     TR_MARK("Home"),
    TR_MARK("End"),      TR_MARK("Page Up"),    TR_MARK("Page Down"),   TR_MARK("Insert"),    TR_MARK("Delete"),
    TR_MARK("Keypad {n}")};

/// "w" → "W", "left shift" → "Left Shift".
std::string key_label(const std::string& key) {
  // The cast to unsigned char below is needed because toupper() is undefined for negative char
  // values, which bytes of non-ASCII key names can have.
  std::string out = key;
  bool start = true;
  for (char& c : out) {
    if (start) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    start = c == ' ';
  }
  return out;
}

/// The sizes a window can take on this display: a larger one would hide its edges (and the BACK
/// button) off screen. All of them when the display is not known (headless); the smallest always.
std::vector<std::pair<int, int>> offered_sizes() {
  const InputState& in = input();
  // kSizes rises, so the result does too, and it is never empty; size_next() and size_prev() rely
  // on both. A 1440 × 900 display gets 960 × 540, 1280 × 720 and 1366 × 768.
  std::vector<std::pair<int, int>> out;
  for (const auto& size : kSizes)
    if (out.empty() || in.display_width <= 0 || in.display_height <= 0 ||
        (size.first <= in.display_width && size.second <= in.display_height))
      out.push_back(size);
  return out;
}

// Gives -1 when the window has a size not on offer, including one of kSizes too large for the
// display.
int size_index(const std::vector<std::pair<int, int>>& sizes, const Settings& s) {
  for (size_t i = 0; i < sizes.size(); ++i)
    if (sizes[i].first == s.window_width && sizes[i].second == s.window_height) return static_cast<int>(i);
  return -1;
}

void set_text(const CompRef<Text>& t, const std::string& text) {
  if (Text* p = t.get()) p->text = text;
}

}  // namespace

void SettingsOpener::open() {
  SettingsScreen::came_from = Engine::current().scene_name();
  load_scene(scenes::Settings);
}

// Returns a copy, so a handler's edits count only once apply() takes them. Without a store the
// settings live in local_ and are not saved.
Settings SettingsScreen::current() const {
  if (SettingsStore* store = settings_store()) return store->get();
  return local_;
}

void SettingsScreen::apply(const Settings& s) {
  if (SettingsStore* store = settings_store()) {
    if (!store->set(s)) log_warn("settings: could not save " + store->path().string() + "; they apply to this run only");
  } else {
    local_ = s;
  }
  show();
}

void SettingsScreen::press(const char* setting, int presses) {
  Settings s = current();
  step_setting(s, setting, presses);
  apply(s);
}

void SettingsScreen::start() {
  waiting_for.clear();
  show();
}

void SettingsScreen::show() {
  const Settings s = current();
  // The rows the setting table words itself, each with its text on this screen.
  const std::pair<const char*, CompRef<Text> SettingsScreen::*> rows[] = {
      {"music_volume", &SettingsScreen::music_text},       {"effects_volume", &SettingsScreen::effects_text},
      {"fullscreen", &SettingsScreen::fullscreen_text},    {"vsync", &SettingsScreen::vsync_text},
      {"quality", &SettingsScreen::quality_text},          {"camera_sensitivity", &SettingsScreen::sensitivity_text}};
  for (const auto& [name, text] : rows) set_text(this->*text, find_setting(name)->row_text(s));
  set_text(size_text, std::to_string(s.window_width) + " \u00d7 " + std::to_string(s.window_height));
  set_text(language_text, languages()[static_cast<size_t>(language_index(s))].native_name);
  // Text i belongs to driving action i, so the order of key_texts must follow DriveAction; surplus
  // texts are left as they are.
  for (size_t i = 0; i < key_texts.size() && i < s.keys.size(); ++i) {
    GameObject* o = key_texts[i].get();
    Text* t = o ? o->get_component<Text>() : nullptr;
    if (!t) continue;
    const bool waiting = waiting_for == drive_action_name(static_cast<DriveAction>(i));
    t->text = waiting ? "..." : key_label(s.keys[i]);
  }
  press_a_key.set_active(!waiting_for.empty());
}

void SettingsScreen::update() {
  // The window reports the key that went down; the Enter that chose the row went down in the
  // frame of the choice, so that frame's key is never taken as the new one.
  if (waiting_for.empty() || Engine::current().time().frame == bound_in_frame_) return;
  if (!busline::input().key_pressed.empty()) capture(busline::input().key_pressed);
}

void SettingsScreen::music_up() { press("music_volume", 1); }
void SettingsScreen::music_down() { press("music_volume", -1); }
void SettingsScreen::effects_up() { press("effects_volume", 1); }
void SettingsScreen::effects_down() { press("effects_volume", -1); }
void SettingsScreen::fullscreen() {
  Settings s = current();
  s.fullscreen = !s.fullscreen;
  apply(s);
}
void SettingsScreen::size_next() {
  Settings s = current();
  const auto sizes = offered_sizes();
  int i = size_index(sizes, s);
  // A size of its own (from --size or a hand edit) moves to the next larger offered one.
  if (i < 0) {
    // Only widths are compared: a 1400 pixel wide window passes 960, 1280 and 1366 and gets 1600 ×
    // 900, if the display takes it. One wider than all the sizes ends at the largest.
    i = 0;
    while (i + 1 < static_cast<int>(sizes.size()) && sizes[static_cast<size_t>(i)].first <= s.window_width) ++i;
  } else {
    i = std::min(i + 1, static_cast<int>(sizes.size()) - 1);
  }
  std::tie(s.window_width, s.window_height) = sizes[static_cast<size_t>(i)];
  apply(s);
}
void SettingsScreen::size_prev() {
  Settings s = current();
  const auto sizes = offered_sizes();
  int i = size_index(sizes, s);
  if (i < 0) {
    // The mirror of size_next(): it walks down from the largest past each width of at least the
    // current one, so 1400 leads to 1366 × 768.
    i = static_cast<int>(sizes.size()) - 1;
    while (i > 0 && sizes[static_cast<size_t>(i)].first >= s.window_width) --i;
  } else {
    i = std::max(i - 1, 0);
  }
  std::tie(s.window_width, s.window_height) = sizes[static_cast<size_t>(i)];
  apply(s);
}
void SettingsScreen::vsync() {
  Settings s = current();
  s.vsync = !s.vsync;
  apply(s);
}
void SettingsScreen::quality_next() { press("quality", 1); }
void SettingsScreen::quality_prev() { press("quality", -1); }
void SettingsScreen::sensitivity_up() { press("camera_sensitivity", 1); }
int SettingsScreen::language_index(const Settings& s) {
  // An empty setting stands for the language in use now. A code not in the list counts as entry 0,
  // so the index suits languages() as long as that list has an entry.
  const std::string& code = s.language.empty() ? language() : s.language;
  const auto& all = languages();
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].code == code) return static_cast<int>(i);
  return 0;
}
void SettingsScreen::language_next() {
  Settings s = current();
  const int n = static_cast<int>(languages().size());
  // The list wraps: with three languages, index 2 leads to (2 + 1) % 3 = 0.
  s.language = languages()[static_cast<size_t>((language_index(s) + 1) % n)].code;
  apply(s);
}
void SettingsScreen::language_prev() {
  Settings s = current();
  const int n = static_cast<int>(languages().size());
  // Adding n - 1 steps back without a negative remainder: with three languages, index 0 gives (0 +
  // 3 - 1) % 3 = 2.
  s.language = languages()[static_cast<size_t>((language_index(s) + n - 1) % n)].code;
  apply(s);
}
void SettingsScreen::sensitivity_down() { press("camera_sensitivity", -1); }

// The action must be spelled as drive_action_name() gives it. An unknown one is logged and leaves
// any earlier wait as it was; choosing a second action moves the wait to that one.
void SettingsScreen::bind(std::string action) {
  for (int i = 0; i < kDriveActionCount; ++i)
    if (action == drive_action_name(static_cast<DriveAction>(i))) {
      waiting_for = action;
      bound_in_frame_ = Engine::current().time().frame;
      show();
      return;
    }
  log_warn("settings: no driving action \"" + action + "\"");
}

void SettingsScreen::capture(std::string key) {
  if (waiting_for.empty()) return;
  const std::string action = waiting_for;
  // Cleared before the redraw, or show() would still print "..." in the row and keep the prompt
  // up.
  waiting_for.clear();
  if (key == "escape" || !drive_key_bindable(key)) {
    show();  // cancelled, or a key that cannot drive (F1, Escape, an arrow): the binding stays
    return;
  }
  Settings s = current();
  // With Accelerate on w and Brake on s, giving w to Brake first moves s to Accelerate, then
  // writes w to Brake. The write comes last because the swap needs the replaced key.
  for (int i = 0; i < kDriveActionCount; ++i) {
    if (action != drive_action_name(static_cast<DriveAction>(i))) continue;
    // One key, one action: the action that had this key takes the replaced one.
    for (int j = 0; j < kDriveActionCount; ++j)
      if (j != i && s.keys[static_cast<size_t>(j)] == key) s.keys[static_cast<size_t>(j)] = s.keys[static_cast<size_t>(i)];
    s.keys[static_cast<size_t>(i)] = key;
  }
  apply(s);
}

void SettingsScreen::defaults() {
  waiting_for.clear();
  // A default-built Settings replaces everything, the window size, language and key bindings
  // included.
  apply(Settings{});
}

void SettingsScreen::back() {
  // Returning to the settings scene would only load this screen again, so that origin, the startup
  // scene and an empty one lead to the main menu. The name is copied before came_from is cleared.
  std::string to = came_from.empty() || came_from == scenes::Settings || came_from == scenes::Startup ? scenes::MainMenu : came_from;
  came_from.clear();
  load_scene(to);
}

std::string drive_keys_text(const Settings& s) {
  std::string out;
  // Entries read like "Accelerate: W", three spaces apart, with label and key translated at the
  // time of the call.
  for (int i = 0; i < kDriveActionCount; ++i) {
    if (!out.empty()) out += "   ";
    out += tr(kActionLabels[static_cast<size_t>(i)]) + ": " + tr(key_label(s.keys[static_cast<size_t>(i)]));
  }
  return out + "   " + tr("(arrows drive too)");
}

void DriveKeysHelp::refresh() {
  Text* t = game_object().get_component<Text>();
  if (!t) return;
  // Without a store the default bindings are shown. The text is a snapshot, so a later rebinding
  // needs another refresh().
  const Settings s = settings_store() ? settings_store()->get() : Settings{};
  t->text = drive_keys_text(s);
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT_AS(SettingsOpener, "open_settings") { t.handler("open", &SettingsOpener::open); }

BUSLINE_COMPONENT_AS(DriveKeysHelp, "drive_keys_help") {}

BUSLINE_COMPONENT_AS(SettingsScreen, "settings") {
  t.field("music_text", &SettingsScreen::music_text);
  t.field("effects_text", &SettingsScreen::effects_text);
  t.field("fullscreen_text", &SettingsScreen::fullscreen_text);
  t.field("size_text", &SettingsScreen::size_text);
  t.field("vsync_text", &SettingsScreen::vsync_text);
  t.field("quality_text", &SettingsScreen::quality_text);
  t.field("sensitivity_text", &SettingsScreen::sensitivity_text);
  t.field("language_text", &SettingsScreen::language_text);
  t.field("key_texts", &SettingsScreen::key_texts);
  t.field("press_a_key", &SettingsScreen::press_a_key);
  t.field("waiting_for", &SettingsScreen::waiting_for);
  t.handler("music_up", &SettingsScreen::music_up);
  t.handler("music_down", &SettingsScreen::music_down);
  t.handler("effects_up", &SettingsScreen::effects_up);
  t.handler("effects_down", &SettingsScreen::effects_down);
  t.handler("fullscreen", &SettingsScreen::fullscreen);
  t.handler("size_next", &SettingsScreen::size_next);
  t.handler("size_prev", &SettingsScreen::size_prev);
  t.handler("vsync", &SettingsScreen::vsync);
  t.handler("quality_next", &SettingsScreen::quality_next);
  t.handler("quality_prev", &SettingsScreen::quality_prev);
  t.handler("sensitivity_up", &SettingsScreen::sensitivity_up);
  t.handler("sensitivity_down", &SettingsScreen::sensitivity_down);
  t.handler("language_next", &SettingsScreen::language_next);
  t.handler("language_prev", &SettingsScreen::language_prev);
  t.handler("bind", &SettingsScreen::bind);
  // Callable by name at any time, capture() does nothing unless an action is waiting.
  t.handler("capture", &SettingsScreen::capture);
  t.handler("defaults", &SettingsScreen::defaults);
  t.handler("back", &SettingsScreen::back);
}
