#pragma once
// The driving screen's messages (mission alert, waiting and stop banners, objective, next place)
// in one column under the top edge: each frame the shown ones are placed one below the other, in
// the order listed, so none covers another, and the column (narrower than the space between the
// corner buttons) never reaches a button.
#include <vector>

#include "engine/component.h"
#include "engine/handles.h"

namespace busline {

class HudStack : public Component {
 public:
  /// The messages, most urgent first; each a 2D element of the full screen's canvas.
  std::vector<ObjRef> items;
  /// Reference px from the top edge to the first message (clear of the top corner banners).
  float top = 62;
  /// Reference px between two messages.
  float gap = 6;

  void late_update() override;
};

}  // namespace busline
