// A process killed at any moment of a flush leaves the old or the new values on
// disk, never a mix. BUSLINE_SOAK_ITERATIONS raises the number of kills for a soak run.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "engine/prefs_store.h"

namespace busline {
namespace {

namespace fs = std::filesystem;

int iterations() {
  if (const char* v = std::getenv("BUSLINE_SOAK_ITERATIONS")) {
    const int n = std::atoi(v);
    if (n > 0) return n;
  }
  return 30;
}

TEST(PrefsStoreCrash, KillDuringFlushLeavesOneCompleteSet) {
  std::string tmpl = (fs::temp_directory_path() / "busline-crash-XXXXXX").string();
  const fs::path dir = mkdtemp(tmpl.data());
  const fs::path file = dir / "prefs.txt";

  std::vector<std::string> keys;
  PrefsMap set_a, set_b;
  for (int i = 0; i < 50; ++i) {
    keys.push_back("key " + std::to_string(i) + (i % 3 == 0 ? " =\n\tü" : ""));
    set_a[keys.back()] = i;
    set_b[keys.back()] = -1000 - 7 * i;
  }

  std::vector<std::string> warnings;
  LogSink old_sink = set_log_sink([&](LogLevel level, std::string_view text) {
    if (level != LogLevel::info) warnings.emplace_back(text);
  });

  std::mt19937 rng(0xB05);
  std::uniform_int_distribution<int> delay_us(0, 8000);
  bool written = false;
  int saw_a = 0, saw_b = 0;
  const int runs = iterations();
  for (int run = 0; run < runs; ++run) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Only our own code and _exit here: nothing of the test framework runs in the child.
      close(ready[0]);
      PrefsStore store(file);
      const char go = 1;
      if (write(ready[1], &go, 1) != 1) _exit(2);
      for (int round = 0; round < 1000000; ++round) {
        for (const auto& [key, value] : round % 2 ? set_b : set_a) store.set_int(key, value);
        store.flush();
      }
      _exit(0);
    }
    close(ready[1]);
    char go = 0;
    ASSERT_EQ(read(ready[0], &go, 1), 1);
    close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    // The file itself must be whole (the store would quietly prefer a good backup).
    PrefsMap seen;
    if (fs::exists(file)) {
      std::ifstream in(file, std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::string error;
      auto parsed = parse_prefs(text, &error);
      ASSERT_TRUE(parsed.has_value()) << "run " << run << ": " << error;
      seen = std::move(*parsed);
    }
    PrefsStore reread(file);  // and loading it says nothing
    EXPECT_EQ(reread.get_int(keys[1]), seen.empty() ? 0 : seen[keys[1]]);
    if (seen == set_a) {
      ++saw_a;
      written = true;
    } else if (seen == set_b) {
      ++saw_b;
      written = true;
    } else {
      ASSERT_TRUE(seen.empty() && !written) << "run " << run << ": a mix of " << seen.size() << " keys";
    }
    ASSERT_TRUE(warnings.empty()) << "run " << run << ": " << warnings.front();
  }
  set_log_sink(std::move(old_sink));
  RecordProperty("kills_leaving_a", saw_a);
  RecordProperty("kills_leaving_b", saw_b);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace busline
