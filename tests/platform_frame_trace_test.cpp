/*
 * Feeds hand-made frame facts to the frame trace and compares its text lines whole, so the number
 * format is pinned along with the wording of the changes. A trace keeps state between calls: what
 * it prints for a frame depends on the frame and the notes given before it, so the order of calls
 * matters. The last test takes the same facts through a file and reads the text back.
 */
#include "platform/frame_trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace busline::testing {
namespace {

// The wall and CPU times are fixed, which is why the expected lines carry 16.500 and 12.250; a
// test sets only what it wants to see change.
FrameFacts facts(double end_s, std::string_view scene, float scale = 1, bool drawn = true, long long programs = 0,
                 size_t heap = 0) {
  FrameFacts f;
  f.end_s = end_s;
  f.wall_ms = 16.5;
  f.cpu_ms = 12.25;
  f.scale = scale;
  f.scene = scene;
  f.drawn = drawn;
  f.programs_built = programs;
  f.heap_bytes = heap;
  return f;
}

TEST(FrameTrace, EachLineSaysWhatChangedSinceTheFrameBefore) {
  struct Case {
    const char* what;
    FrameFacts frame;
    const char* changes;  ///< the line's part after the numbers
  };
  // From 10 to 13 MiB is 3 * 1024 = 3072 KiB, the growth the scene load must report; the 1000
  // bytes added after it must stay unreported.
  constexpr size_t kMiB = 1024 * 1024;
  // One run of frames, in order: each line compares with the one before it.
  const std::vector<Case> run{
      {"the first frame names its scene", facts(0.1, "mainmenu", 1, true, 4, 10 * kMiB), "start mainmenu; compiled 4"},
      {"nothing new", facts(0.2, "mainmenu", 1, true, 4, 10 * kMiB), "-"},
      {"a still picture left on screen", facts(0.3, "mainmenu", 1, false, 4, 10 * kMiB), "unchanged"},
      {"a scene load with its programs and heap", facts(0.4, "gameplay", 1, true, 7, 13 * kMiB),
       "scene gameplay; compiled 3; heap +3072 KiB"},
      {"a small heap growth is no news", facts(0.5, "gameplay", 1, true, 7, 13 * kMiB + 1000), "-"},
      {"the scaler's switch", facts(0.6, "gameplay", 0.5f, true, 7, 13 * kMiB), "scale 1.00>0.50"},
      {"a heap that shrank is no news", facts(0.7, "gameplay", 0.5f, true, 7, 12 * kMiB), "-"},
      {"back to full size", facts(0.8, "gameplay", 1, true, 7, 12 * kMiB), "scale 0.50>1.00"},
  };
  // Shared by the whole run: a new trace for each case would make every line a first frame.
  FrameTrace trace;
  for (const Case& c : run) {
    const std::string line = trace.line(c.frame);
    char head[64];
    std::snprintf(head, sizeof head, "%.4f 16.500 12.250 %.2f ", c.frame.end_s, static_cast<double>(c.frame.scale));
    EXPECT_EQ(line, head + std::string(c.changes)) << c.what;
  }
}

TEST(FrameTrace, NotesGoWithTheNextLineOnly) {
  FrameTrace trace;
  // Uses up the "start" text, so the next line shows just its own change followed by the notes in
  // the order they were given.
  trace.line(facts(0.1, "gameplay"));
  trace.note("resized");
  trace.note("focus lost");
  EXPECT_EQ(trace.line(facts(0.2, "gameplay", 0.5f)), "0.2000 16.500 12.250 0.50 scale 1.00>0.50; resized; focus lost");
  EXPECT_EQ(trace.line(facts(0.3, "gameplay", 0.5f)), "0.3000 16.500 12.250 0.50 -");
}

TEST(FrameTrace, FileHoldsTheHeaderAndALinePerFrame) {
  const auto path = std::filesystem::temp_directory_path() / "busline-frame-trace-test.txt";
  {
    FrameTraceFile file;
    ASSERT_TRUE(file.open(path.string()));
    file.write(facts(0.1, "mainmenu"));
    file.write(facts(0.2, "mainmenu"));
    EXPECT_TRUE(file.close());
  }
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], FrameTrace::header());
  EXPECT_EQ(lines[1], "0.1000 16.500 12.250 1.00 start mainmenu");
  EXPECT_EQ(lines[2], "0.2000 16.500 12.250 1.00 -");
  std::filesystem::remove(path);
  // A folder that does not exist cannot hold it: told, not a crash.
  FrameTraceFile nowhere;
  EXPECT_FALSE(nowhere.open((std::filesystem::temp_directory_path() / "no-such-folder-busline" / "t.txt").string()));
  EXPECT_FALSE(nowhere.is_open());
  nowhere.write(facts(0.1, "mainmenu"));  // a no-op
}

}  // namespace
}  // namespace busline::testing
