// The player's settings: kept in their own file with the progress store's discipline, damaged or
// hand-edited files handled, and each setting's effect where it lands (keys, mixer, renderer,
// the way back from the screen).
#include "engine/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <sstream>

#include "engine/log.h"
#include "engine/physics.h"
#include "game/menus/level_selection.h"
#include "game/menus/settings_screen.h"
#include "game/progress/saved_keys.h"
#include "platform/audio_mixer.h"
#include "platform/scene_renderer.h"
#include "test_support.h"

namespace busline::testing {
namespace {

namespace fs = std::filesystem;

/// Installs `store` as the process's settings for one test.
struct UseSettings {
  // The store is borrowed, not owned, so it must outlive this object. The destructor sets the
  // global pointer to null rather than to whatever was installed before, so these must not be
  // nested.
  explicit UseSettings(SettingsStore* s) { set_settings_store(s); }
  ~UseSettings() { set_settings_store(nullptr); }
};

TEST(SettingsStore, KeepsEverySettingAcrossRuns) {
  TempDir dir;
  // The "busline" folder does not exist yet in the fresh temporary folder, so the first save has
  // to create it.
  const fs::path file = dir.path() / "busline" / "settings.txt";
  Settings s;
  // The values are moved away from the defaults, such as 30 against 80 for the music and 175
  // against 100 for the camera, so a member that was not saved would come back different.
  s.music_volume = 30;
  s.effects_volume = 0;
  s.fullscreen = true;
  s.window_width = 1600;
  s.window_height = 900;
  s.vsync = false;
  s.quality = Quality::low;
  s.camera_sensitivity = 175;
  s.keys = {"i", "k", "j", "l", "left shift"};
  {
    // The inner block ends the first store before another opens the file, as one run of the game
    // follows another.
    SettingsStore store(file);
    EXPECT_EQ(store.get(), Settings{}) << "a first run has the defaults";
    EXPECT_TRUE(store.set(s));
  }
  EXPECT_TRUE(fs::exists(file)) << "saved at once, not at the end of the run";
  SettingsStore again(file);
  EXPECT_EQ(again.get(), s);
}

TEST(SettingsStore, DamagedFileGivesTheDefaultsWithOneWarning) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.txt";
  std::ofstream(file) << "busline-prefs 1\n\"music_volume\" 5\nend 1 0000";  // cut short, bad checksum
  std::vector<std::string> warnings;
  // The sink must be in place before the store is made, because the constructor reads the file and
  // gives the warning. It is put back straight afterwards, since the lambda refers to a local
  // list.
  LogSink old = set_log_sink([&](LogLevel level, std::string_view text) {
    if (level != LogLevel::info) warnings.emplace_back(text);
  });
  SettingsStore store(file);
  set_log_sink(old);
  EXPECT_EQ(store.get(), Settings{});
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("settings " + file.string() + " is damaged"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("using the default settings"), std::string::npos) << warnings[0];
  // The next change writes a good file again.
  Settings s;
  // Damage does not leave the store read-only: a later change is accepted, and a new store reads
  // it back.
  s.music_volume = 40;
  EXPECT_TRUE(store.set(s));
  EXPECT_EQ(SettingsStore(file).get().music_volume, 40);
}

TEST(SettingsStore, HandEditedValuesAreBroughtIntoRange) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.txt";
  {
    // Writing through PrefsStore gives the file a valid checksum, so the odd values reach the
    // range handling instead of being turned away as damage.
    PrefsStore raw(file);
    struct {
      const char* key;
      int32_t value;
    } edits[] = {{"music_volume", 900},  {"effects_volume", -5}, {"window_width", 10},  {"window_height", 99999},
                 {"quality", 7},         {"camera_sensitivity", 0}, {"key_throttle", 9999}, {"key_brake", -1}};
    for (auto& e : edits) raw.set_int(e.key, e.value);
    ASSERT_TRUE(raw.flush());
  }
  const Settings s = SettingsStore(file).get();
  // Numbers are moved to the nearest end of their range: 900 becomes 100, -5 becomes 0, a width of
  // 10 becomes 640 and a height of 99999 becomes 4320.
  EXPECT_EQ(s.music_volume, 100);
  EXPECT_EQ(s.effects_volume, 0);
  EXPECT_EQ(s.window_width, 640);
  EXPECT_EQ(s.window_height, 4320);
  EXPECT_EQ(s.quality, Quality::high);
  EXPECT_EQ(s.camera_sensitivity, 25);
  // Keys are saved as positions in a list, where the nearest valid position would be an unrelated
  // key. That is why 9999 and -1 give the defaults "w" and "s" instead of an end of the list.
  EXPECT_EQ(s.keys[0], "w") << "an unknown key position keeps the default";
  EXPECT_EQ(s.keys[1], "s");
}

