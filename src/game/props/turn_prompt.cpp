#include "game/props/turn_prompt.h"

#include "engine/game_object.h"
#include "engine/type_builder.h"
#include "game/progress/tags.h"

namespace busline {

// Asked at every physics step of the stay; a playing source simply continues.
void TurnPrompt::on_trigger_stay(GameObject& other) {
  if (other.compare_tag(tags::Left)) {
    if (left_prompt) left_prompt->play();
  } else if (other.compare_tag(tags::Right)) {
    if (right_prompt) right_prompt->play();
  }
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT_AS(TurnPrompt, "VOICES") {
  t.field("LEFT_TURN", &TurnPrompt::left_prompt);
  t.field("RIGHT_TURN", &TurnPrompt::right_prompt);
}
