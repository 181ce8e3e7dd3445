#pragma once
// Opens checked web addresses in a new browser tab (the browser build's twin of the xdg-open
// opener). The address is handed to window.open as a string, never evaluated.
#include <string>

#include "engine/url_opener.h"

namespace busline {

class BrowserUrlOpener : public UrlOpener {
 protected:
  /// Asks the page to open `url` in a new tab without giving it a handle on this page.
  bool launch(const std::string& url) override;
};

}  // namespace busline
