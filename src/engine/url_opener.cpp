/*
 * Checks a web address, passes it to the subclass's launch and records it. The check comes first,
 * so launch sees only addresses that passed, and the record holds only those whose launch reported
 * success.
 */
#include "engine/url_opener.h"

#include <cctype>

#include "engine/log.h"

namespace busline {

bool is_safe_web_address(std::string_view url) {
  constexpr size_t kMaxLength = 2048;
  if (url.empty() || url.size() > kMaxLength) return false;
  std::string lower;
  for (char c : url.substr(0, 8)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t scheme_len = 0;
  if (lower.rfind("https://", 0) == 0)
    scheme_len = 8;
  else if (lower.rfind("http://", 0) == 0)
    scheme_len = 7;
  else
    return false;
  if (url.size() == scheme_len) return false;
  if (url[scheme_len] == '/' || url[scheme_len] == '.') return false;  // needs a host
  // Bytes from 0x80 up pass, so UTF-8 text in an address is accepted.
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7f) return false;  // controls and spaces
    // Characters a shell or an opener could read as something else.
    if (c == '"' || c == '\'' || c == '`' || c == '\\' || c == '<' || c == '>' || c == '|' || c == ';' ||
        c == '$' || c == '{' || c == '}' || c == '^')
      return false;
  }
  return true;
}

bool UrlOpener::open(const std::string& url) {
  if (!is_safe_web_address(url)) {
    log_warn("refused to open web address \"" + url + "\": only plain http and https addresses are opened");
    return false;
  }
  if (!launch(url)) {
    log_warn("could not open web address " + url);
    return false;
  }
  opened_.push_back(url);
  return true;
}

bool LoggingUrlOpener::launch(const std::string& url) {
  log_info("open web address " + url);
  return true;
}

}  // namespace busline
