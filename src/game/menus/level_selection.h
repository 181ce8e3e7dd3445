#pragma once
// The level selection's controller: mode panel, lock overlays, the level buttons
// with their advertisement break, and the automatic start of the next level.
#include "engine/component.h"

namespace busline {

class LevelSelection : public Component {
 public:
  /// Level-selection flags: level N was chosen (lvl1 … lvl40).
  static bool lvl1, lvl2, lvl3, lvl4, lvl5, lvl6, lvl7, lvl8, lvl9, lvl10;
  static bool lvl11, lvl12, lvl13, lvl14, lvl15, lvl16, lvl17, lvl18, lvl19, lvl20;
  static bool lvl21, lvl22, lvl23, lvl24, lvl25, lvl26, lvl27, lvl28, lvl29, lvl30;
  static bool lvl31, lvl32, lvl33, lvl34, lvl35, lvl36, lvl37, lvl38, lvl39, lvl40;
  /// The flag of level `n` (1..40), or nullptr outside that range.
  static bool* level_flag(int n);

  /// Lock overlays of levels 2 … 30, each covering its level's button (lock11 and lock21 are never driven).
  ObjRef lock2, lock3, lock4, lock5, lock6, lock7, lock8, lock9, lock10, lock11, lock12, lock13, lock14, lock15, lock16, lock17, lock18, lock19, lock20, lock21, lock22, lock23, lock24, lock25, lock26, lock27, lock28, lock29, lock30;
  /// Loading panel: hidden at start, shown at the end of the advertisement break.
  ObjRef loading;
  /// Mode panels: the ten level buttons of mode 1 … 4.
  ObjRef panel1, panel2, panel3, panel4;
  /// Lock overlays of levels 32 … 40.
  ObjRef lock32, lock33, lock34, lock35, lock36, lock37, lock38, lock39, lock40;
  /// Full-screen panel of the first two seconds of the advertisement break.
  ObjRef Advertsmnt_Panel;

  void start() override;
  /// The advertisement break: 2 s panel, then the interstitial, banners and loading panel.
  Sequence Advertisement_Play();
  /// Loads the driving scene (called by name 4 s after a level button).
  void load();
  /// Back to the mode selection, with the mode flags withdrawn.
  void back();

  void level1() { choose_level(1); }
  void level2() { choose_level(2); }
  void level3() { choose_level(3); }
  void level4() { choose_level(4); }
  void level5() { choose_level(5); }
  void level6() { choose_level(6); }
  void level7() { choose_level(7); }
  void level8() { choose_level(8); }
  void level9() { choose_level(9); }
  void level10() { choose_level(10); }
  void level11() { choose_level(11); }
  void level12() { choose_level(12); }
  void level13() { choose_level(13); }
  void level14() { choose_level(14); }
  void level15() { choose_level(15); }
  void level16() { choose_level(16); }
  void level17() { choose_level(17); }
  void level18() { choose_level(18); }
  void level19() { choose_level(19); }
  void level20() { choose_level(20); }
  void level21() { choose_level(21); }
  void level22() { choose_level(22); }
  void level23() { choose_level(23); }
  void level24() { choose_level(24); }
  void level25() { choose_level(25); }
  void level26() { choose_level(26); }
  void level27() { choose_level(27); }
  void level28() { choose_level(28); }
  void level29() { choose_level(29); }
  void level30() { choose_level(30); }
  void level31() { choose_level(31); }
  void level32() { choose_level(32); }
  void level33() { choose_level(33); }
  void level34() { choose_level(34); }
  void level35() { choose_level(35); }
  void level36() { choose_level(36); }
  void level37() { choose_level(37); }
  void level38() { choose_level(38); }
  void level39() { choose_level(39); }
  void level40() { choose_level(40); }

  /// The lock overlay of level `n`, or nullptr for a level without one (1, 31, out of range).
  ObjRef* lock_of(int n);

 private:
  /// What every level button does: break, delayed load, flag, saved "level".
  void choose_level(int n);
};

}  // namespace busline
