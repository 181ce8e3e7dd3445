// Replay files: frames survive the encoding exactly, a file reads back as written, and a damaged,
// cut, oversized, future-format or other-version file is refused with a reason saying which.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <bit>
#include <fstream>
#include <sstream>

#include "engine/prefs_store.h"
#include "engine/replay.h"
#include "test_support.h"

namespace busline::testing {
namespace {

// Builds a replay by hand, turns it to bytes or a file and back, and compares the two. sample()
// supplies the replay, expect_same() compares floating-point values bit for bit, and the refusal
// test damages copies of the same serialized bytes in chosen ways. Those edits reach into the
// bytes by position, so they depend on the file's layout and on how sample() ends. The last two
// tests leave files aside and check the rounding that comes before recording: frame lengths to
// whole time units, and pedals and steering to a grid.
ReplayFrame frame(uint32_t dt, int16_t throttle, int16_t steer, bool driving = true) {
  ReplayFrame f;
  f.dt_units = dt;
  f.driving = driving;
  f.throttle = throttle;
  f.steer = steer;
  return f;
}

/// A small run: standing, a run of unchanged frames, pedals, keys, presses, window-length frames.
Replay sample() {
  Replay r;
  r.game_version = "9.9.9";
  r.fingerprint = 0xdeadbeef;
  r.scene = "gameplay";
  r.seed = 7;
  r.level = 12;
  r.starts_at_load = true;
  // Neither 12.345 nor 0.004 has an exact binary form, so an encoding that rounds them through
  // short decimal text would show up in the bit comparison.
  r.time = 12.345;
  r.real_time = 13.5;
  r.step_accumulator = 0.004;
  r.frame = 777;
  r.start_keys = {{"Points", 500}, {"level", 12}, {"l11", 1}};
  r.start_flags = {"levelselection.lvl12", "modeselection.m2"};
  r.outcome = Replay::completed;
  r.stars = 3;
  r.final_position[0] = 1.5f;
  r.final_position[1] = -0.25f;
  // Small enough to become zero in a text form with six decimals.
  r.final_position[2] = 1e-7f;
  r.position_known = true;
  r.end_keys = {{"Points", 900}, {"level", 13}, {"l12", 1}, {"stars12", 3}};
  r.frames.push_back(frame(64, 0, 0, false));
  for (int i = 0; i < 300; ++i) r.frames.push_back(frame(64, 0, 0));  // a long run of the same
  // Throttle climbs to 49 * 80 = 3920 while steer falls to -3430, so consecutive frames differ and
  // both signs of a 16-bit value are covered. At i = 0 the frame is still all zero and lengthens
  // the unchanged run by one.
  for (int i = 0; i < 50; ++i) r.frames.push_back(frame(64, static_cast<int16_t>(i * 80), static_cast<int16_t>(-i * 70)));
  // 26 and 27 units are the two whole lengths on either side of a 144 Hz frame, which lasts 26.67
  // units.
  ReplayFrame keys = frame(26, 4096, -4096);
  keys.key_view = keys.focus_lost = true;
  keys.handbrake = true;
  keys.brake = 17;
  r.frames.push_back(keys);
  ReplayFrame pressed = frame(27, 0, 4096);
  pressed.presses = 2;
  r.frames.push_back(pressed);
  // 70000 does not fit in 16 bits, so a press field cut to that width would not read back the
  // same.
  r.presses = {{3, ReplayPress::between_frames}, {70000, ReplayPress::input_hook}};
  // A frame of zero length is legal and has to survive as well, here together with a key and a
  // press.
  ReplayFrame horn = frame(0, 0, 0);
  horn.key_horn = true;
  horn.presses = 1;
  r.frames.push_back(horn);
  r.presses.push_back({0, ReplayPress::pointer});
  return r;
}

// Doubles and floats are compared through their bits because == is too lenient: it takes 0.0 and
// -0.0 as equal, and it would also fail on a NaN that was kept perfectly.
void expect_same(const Replay& a, const Replay& b) {
  EXPECT_EQ(a.game_version, b.game_version);
  EXPECT_EQ(a.fingerprint, b.fingerprint);
  EXPECT_EQ(a.scene, b.scene);
  EXPECT_EQ(a.seed, b.seed);
  EXPECT_EQ(a.level, b.level);
  EXPECT_EQ(a.starts_at_load, b.starts_at_load);
  EXPECT_EQ(std::bit_cast<uint64_t>(a.time), std::bit_cast<uint64_t>(b.time));
  EXPECT_EQ(std::bit_cast<uint64_t>(a.real_time), std::bit_cast<uint64_t>(b.real_time));
  EXPECT_EQ(std::bit_cast<uint64_t>(a.step_accumulator), std::bit_cast<uint64_t>(b.step_accumulator));
  EXPECT_EQ(a.frame, b.frame);
  EXPECT_EQ(a.start_keys, b.start_keys);
  EXPECT_EQ(a.start_flags, b.start_flags);
  EXPECT_EQ(a.outcome, b.outcome);
  EXPECT_EQ(a.stars, b.stars);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(std::bit_cast<uint32_t>(a.final_position[i]), std::bit_cast<uint32_t>(b.final_position[i]));
  EXPECT_EQ(a.end_keys, b.end_keys);
  EXPECT_EQ(a.frames, b.frames);
  EXPECT_EQ(a.presses, b.presses);
}

// The version passed to parse_replay has to equal the recorded "9.9.9", or the file is refused
// before there is anything to compare. The size limit guards the run encoding: sample() holds 354
// frames, so even two bytes for each would make 708 and break the 600 limit.
TEST(ReplayFormat, AFileReadsBackExactlyAsWritten) {
  const Replay r = sample();
  const std::string bytes = serialize_replay(r);
  std::string why;
  auto back = parse_replay(bytes, "9.9.9", &why);
  ASSERT_TRUE(back) << why;
  expect_same(r, *back);
  // Written again, the very same bytes: one form per replay.
  EXPECT_EQ(serialize_replay(*back), bytes);
  // The unchanged frames cost next to nothing.
  EXPECT_LT(bytes.size(), 600u);
}

TEST(ReplayFormat, DamagedCutOversizedFutureAndForeignFilesAreRefusedWithTheirReason) {
  const std::string good = serialize_replay(sample());
  // Replaces the last four bytes with a checksum of what comes before them, lowest byte first:
  // 0x11223344 is stored as 44 33 22 11. An edited body then gets past the checksum and is refused
  // for the edit itself. The input must be at least four bytes long, since the size is unsigned
  // and would wrap.
  auto with_checksum = [](std::string body) {
    body.resize(body.size() - 4);
    const uint32_t crc = prefs_checksum(body);
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<char>((crc >> (8 * i)) & 0xff));
    return body;
  };
  std::string flipped = good;
  // One bit changes and the old checksum stays, so the two no longer agree.
  flipped[flipped.size() / 2] ^= 0x20;
  std::string future = good;
  future[15] = 2;  // the format number after the magic
  future = with_checksum(future);
  std::string bad_frames = good;
  // The last frame's press count made larger than what follows, under a checksum that fits.
  bad_frames[bad_frames.size() - 6] = 0x70;
  bad_frames = with_checksum(bad_frames);
  // The reasons are matched as substrings, so a message may say more around them. Cutting nine
  // bytes removes the checksum and five bytes of the body, which leaves the new last four bytes as
  // a checksum that does not fit.
  struct Case {
    const char* name;
    std::string bytes;
    std::string version;
    const char* reason;
  } cases[] = {
      {"damaged", flipped, "9.9.9", "it is damaged: its checksum does not match"},
      {"truncated", good.substr(0, good.size() - 9), "9.9.9", "it is damaged: its checksum does not match"},
      {"cut inside its magic", good.substr(0, 9), "9.9.9", "it is not a Busline replay"},
      {"cut after its magic", good.substr(0, 16), "9.9.9", "it is damaged: it ends early"},
      {"empty", "", "9.9.9", "it is not a Busline replay"},
      {"oversized", good + std::string(kMaxReplayFileBytes, 'x'), "9.9.9", "it is too large"},
      {"future format", future, "9.9.9", "it is in replay format 2, which this version (format 1) does not read"},
      {"another version", good, "1.0.0", "it was recorded by Busline 9.9.9 and this is Busline 1.0.0"},
      {"damaged frames", bad_frames, "9.9.9", "its frames are damaged"},
      {"not a replay", "busline-prefs 1\nend 0 00000000\n", "9.9.9", "it is not a Busline replay"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh for each case, so a reason left by the previous one cannot satisfy the check.
    std::string why;
    EXPECT_FALSE(parse_replay(c.bytes, c.version, &why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
}

TEST(ReplayFormat, FilesAreWrittenWholeAndReadOnlyWhenRegularAndSmall) {
  TempDir dir;
  const std::string path = (dir.path() / "replays" / "level_12.replay").string();
  std::string why;
  // The "replays" directory does not exist yet, so saving has to create it.
  ASSERT_TRUE(save_replay_file(path, sample(), &why)) << why;
  auto back = load_replay_file(path, "9.9.9", &why);
  ASSERT_TRUE(back) << why;
  expect_same(sample(), *back);
  // No temporary file is left beside it.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path() / "replays")) files += e.is_regular_file();
  EXPECT_EQ(files, 1);

  const std::string big = (dir.path() / "big.replay").string();
  // The stream is a temporary and closes at the end of this statement, so the whole file, one byte
  // over the limit, is on disk before it is loaded.
  std::ofstream(big) << std::string(kMaxReplayFileBytes + 1, 'x');
  EXPECT_FALSE(load_replay_file(big, "9.9.9", &why));
  EXPECT_NE(why.find("big.replay"), std::string::npos) << why;
  const std::string fifo = (dir.path() / "fifo.replay").string();
  // An ordinary open of a FIFO for reading waits for a writer, and none comes here. A loader that
  // opened it that way before looking at its type would hang the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(load_replay_file(fifo, "9.9.9", &why));
  EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
  EXPECT_FALSE(load_replay_file((dir.path() / "none.replay").string(), "9.9.9", &why));
  EXPECT_NE(why.find("no such file"), std::string::npos) << why;
}

TEST(ReplayFormat, WindowFrameLengthsAreWholeUnitsThatKeepToTheRealClock) {
  // A unit is therefore 1/3840 s. Dividing by 64 only changes the exponent of a double, which is
  // why exact equality can be asked for.
  EXPECT_EQ(64 * kReplayTimeUnit, 1.0 / 60);  // the headless frame is exact
  FrameUnits units;
  uint64_t total = 0;
  // One 144 Hz frame is 26.67 units, so the lengths must mix 26 and 27 with the remainder carried
  // from call to call. Rounding each frame alone to 27 would give 388800 units, or 101.25 s,
  // instead of 384000.
  for (int i = 0; i < 14400; ++i) total += units.units(1.0 / 144);  // 100 s at 144 Hz
  EXPECT_NEAR(static_cast<double>(total) * kReplayTimeUnit, 100.0, kReplayTimeUnit);
  EXPECT_EQ(units.units(-1), 0u);
}

// Quantizing twice must equal quantizing once; otherwise a value that is already on the grid would
// move when it goes through again, and playback would steer differently from the recording. The
// values 2 and -3 lie outside the range and test the clamping: steer ends within -1 to 1, and
// throttle never goes below 0.
TEST(ReplayFormat, PedalsOnTheGridStayOnIt) {
  const float values[] = {0, 1, -1, 0.5f, 0.333333f, 0.0208333f, 0.99999f, -0.7f, 2, -3};
  for (float v : values) {
    DriveInput in;
    in.throttle = v;
    in.brake = v;
    in.steer = v;
    const DriveInput q = drive_input_quantized(in);
    const DriveInput again = drive_input_quantized(q);
    EXPECT_EQ(q.throttle, again.throttle);
    EXPECT_EQ(q.steer, again.steer);
    EXPECT_GE(q.throttle, 0);
    EXPECT_LE(q.steer, 1);
    EXPECT_GE(q.steer, -1);
    // Half a step is the largest error of rounding to the nearest grid point; cutting the fraction
    // off could miss by almost a whole step.
    EXPECT_NEAR(q.steer, std::clamp(v, -1.0f, 1.0f), 0.5f / kDriveInputSteps);
  }
}

}  // namespace
}  // namespace busline::testing