TEST(SettingRows, EveryRowIsSavedReadAndSteppedWithinItsRange) {
  const Settings defaults;
  std::vector<std::string> names;
  for (const SettingRow& row : setting_rows()) {
    SCOPED_TRACE(row.name);
    names.emplace_back(row.name);
    // Addresses are compared, so the lookup must return the table's own row and not a copy. Two
    // rows with one name would fail here too, as the lookup can give just one of them.
    EXPECT_EQ(find_setting(row.name), &row);
    EXPECT_LE(row.min, row.fallback);
    EXPECT_LE(row.fallback, row.max);
    EXPECT_EQ(row.get(defaults), row.fallback) << "a default-made Settings holds every row's default";
    // Every value of the range is kept by the row's member (sizes, keys and languages alike).
    for (int v : {row.min, row.max, (row.min + row.max) / 2}) {
      // Each value goes into a fresh Settings, so the result cannot lean on the value put before
      // it.
      Settings s;
      row.put(s, v);
      EXPECT_EQ(row.get(s), v);
    }
    // The screen's presses stay within the range at both ends.
    Settings low, high;
    row.put(low, row.min);
    row.put(high, row.max);
    // A step down from the minimum and a step up from the maximum must leave the value where it
    // is, without wrapping round.
    step_setting(low, row.name, -1);
    step_setting(high, row.name, 1);
    EXPECT_EQ(row.get(low), row.min);
    EXPECT_EQ(row.get(high), row.max);
    // Rows with a step of 0 are left out of this check. For the others the expected value is cut
    // at the maximum, so a default less than one step below it lands on it exactly.
    if (row.step > 0) {
      Settings s;
      step_setting(s, row.name, 1);
      EXPECT_EQ(row.get(s), std::min(row.max, row.fallback + row.step));
    }
    EXPECT_FALSE(row.value_text(defaults).empty());
  }
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  // Sorting brings equal names together, so adjacent_find reaches the end only when no name occurs
  // twice.
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "one row per saved name";
  // "music" is merely the beginning of "music_volume"; the lookup needs the whole name.
  EXPECT_EQ(find_setting("music"), nullptr);
  // The file keeps exactly the rows' names.
  TempDir dir;
  const fs::path file = dir.path() / "settings.txt";
  Settings changed;
  // Each row is moved off its default, to the minimum or, where the default is the minimum, to the
  // maximum. A row that was not saved would then show up as a difference when the file is read
  // again.
  for (const SettingRow& row : setting_rows()) row.put(changed, row.min == row.fallback ? row.max : row.min);
  changed.keys = {"i", "k", "j", "l", "left shift"};  // five different keys, as the store insists
  {
    SettingsStore store(file);
    ASSERT_TRUE(store.set(changed));
  }
  // The file is opened as plain keys and values, which checks the saved names themselves and not
  // just that the store understands its own output.
  PrefsStore raw(file);
  for (const std::string& name : names) EXPECT_TRUE(raw.has_key(name)) << name;
  EXPECT_EQ(SettingsStore(file).get(), changed);
}

TEST(SettingRows, TheScriptAndTheScreenReadTheRowsTexts) {
  Settings s;
  s.music_volume = 30;
  s.fullscreen = true;
  s.quality = Quality::low;
  s.keys[0] = "i";
  struct Case {
    const char* name;
    const char* value;  ///< as the `setting` script step compares it
    const char* row;    ///< as the settings screen shows it; null: the screen words it itself
  } cases[] = {
      {"music_volume", "30", "30%"},     {"effects_volume", "100", "100%"}, {"fullscreen", "1", "On"},
      {"vsync", "1", "On"},              {"quality", "Low", "Low"},         {"camera_sensitivity", "100", "100%"},
      {"window_width", "1280", nullptr}, {"key_throttle", "i", nullptr},    {"language", "system", nullptr},
  };
  for (const Case& c : cases) {
    const SettingRow* row = find_setting(c.name);
    ASSERT_NE(row, nullptr) << c.name;
    EXPECT_EQ(row->value_text(s), c.value) << c.name;
    // Whether a row has a screen text at all is compared first. The condition below then keeps a
    // mismatch from calling a null function or comparing with a null text.
    EXPECT_EQ(row->row_text == nullptr, c.row == nullptr) << c.name;
    if (c.row && row->row_text) {
      EXPECT_EQ(row->row_text(s), c.row) << c.name;
    }
  }
}

