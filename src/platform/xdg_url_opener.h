#pragma once
// Opens checked web addresses in the desktop's browser through xdg-open, started with an
// argument vector (never a shell), so no character of an address is ever interpreted.
#include <string>

#include "engine/url_opener.h"

namespace busline {

class XdgUrlOpener : public UrlOpener {
 public:
  /// `program` is looked up on PATH; tests pass a harmless stand-in.
  explicit XdgUrlOpener(std::string program = "xdg-open") : program_(std::move(program)) {}

 protected:
  /// Starts `program url`; false when it could not be started. The child is reaped in the background.
  bool launch(const std::string& url) override;

 private:
  std::string program_;
};

}  // namespace busline
