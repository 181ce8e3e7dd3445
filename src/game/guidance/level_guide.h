#pragma once
// The places of one level in road order, with what the driving screen says about each. Sits on the
// level's root; the driving screen's guide reads the one of the level in play.
#include <string>
#include <vector>

#include "engine/component.h"

namespace busline {

class LevelGuide : public Component {
 public:
  /// Markers in the order the road reaches them; a marker that has fired (destroyed or hidden) is behind.
  std::vector<ObjRef> targets;
  /// Short name of each place ("BUS STOP").
  std::vector<std::string> labels;
  /// What the player is to do while that place is next.
  std::vector<std::string> objectives;
  /// What the player is told while the bus is held there ("" for nothing).
  std::vector<std::string> waits;

  /// Index of the next place not yet reached, or -1 once every one is behind.
  int next() const;
};

}  // namespace busline
