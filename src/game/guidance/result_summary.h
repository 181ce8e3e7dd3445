#pragma once
// The result screen's line under "LEVEL COMPLETE": what the level was won by, and the reward paid.
#include <string>
#include <vector>

#include "engine/component.h"

namespace busline {

class ResultSummary : public Component {
 public:
  /// Text label to write.
  ObjRef label;
  /// How each level is won, index = level number (0 unused): "delivered", "route", "refuel", "parking".
  std::vector<std::string> FINISH_KINDS;

  /// Runs before any start step, so "level" still names the level just won.
  void awake() override;

  /// The line for a win of `kind` paying `reward` points.
  static std::string line(const std::string& kind, int reward);
};

}  // namespace busline
