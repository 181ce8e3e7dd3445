// Every file of the code folders follows one naming rule (ARCHITECTURE.md, "File names"), so a
// newcomer can guess a file's name from what it holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace busline {
namespace {

namespace fs = std::filesystem;

/// Lower snake_case words, then lower-case extensions: `bus_lamps.cpp`, `scene.frag.glsl`.
bool follows_rule(const std::string& name) {
  static const std::set<std::string> named_by_other_tools = {"CMakeLists.txt", "README.md"};
  if (named_by_other_tools.count(name)) return true;
  bool word_started = false;  // each part between dots is a word
  for (const char c : name) {
    if (c == '.') {
      if (!word_started) return false;
      word_started = false;
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') {
      word_started = true;
    } else {
      return false;
    }
  }
  return word_started;
}

TEST(SourceFileNames, TheRuleAcceptsSnakeCaseAndRefusesTheRest) {
  struct Case {
    const char* name;
    bool ok;
  } cases[] = {
      {"bus_lamps.cpp", true},      {"level_guide.h", true},  {"scene.frag.glsl", true},
      {"make_gameplay_scene.py", true}, {"CMakeLists.txt", true}, {"BusLamps.cpp", false},
      {"levelGuide.h", false},      {"bus-lamps.cpp", false}, {"Bus_lamps.cpp", false},
      {"bus_lamps.CPP", false},   {"bus_lamps..cpp", false}, {".cpp", false},
      {"bus_lamps.", false},
  };
  for (const Case& c : cases) EXPECT_EQ(follows_rule(c.name), c.ok) << c.name;
}

TEST(SourceFileNames, EveryCodeFileFollowsTheRule) {
  const fs::path root = fs::path(BUSLINE_TEST_DIR) / "..";
  std::vector<std::string> offenders;
  std::size_t seen = 0;
  for (const char* folder : {"src", "tests", "bench", "tools", "fuzz", "cmake", "scripts", "web"}) {
    const fs::path top = root / folder;
    ASSERT_TRUE(fs::is_directory(top)) << top;
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
      const std::string name = it->path().filename().string();
      // Interpreter caches and editors' hidden files are nobody's source.
      if (name == "__pycache__" || name.front() == '.') {
        if (it->is_directory()) it.disable_recursion_pending();
        continue;
      }
      ++seen;
      if (!follows_rule(name)) offenders.push_back(fs::relative(it->path(), root).string());
    }
  }
  EXPECT_GT(seen, 100u) << "the walk found almost nothing; is the source folder right?";
  EXPECT_TRUE(offenders.empty()) << ::testing::PrintToString(offenders);
}

}  // namespace
}  // namespace busline
