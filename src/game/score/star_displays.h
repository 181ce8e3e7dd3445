#pragma once
// Where the stars are shown: on the result screen after a win (the run's stars, its score and
// each penalty with its count, under the described texts and reward), and in the level
// selection (each level's best on its tile, and each mode's total under its title).
#include <string>

#include "engine/component.h"
#include "engine/handles.h"

namespace busline {

/// "★★☆": `stars` filled of three.
std::string star_text(int stars);

/// On the result screen: fills its two labels when the level was won, hides them otherwise.
class ResultStars : public Component {
 public:
  ObjRef stars;      ///< text label: "★★☆   82 / 100"
  ObjRef breakdown;  ///< text label: the penalties, "Harsh braking 1 (-8)   Kerb strikes 1 (-5)"
  ObjRef watch_button;  ///< WATCH REPLAY, shown when the run was recorded

  void start() override;
  /// The run is kept only after this screen's first frame: the button follows it.
  void update() override;

 private:
  bool won_ = false;
};

/// In the level selection: puts each level's best stars on its button and each mode's total under
/// the mode panel's title, from the saved "starsN".
class LevelStars : public Component {
 public:
  void start() override;
  /// The stars of mode `mode` (1..4) added up, out of 30.
  static int mode_total(int mode);
};

}  // namespace busline