TEST(SettingsStore, ListenersHearTheSettingsNowAndEachChange) {
  TempDir dir;
  SettingsStore store(dir.path() / "settings.txt");
  std::vector<int> heard;
  // The listener is called once on being added, with the default music volume of 80, so a
  // subscriber needs no separate first read.
  int id = store.add_listener([&](const Settings& s) { heard.push_back(s.music_volume); });
  Settings s;
  s.music_volume = 50;
  store.set(s);
  store.set(s);  // no change: nobody is told
  store.remove_listener(id);
  s.music_volume = 60;
  store.set(s);
  // 80 comes from adding the listener and 50 from the first set. The repeated set adds nothing,
  // and 60 comes after the listener was removed.
  EXPECT_EQ(heard, (std::vector<int>{80, 50}));
}

TEST(SettingsStore, ConfigFolderFollowsXdg) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // The text is copied because setenv may invalidate the pointer that getenv returned. Afterwards
  // the old pointer serves only to tell whether the variable was set, so that it can be unset
  // again if it was not.
  std::string keep = old ? old : "";
  setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
  EXPECT_EQ(SettingsStore::default_path(), fs::path("/tmp/cfg/busline/settings.txt"));
  setenv("XDG_CONFIG_HOME", "relative", 1);  // ignored, as the XDG rules say
  EXPECT_NE(SettingsStore::default_path(), fs::path("relative/busline/settings.txt"));
  if (old) setenv("XDG_CONFIG_HOME", keep.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
}

/// Fails chosen calls of the settings store's file system with a chosen errno.
class SettingsFaults : public FileOps {
 public:
  // Zero means that the real call goes through. Both fields are read on each call, so a test can
  // start or end a fault while a store is using the object.
  int open_error = 0;  ///< e.g. ENOSPC: the temporary file cannot be made
  int read_error = 0;  ///< e.g. EACCES: the file cannot be read
  // The fault is reported as the system call would do it, with -1 and errno, and it applies
  // whatever the path, temporary files included.
  int open(const fs::path& f, int flags, mode_t mode) override {
    if (open_error) {
      errno = open_error;
      return -1;
    }
    return FileOps::open(f, flags, mode);
  }
  int read_file(const fs::path& f, std::string& out, std::size_t max_bytes) override {
    // Only the settings file itself becomes unreadable; reads of other names still go to the real
    // file system.
    if (read_error && f.filename() == "settings.txt") {
      errno = read_error;
      return -1;
    }
    return FileOps::read_file(f, out, max_bytes);
  }
};

// Reads the file byte for byte, so that two states of it can be compared exactly. A file that
// cannot be opened gives an empty text.
std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SettingsSaving, AFailedSaveIsToldAndTriedAgain) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.txt";
  // The pointer is shared with the store, which lets the test switch the fault on and off after
  // the store has been made.
  auto ops = std::make_shared<SettingsFaults>();
  SettingsStore store(file, ops);
  std::vector<std::string> warnings;
  LogSink old = set_log_sink([&](LogLevel level, std::string_view text) {
    if (level != LogLevel::info) warnings.emplace_back(text);
  });
  // The fault starts after the constructor has run, so it meets the save and not the start-up.
  ops->open_error = ENOSPC;
  Settings s;
  s.music_volume = 30;
  EXPECT_FALSE(store.set(s));
  // A failed save does not drop the change: it stays pending, and last_error() holds a text until
  // a save succeeds.
  EXPECT_TRUE(store.pending());
  EXPECT_NE(store.last_error().find("cannot save the settings to " + file.string()), std::string::npos)
      << store.last_error();
  ASSERT_FALSE(warnings.empty());
  EXPECT_EQ(warnings[0].find("progress"), std::string::npos) << "speaks of the settings: " << warnings[0];
  EXPECT_FALSE(store.flush()) << "still full";
  ops->open_error = 0;
  // With the fault gone, the end of a frame is enough to write the pending change, and that
  // success clears both the pending state and the error.
  store.end_of_frame(100.0);  // the next try, without another change
  set_log_sink(old);
  EXPECT_FALSE(store.pending());
  EXPECT_TRUE(store.last_error().empty());
  EXPECT_EQ(SettingsStore(file).get().music_volume, 30);
}

