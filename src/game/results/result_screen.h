#pragma once
// The result screen: shows the failed or completed panel after a short
// advertisement panel, pays the level's reward and advances the saved level.
#include <cstdint>
#include <vector>

#include "engine/component.h"
#include "engine/handles.h"

namespace busline {

class ResultScreen : public Component {
 public:
  /// The level-complete panel (hidden as authored).
  ObjRef complete_panel;
  /// The level-failed panel (hidden as authored).
  ObjRef fail_panel;
  /// Full-screen panel shown for the first 1.5 s, before either result panel.
  ObjRef advert_panel;
  /// Reward in points per level, indexed by the level number itself (entry 0 unused).
  std::vector<int32_t> level_rewards;

  void start() override;

  /// The advertisement panel, then the fail panel.
  Sequence show_fail_panel();
  /// The advertisement panel, then the complete panel.
  Sequence show_complete_panel();

  /// On to the next level (or to the mode selection after the last level of a mode).
  void next();
  /// Plays the level just played again.
  void restart();
  /// Back to the main menu, forgetting the chosen mode.
  void home();
  /// WATCH REPLAY: the run just played, in the window (the game waits here meanwhile).
  void watch();

  /// The reward for `level`; 0 for a level number with no entry.
  int32_t reward_for(int32_t level) const;

 private:
  /// The advertisement panel for its 1.5 s, then `panel`, read when it is shown.
  Sequence show_after_advertisement(ObjRef ResultScreen::*panel);
  /// restart() has already put back the level this screen advanced.
  bool level_restored_ = false;
};

}  // namespace busline
