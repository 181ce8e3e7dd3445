/*
 * Finds the next place on a level's road from which markers are still shown.
 */
#include "game/guidance/level_guide.h"

#include "engine/game_object.h"
#include "engine/type_builder.h"

namespace busline {

int LevelGuide::next() const {
  // Searched from the front on every call, so a marker shown again becomes next again.
  for (size_t i = 0; i < targets.size(); ++i)
    if (targets[i].active_in_hierarchy()) return static_cast<int>(i);
  return -1;
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT(LevelGuide) {
  t.field("targets", &LevelGuide::targets);
  t.field("labels", &LevelGuide::labels);
  t.field("objectives", &LevelGuide::objectives);
  t.field("waits", &LevelGuide::waits);
}
