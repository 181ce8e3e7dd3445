#pragma once
// Turn prompt: plays the left or right voice while a turn marker stays in the trigger.
#include "engine/audio.h"
#include "engine/component.h"

namespace busline {

class TurnPrompt : public Component {
 public:
  /// The left-turn prompt.
  CompRef<AudioSource> LEFT_TURN;
  /// The right-turn prompt.
  CompRef<AudioSource> RIGHT_TURN;

  void on_trigger_stay(GameObject& other) override;
};

}  // namespace busline
