// Only plain http and https addresses are ever handed to a browser.
#include <gtest/gtest.h>

#include "engine/url_opener.h"

using namespace busline;

namespace {

class CountingOpener : public UrlOpener {
 public:
  int launches = 0;

 protected:
  // Records the call instead of starting a browser, and reports success, so a false from open()
  // cannot come from a failed launch.
  bool launch(const std::string&) override { return ++launches, true; }
};

TEST(UrlOpener, AllowListTable) {
  struct Case {
    std::string url;
    bool opened;
  };
  // The NUL row passes its length, 20 characters of address plus the NUL and x makes 22, because a
  // plain literal would end at the NUL and become an ordinary address.
  std::vector<Case> cases = {
      {"https://example.org/busline/rate", true},
      {"http://example.org/?id=com.busline&hl=en", true},
      {"HTTPS://EXAMPLE.ORG/", true},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"data:text/html,<b>x</b>", false},
      {"ftp://example.org/", false},
      {"https://example.org/a;rm -rf ~", false},
      {"https://example.org/$(reboot)", false},
      {"https://example.org/`id`", false},
      {"https://example.org/a|b", false},
      {"https://example.org/\nnext", false},
      {std::string("https://example.org/\0x", 22), false},
      {"https://example.org/\x7f", false},
      {"https://", false},
      {"https:///path", false},
      {"", false},
      {"https://example.org/" + std::string(5000, 'a'), false},
      {"-https://example.org", false},
  };
  for (auto& c : cases) {
    // A fresh opener per row keeps launches from carrying over.
    CountingOpener opener;
    EXPECT_EQ(opener.open(c.url), c.opened) << c.url;
    // A refused address must also never reach launch().
    EXPECT_EQ(opener.launches, c.opened ? 1 : 0) << c.url;
  }
}

}  // namespace