TEST(SettingsSaving, AnUnreadableFileIsNeverWrittenOver) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.txt";
  {
    SettingsStore first(file);
    Settings s;
    s.music_volume = 10;
    ASSERT_TRUE(first.set(s));
  }
  const std::string before = slurp(file);
  auto ops = std::make_shared<SettingsFaults>();
  // The fault has to be set before the store is made, because the constructor is what reads the
  // file.
  ops->read_error = EACCES;
  std::vector<std::string> warnings;
  LogSink old = set_log_sink([&](LogLevel level, std::string_view text) {
    if (level != LogLevel::info) warnings.emplace_back(text);
  });
  SettingsStore store(file, ops);
  Settings s;
  s.music_volume = 90;
  // The store could not learn what the file holds, so saving now would replace the player's other
  // settings with defaults. The change is refused instead.
  EXPECT_FALSE(store.set(s));
  set_log_sink(old);
  ASSERT_FALSE(warnings.empty());
  EXPECT_NE(warnings[0].find("settings " + file.string() + ": cannot read it: Permission denied"), std::string::npos)
      << warnings[0];
  // Being unable to read a file says nothing about its contents, so it must not be called damaged
  // or moved aside, and its bytes must stay the same.
  EXPECT_EQ(warnings[0].find("damaged ("), std::string::npos) << warnings[0];
  EXPECT_EQ(slurp(file), before);
  EXPECT_FALSE(fs::exists(dir.path() / "settings.txt.damaged"));
}

TEST(SettingsSaving, TwoGamesOnOneConfigFolderKeepEachOthersChanges) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.txt";
  // Both stores hold the defaults at this point, so each later save is made by a game that has not
  // been told about the other's.
  SettingsStore a(file), b(file);  // two games, started before either changed anything
  Settings sa = a.get();
  sa.music_volume = 30;
  sa.keys[0] = "i";
  ASSERT_TRUE(a.set(sa));
  // This game changes just the effects volume. If it saved everything it holds, the music would go
  // back from 30 to 80 and the throttle key from "i" to "w".
  Settings sb = b.get();
  sb.effects_volume = 20;
  ASSERT_TRUE(b.set(sb));
  // sa still carries the effects volume from before b's change. The save must therefore carry over
  // what a changed, the music from 30 to 35, and leave b's 20 in the file.
  sa.music_volume = 35;  // a's later change keeps b's too
  ASSERT_TRUE(a.set(sa));
  const Settings now = SettingsStore(file).get();
  EXPECT_EQ(now.music_volume, 35);
  EXPECT_EQ(now.keys[0], "i");
  EXPECT_EQ(now.effects_volume, 20);
}

TEST(SettingsSaving, AtStartLeftoversAreRemovedAndADamagedFileIsSetAside) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.txt";
  // Leftover temporary files are recognised both with a suffix after ".tmp" and without one.
  for (const char* name : {"settings.txt.tmp.123-0", "settings.txt.tmp.99-7", "settings.txt.tmp"})
    std::ofstream(dir.path() / name) << "half a save";
  std::ofstream(file) << "busline-prefs 1\n\"music_volume\" 5\nend 1 0000";  // damaged
  int warned = 0;
  LogSink old = set_log_sink([&](LogLevel level, std::string_view) { warned += level != LogLevel::info; });
  { SettingsStore first(file); }
  // The first start gives the one warning and moves the damaged file to "settings.txt.damaged".
  // The second then finds no damaged file under the usual name, so the count stays at 1.
  EXPECT_EQ(warned, 1);
  { SettingsStore second(file); }
  set_log_sink(old);
  EXPECT_EQ(warned, 1) << "reported at one start only";
  EXPECT_TRUE(fs::exists(dir.path() / "settings.txt.damaged"));
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_FALSE(e.path().filename().string().starts_with("settings.txt.tmp")) << e.path();
}

