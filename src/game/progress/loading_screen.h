#pragma once
// The loading screen: the main menu opens 9 real-time seconds after it starts.
#include "engine/component.h"

namespace busline {

class LoadingScreen : public Component {
 public:
  void start() override;
  Sequence load_after_pause();
};

}  // namespace busline
