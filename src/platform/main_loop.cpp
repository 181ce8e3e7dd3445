/*
 * Runs frames in a blocking loop; the storage hooks do nothing here.
 */
#include "platform/main_loop.h"

namespace busline {

void run_main_loop(Engine&, PrefsStore&, std::function<bool()> frame) {
  while (frame()) {
  }
}

std::string lasting_storage_error() { return {}; }

void tell_save_notice(bool) {}

}  // namespace busline