TEST(SettingsStore, EveryDrivingKeyIsOneActionsAndNoneIsAnArrow) {
  struct Case {
    const char* what;
    // Earlier actions keep their key and later ones give way. With "s" for both throttle and
    // brake, throttle keeps "s"; the brake's own default is also "s" and so is taken, and it gets
    // "b". With "k" three times, brake and left go back to "s" and "a".
    std::array<std::string, kDriveActionCount> file_keys;  // throttle, brake, left, right, handbrake
    std::array<std::string, kDriveActionCount> used;
  } cases[] = {
      {"an arrow as the handbrake", {"w", "s", "a", "d", "up"}, {"w", "s", "a", "d", "space"}},
      {"arrows everywhere", {"down", "up", "right", "left", "space"}, {"w", "s", "a", "d", "space"}},
      {"one key for two actions", {"w", "w", "a", "d", "space"}, {"w", "s", "a", "d", "space"}},
      {"the later one's default taken too", {"s", "s", "a", "d", "space"}, {"s", "b", "a", "d", "space"}},
      {"three on one key", {"k", "k", "k", "d", "space"}, {"k", "s", "a", "d", "space"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path file = dir.path() / "settings.txt";
    {
      PrefsStore raw(file);  // a hand-edited file
      for (int i = 0; i < kDriveActionCount; ++i) {
        const auto& keys = bindable_keys();
        // The file keeps a key as its position in bindable_keys(), so the name is turned into an
        // index before it is written.
        const auto at = std::find(keys.begin(), keys.end(), c.file_keys[static_cast<size_t>(i)]) - keys.begin();
        raw.set_int(std::string("key_") + drive_action_name(static_cast<DriveAction>(i)), static_cast<int32_t>(at));
      }
      ASSERT_TRUE(raw.flush());
    }
    EXPECT_EQ(SettingsStore(file).get().keys, c.used);
  }
  // The settings screen refuses an arrow for an action the same way.
  EXPECT_FALSE(drive_key_bindable("up"));
  EXPECT_FALSE(drive_key_bindable("left"));
  // The ban covers the arrow keys themselves, not the keypad key that shares a direction with one
  // of them.
  EXPECT_TRUE(drive_key_bindable("keypad 8"));
}

class SettingsEffect : public GameFixture {
 protected:
  void SetUp() override {
    // The base fixture is set up first, and the store is installed before a test body loads its
    // scene.
    GameFixture::SetUp();
    settings = std::make_unique<SettingsStore>(dir.path() / "settings.txt");
    use = std::make_unique<UseSettings>(settings.get());
  }
  void TearDown() override {
    // The global pointer is cleared before the base fixture is torn down and while the store still
    // exists, so nothing can reach a destroyed store through it.
    use.reset();
    GameFixture::TearDown();
  }
  std::unique_ptr<SettingsStore> settings;
  // Declared after the store it points to, so that even plain member destruction, which runs in
  // reverse order, would uninstall it first.
  std::unique_ptr<UseSettings> use;
};

TEST_F(SettingsEffect, ReboundKeysDriveTheBusAndArrowsStillDo) {
  load_json("keys", R"({"objects": [{"name": "Controls"},
    {"name": "Bus", "components": [{"type": "Vehicle", "controls": "/Controls"}]}]})");
  Vehicle* v = engine->scene().find_component<Vehicle>();
  ASSERT_TRUE(v);
  Settings s;
  s.keys = {"i", "k", "j", "l", "left shift"};
  // The keys are changed after the scene has loaded, so the bus must take up new keys without a
  // reload.
  settings->set(s);
  struct Case {
    std::set<std::string> held;
    float throttle, brake, steer;
    bool handbrake;
    const char* why;
  } cases[] = {
      {{"i"}, 1, 0, 0, false, "the new throttle key"},
      {{"w"}, 0, 0, 0, false, "the old one no longer drives"},
      {{"up"}, 1, 0, 0, false, "arrows always drive"},
      {{"k", "j"}, 0, 1, -1, false, "brake and steer left"},
      {{"l"}, 0, 0, 1, false, "steer right"},
      {{"left shift"}, 0, 0, 0, true, "handbrake on a modifier key"},
      {{"space"}, 0, 0, 0, false, "space was the handbrake before"},
  };
  for (const Case& c : cases) {
    engine->input().keys_held = c.held;
    // The cases share one bus, so each starts from the pedals and wheel the last one left. The
    // frames must suffice to release the old controls as well as to press the new ones, because
    // the values are compared exactly.
    frames(60);  // held keys press the pedals and turn the wheel over a second at most
    EXPECT_EQ(v->input.throttle, c.throttle) << c.why;
    EXPECT_EQ(v->input.brake, c.brake) << c.why;
    EXPECT_EQ(v->input.steer, c.steer) << c.why;
    EXPECT_EQ(v->input.handbrake, c.handbrake) << c.why;
  }
}

