#pragma once
// The result screen's line under "LEVEL COMPLETE": what the level was won by, and the reward paid;
// under "LEVEL FAILED", what happened.
#include <string>
#include <vector>

#include "engine/component.h"

namespace busline {

class ResultSummary : public Component {
 public:
  /// Text label to write.
  ObjRef label;
  /// Text label of the fail panel; says what failed the level when the level said it.
  ObjRef fail_label;
  /// How each level is won, index = level number (0 unused): "delivered", "route", "refuel", "parking".
  std::vector<std::string> finish_kinds;

  /// Runs before any start step, so "level" still names the level just won.
  void awake() override;

  /// The line for a win of `kind` paying `reward` points.
  static std::string line(const std::string& kind, int reward);
  /// The fail panel's line for `reason` ("The bus touched the boundary ahead").
  static std::string fail_line(const std::string& reason);
};

}  // namespace busline
