#pragma once
// Opens web addresses. Only http and https addresses without control characters
// or spaces are ever handed on; everything else is refused.
#include <string>
#include <string_view>
#include <vector>

namespace busline {

/// True for an http or https address that is safe to hand to a browser.
bool is_safe_web_address(std::string_view url);

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  /// Opens the address if it is safe; false (and a log line) when refused or it could not start.
  bool open(const std::string& url);
  const std::vector<std::string>& opened() const { return opened_; }

 protected:
  /// Hands an already checked address on; false if that failed.
  virtual bool launch(const std::string& url) = 0;

 private:
  std::vector<std::string> opened_;
};

/// Headless: logs the address and records it.
class LoggingUrlOpener : public UrlOpener {
 protected:
  bool launch(const std::string& url) override;
};

}  // namespace busline