TEST_F(SettingsEffect, BackReturnsToTheSceneTheScreenWasOpenedFrom) {
  for (const char* from : {"levelselection", "gameplay"}) {
    if (std::string(from) == "gameplay") {
      // The return to gameplay is made with level 3 set both in the saved key and in its flag.
      store->set_int(keys::Level, 3);
      *LevelSelection::level_flag(3) = true;
    }
    load_json(from, R"({"objects": [{"name": "Open", "components": [{"type": "open_settings"}]}]})");
    ASSERT_TRUE(script("call /Open open_settings open\nframes 2\nexpect scene settings\n"
                       "call @settings settings back\nframes 2\nexpect scene " + std::string(from) + "\n").empty()) << from;
  }
  // came_from is static and outlives the scenes, so it still names the last scene of the loop.
  // Without clearing it the fallback to the main menu would not be tested.
  SettingsScreen::came_from.clear();
  ASSERT_TRUE(script("load settings\nframes 2\ncall @settings settings back\nframes 2\nexpect scene mainmenu\n").empty())
      << "opened without a scene to return to: the main menu";
}

TEST_F(SettingsEffect, TheWindowSizesOfferedFitTheDisplay) {
  // On a 1280x720 display 1366x768 would push BACK and DEFAULTS off screen; with no display
  // known (headless) every size is offered.
  struct Case {
    // On 800x600 the expected width is still 960, wider than the display, because the smallest
    // size stays on offer. Zeros stand for an unknown display and leave sizes up to 3840.
    int display_w, display_h;
    int largest_w;
  } cases[] = {{1280, 720, 1280}, {1920, 1080, 1920}, {800, 600, 960}, {0, 0, 3840}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.display_w) + "x" + std::to_string(c.display_h));
    Settings s;
    s.window_width = 960;
    s.window_height = 540;
    settings->set(s);
    ASSERT_EQ(script("load settings\nframes 2"), "");
    // The display size changes after the screen has opened, so the screen has to consult it when a
    // size button is pressed.
    engine->input().display_width = c.display_w;
    engine->input().display_height = c.display_h;
    // Eight presses are more than the list needs in the smaller cases, and the extra ones must
    // stay at the largest size instead of starting over. The presses back must likewise stop at
    // 960.
    for (int i = 0; i < 8; ++i) ASSERT_EQ(script("call @settings settings size_next"), "");
    EXPECT_EQ(settings->get().window_width, c.largest_w);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(script("call @settings settings size_prev"), "");
    EXPECT_EQ(settings->get().window_width, 960);
  }
  engine->input().display_width = engine->input().display_height = 0;
}

