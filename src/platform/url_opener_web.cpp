#include "platform/url_opener_web.h"

#include <emscripten.h>

namespace busline {

bool BrowserUrlOpener::launch(const std::string& url) {
  // "noopener" keeps the new tab from reaching back into the game's page; it also makes
  // window.open return null, so only a thrown error counts as a failure.
  return EM_ASM_INT({
    try {
      window.open(UTF8ToString($0), "_blank", "noopener,noreferrer");
      return 1;
    } catch (e) {
      return 0;
    }
  }, url.c_str()) != 0;
}

}  // namespace busline
