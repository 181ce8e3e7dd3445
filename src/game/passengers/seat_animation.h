#pragma once
// The seat animation object shown after boarding. Its visible motion is the
// animator's default one; `pulse` can pulse the "a" parameter.
#include <cstdint>

#include "engine/animator.h"
#include "engine/component.h"
#include "engine/handles.h"
#include "engine/sequence.h"

namespace busline {

class SeatAnimation : public Component {
 public:
  /// The animator on this object, looked up at start.
  CompRef<Animator> animator;

  void start() override;

  /// While `n` > 2: pulse "a" for `time` game seconds and count `n` down.
  Sequence pulse(int32_t n, float time);
};

}  // namespace busline