TEST(MixerVolumes, EachVoiceAndChannelHasItsOwnLoudness) {
  constexpr int kRate = 8000;
  auto peak = [](AudioMixer& m) {
    // The mixer writes two interleaved channels, so 400 frames need 800 floats. At 8000 frames a
    // second that is 0.05 seconds of sound.
    std::vector<float> out(2 * 400);
    m.mix(out.data(), 400);
    float p = 0;
    for (float v : out) p = std::max(p, std::fabs(v));
    return p;
  };
  struct Case {
    float gain, effects, music;
    const char* sound;
    // A negative value means that the level is not known as a number and is compared with another
    // mixer instead. For the effects case the sum is 0.2 × 1 × 0.25 = 0.05.
    float want;  // before the limiter: 0.2 × gain × channel
    const char* why;
  } cases[] = {
      {1, 1, 1, "tone", 0.2f, "full"},
      {0.5f, 1, 1, "tone", 0.1f, "the source's own volume"},
      {1, 0.25f, 1, "tone", 0.05f, "the effects volume"},
      {1, 1, 0, "tone", 0.2f, "music off leaves effects alone"},
      {1, 1, 0, sounds::kSuccess, 0, "music off silences a jingle"},
      {1, 0, 0.5f, sounds::kSuccess, -1, "a jingle follows the music volume"},
  };
  for (const Case& c : cases) {
    auto m = AudioMixer::offline(kRate);
    // One second of a constant 0.2 makes the peak the same wherever it is measured, so it shows
    // the volumes alone.
    m->add_sound("tone", std::vector<float>(kRate, 0.2f));
    m->set_channel_volume(SoundChannel::effects, c.effects);
    m->set_channel_volume(SoundChannel::music, c.music);
    m->play_voice(1, c.sound, false, c.gain);
    float got = peak(*m);
    if (c.want >= 0) {
      // The limiter is a tanh curve: 0.2 comes out as about 0.1974. The tolerance of 1e-4 is tight
      // enough to notice if it were left out.
      EXPECT_NEAR(got, std::tanh(c.want), 1e-4) << c.why;
    } else {
      // The jingle's own level is not known here, so the half-volume result must be audible yet
      // below the same jingle in a mixer with untouched channels. With the effects at 0 in that
      // case, it also shows that the jingle is not on the effects channel.
      auto full = AudioMixer::offline(kRate);
      full->play_voice(1, c.sound, false, 1);
      EXPECT_GT(got, 0) << c.why;
      EXPECT_LT(got, peak(*full)) << c.why;
    }
  }
}

TEST(RenderQuality, LowerQualityDrawsLessForWeakMachines) {
  // A sun, six lamps and a camera that sees 1000 m without fog.
  std::string lamps;
  // Each lamp begins with a comma so that it can follow the sun in the JSON list. The lamps stand
  // 3 m apart, from x = 0 to x = 15.
  for (int i = 0; i < 6; ++i)
    lamps += R"(,{"name": "Lamp)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i * 3) +
             R"(, 3, 0], "components": [{"type": "Light", "kind": "point"}]})";
  const std::string json = R"({"objects": [{"name": "Cam", "components": [{"type": "Camera"}]},
    {"name": "Sun", "components": [{"type": "Light", "kind": "directional"}]})" + lamps + "]}";
  TempDir dir;
  // The engine gets a plain pointer to this store, so it is declared before the engine and
  // destroyed after it.
  PrefsStore prefs(dir.path() / "p.txt");
  EngineServices services;
  services.prefs = &prefs;
  Engine engine(std::move(services), scene_directory(), scenes::catalogue());
  ASSERT_TRUE(engine.load_text("quality", json));
  SceneRenderer renderer(nullptr, nullptr, nullptr);
  struct Case {
    Quality q;
    bool shadows;
    size_t lamps;
    float far;
  } cases[] = {{Quality::high, true, 6, 1000}, {Quality::medium, true, 4, 300}, {Quality::low, false, 2, 150}};
  for (const Case& c : cases) {
    // One renderer goes through the three presets on the same scene, so a new preset must take
    // effect at the next build().
    renderer.quality = quality_preset(c.q);
    FrameDrawList f = renderer.build(engine.scene(), 1280, 720, 0);
    EXPECT_EQ(f.shadows.enabled, c.shadows) << quality_name(c.q);
    // The point lamps arrive in the spots list. Of the six in the scene, high draws 6, medium 4
    // and low 2.
    EXPECT_EQ(f.spots.size(), c.lamps) << quality_name(c.q);
    EXPECT_LE(f.camera.far_clip, c.far) << quality_name(c.q);
    if (c.q != Quality::high) {
      EXPECT_TRUE(f.fog.enabled) << "the view fades out rather than ending at a hard edge";
      // The fog must be complete exactly where the view is cut, at 300 m for medium and 150 m for
      // low, or objects would vanish while still visible.
      EXPECT_FLOAT_EQ(f.fog.end, c.far);
    }
  }
}

TEST(DriveKeysHelp, ShowsTheKeysInEffect) {
  Settings s;
  s.keys = {"i", "k", "j", "l", "left shift"};
  // Saved key names are lower case and the help capitalises each word, so "left shift" becomes
  // "Left Shift". The arrows are mentioned separately because they work whatever keys are bound.
  EXPECT_EQ(drive_keys_text(s),
            "Accelerate: I   Brake: K   Steer left: J   Steer right: L   Handbrake: Left Shift   (arrows drive too)");
}

}  // namespace
}  // namespace busline::testing
