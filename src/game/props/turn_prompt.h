#pragma once
// Turn prompt: plays the left or right voice while a turn marker stays in the trigger.
#include "engine/audio.h"
#include "engine/component.h"

namespace busline {

class TurnPrompt : public Component {
 public:
  /// The left-turn prompt.
  CompRef<AudioSource> left_prompt;
  /// The right-turn prompt.
  CompRef<AudioSource> right_prompt;

  void on_trigger_stay(GameObject& other) override;
};

}  // namespace busline
