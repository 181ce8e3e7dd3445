#pragma once
// The level selection's controller: mode panel, lock overlays, the level buttons
// with their advertisement break, and the automatic start of the next level.
#include <array>

#include "engine/component.h"

namespace busline {

class LevelSelection : public Component {
 public:
  /// Level-selection flags: level N was chosen, at N - 1 (flag names "levelselection.lvl1" … "lvl40").
  static std::array<bool, 40> chosen;
  /// The flag of level `n` (1..40), or nullptr outside that range.
  static bool* level_flag(int n);

  /// Lock overlay of level N, at N - 1, each covering its level's button; levels 1 and 31 have
  /// none, and those of 11 and 21 are never driven (data names "lock2" … "lock30", "lock32" … "lock40").
  std::array<ObjRef, 40> locks;
  /// Loading panel: hidden at start, shown at the end of the advertisement break.
  ObjRef loading_panel;
  /// Mode panels: the ten level buttons of mode 1 … 4.
  ObjRef mode1_panel, mode2_panel, mode3_panel, mode4_panel;
  /// Full-screen panel of the first two seconds of the advertisement break.
  ObjRef advert_panel;

  void start() override;
  /// The advertisement break: 2 s panel, then the interstitial, banners and loading panel.
  Sequence advert_break();
  /// Loads the driving scene (called by name 4 s after a level button).
  void load_level();
  /// Back to the mode selection, with the mode flags withdrawn.
  void back();

  /// What the level button N (handlers "level1" … "level40") does: break, delayed load, flag,
  /// saved "level".
  void choose_level(int n);

  /// The lock overlay of level `n`, or nullptr for a level without one (1, 31, out of range).
  ObjRef* lock_of(int n);

 private:
  /// Puts the focus on the shown mode's next level to play.
  void focus_next_level();
};

}  // namespace busline
