// The web-link table is a data file like the others: only a regular file of a modest size is
// read, opened without waiting, so nothing planted at its name can hold the menus up.
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/log.h"
#include "game/menus/web_links.h"
#include "test_support.h"

namespace busline {
namespace {

namespace fs = std::filesystem;

TEST(WebLinksFile, OnlyAModestRegularFileIsRead) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> plant;
    const char* reason;  ///< part of the one warning; null: the table loads
  } cases[] = {
      {"a plain file", [](const fs::path& f) { std::ofstream(f) << R"({"links": {"privacy": "https://example.org/p"}})"; },
       nullptr},
      {"a FIFO nobody writes", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); }, "it is not a regular file"},
      {"a directory", [](const fs::path& f) { fs::create_directory(f); }, "it is a directory"},
      {"a huge file", [](const fs::path& f) { std::ofstream(f) << std::string(kMaxWebLinksFileBytes + 1, ' '); },
       "it is larger than"},
      {"a loop of links", [](const fs::path& f) { fs::create_symlink(f, f); }, "its symbolic links loop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    const fs::path file = dir.path() / "web_links.json";
    c.plant(file);
    std::vector<std::string> warnings;
    LogSink old = set_log_sink([&](LogLevel level, std::string_view text) {
      if (level != LogLevel::info) warnings.emplace_back(text);
    });
    const WebLinks links = WebLinks::from_file(file);
    set_log_sink(old);
    EXPECT_EQ(links.loaded(), c.reason == nullptr);
    if (!c.reason) {
      EXPECT_EQ(links.address("privacy"), "https://example.org/p");
      continue;
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("web links: cannot read " + file.string() + ": " + c.reason), std::string::npos)
        << warnings[0];
  }
}

}  // namespace
}  // namespace busline
