/*
 * Blocks, calling the frame back to back until it returns false.
 */
#include "platform/main_loop.h"

namespace busline {

void run_main_loop(Engine&, PrefsStore&, std::function<bool()> frame) {
  while (frame()) {
  }
}

}  // namespace busline
