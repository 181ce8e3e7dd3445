#pragma once
// The settings screen ("settings" scene) and the way into it from any scene.
//
// Any scene reaches it with a button bound to `open_settings.open` (put an `open_settings`
// component on the button itself or any object of the scene); the screen's back button returns
// to that scene. From a level's pause panel that reloads the level, like its restart button.
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/handles.h"
#include "engine/settings.h"
#include "engine/ui.h"

namespace busline {

/// Opens the settings screen and remembers the scene to come back to.
class SettingsOpener : public Component {
 public:
  void open();
};

/// The settings screen's controller: every button changes one setting, saves it and shows it.
class SettingsScreen : public Component {
 public:
  /// The scene the back button returns to (the main menu when none was recorded).
  static inline std::string came_from;

  CompRef<Text> music_text;        ///< "80%"
  CompRef<Text> effects_text;      ///< "100%"
  CompRef<Text> fullscreen_text;   ///< "On" / "Off"
  CompRef<Text> size_text;         ///< "1280 × 720"
  CompRef<Text> vsync_text;        ///< "On" / "Off"
  CompRef<Text> quality_text;      ///< "Low" / "Medium" / "High"
  CompRef<Text> sensitivity_text;  ///< "100%"
  CompRef<Text> language_text;     ///< the language's own name: "English", "Deutsch"
  /// One label per driving action: throttle, brake, left, right, handbrake.
  std::vector<ObjRef> key_texts;
  /// Shown while a driving key waits for the key to bind.
  ObjRef press_a_key;

  void start() override;
  void update() override;

  void music_up();
  void music_down();
  void effects_up();
  void effects_down();
  void fullscreen();
  void size_next();
  void size_prev();
  void vsync();
  void quality_next();
  void quality_prev();
  void sensitivity_up();
  void sensitivity_down();
  /// The next or previous shipped language; every shown text changes at once.
  void language_next();
  void language_prev();
  /// Waits for the next key to drive `action` ("throttle", "brake", "left", "right", "handbrake").
  void bind(std::string action);
  /// The key that went down while waiting (the window passes it by name); Escape cancels.
  void capture(std::string key);
  void defaults();
  void back();

  /// The action waiting for a key; empty when none.
  std::string waiting_for;

 private:
  /// Settings in effect: the process's store, or a local copy when the process has none.
  Settings current() const;
  /// Position in languages() of the language `s` shows.
  static int language_index(const Settings& s);
  void apply(const Settings& s);
  /// One press of a setting's +/- or arrow button: its row's step up (1) or down (-1).
  void press(const char* setting, int presses);
  void show();
  Settings local_;
  long long bound_in_frame_ = -1;  ///< engine frame in which bind() was pressed
};

/// Fills its object's Text with the driving keys in effect ("Accelerate W / Up  ..."), for the
/// on-screen help of a level or the settings screen.
class DriveKeysHelp : public Component {
 public:
  void on_enable() override { refresh(); }
  void update() override { refresh(); }

 private:
  void refresh();
};

/// The help text drive_keys_help shows for `s`.
std::string drive_keys_text(const Settings& s);

}  // namespace busline
