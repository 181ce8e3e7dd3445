/*
 * Checks the saved-progress store from its text format up to its recovery from failed writes and
 * damaged files. Tests that touch the disk work in a TempDir and judge a store by what a second
 * store, parse_prefs or the raw bytes show afterwards. FaultyOps sits between a store and the real
 * file operations, recording calls and failing chosen ones, while LogCapture takes over the log
 * sink to count messages. Order matters for both: a LogCapture must exist before the store whose
 * loading it watches, and arm() belongs right before the calls under test, because it restarts the
 * call index.
 */
#include "engine/prefs_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "engine/log.h"

namespace busline {
namespace {

namespace fs = std::filesystem;

// A fresh folder per object, removed with all its content at the end. Tests declare it first, so
// it is destroyed after the stores and streams that use it.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "busline-prefs-XXXXXX").string();
    // mkdtemp fills in the X's inside the buffer it is given, so it needs the string's own
    // writable storage, and `path` takes a copy before that string goes away.
    path = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    // With an error code remove_all reports a failure instead of throwing, which would end the
    // program from inside a destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Records every level, so an empty `lines` proves complete silence, while warnings() leaves out
// info. The sink captures `this`, so the object must stay where it is. A nested capture gets the
// messages until it ends and then gives the sink back to the outer one.
struct LogCapture {
  std::vector<std::pair<LogLevel, std::string>> lines;
  LogSink old;
  LogCapture() {
    old = set_log_sink([this](LogLevel level, std::string_view text) { lines.emplace_back(level, std::string(text)); });
  }
  ~LogCapture() { set_log_sink(std::move(old)); }
  std::vector<std::string> warnings() const {
    std::vector<std::string> out;
    for (const auto& [level, text] : lines)
      if (level != LogLevel::info) out.push_back(text);
    return out;
  }
};

// The length comes from the view, so bytes such as nul in the damaged samples are written as they
// are. Old content is dropped.
void write_file(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Binary mode keeps the bytes exact for comparison. A file that cannot be opened reads as an empty
// string.
std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A prefs text whose end line matches its body, so only the body's own faults show.
std::string with_valid_end(const std::vector<std::string>& body_lines) {
  std::string text = "busline-prefs 1\n";
  for (const auto& line : body_lines) text += line + "\n";
  char end[40];
  // The checksum is taken before the end line is added, so it covers the header and the body with
  // their newlines. One body line gives "end 1 " and eight hex digits. The longest result is 4 +
  // 20 + 1 + 8 + 1 characters plus the nul, 35 in all, which fits the 40.
  std::snprintf(end, sizeof end, "end %zu %08x\n", body_lines.size(), prefs_checksum(text));
  return text + end;
}

// Real file operations, except that `rule` may fail any call: it sees the
// operation's name and its 1-based index since arm() and returns an errno (0 = run it).
class FaultyOps : public FileOps {
 public:
  // Left empty, no call fails. When set, it is asked once per operation, reads at load time
  // included.
  std::function<int(std::string_view op, int index)> rule;
  // Names of the operations in call order, the failed ones too. Entry n - 1 is the call that the
  // rule saw as index n.
  std::vector<std::string> calls;

  // Clears the record so that the next call has index 1. arm(nullptr) makes all operations real
  // again and is also used just to reset `calls`.
  void arm(std::function<int(std::string_view, int)> r) {
    calls.clear();
    rule = std::move(r);
  }

  int open(const fs::path& f, int flags, mode_t mode) override {
    return fault("open") ? -1 : FileOps::open(f, flags, mode);
  }
  int open_directory(const fs::path& d) override { return fault("open_directory") ? -1 : FileOps::open_directory(d); }
  // A fault fails the whole call and no byte reaches the file; short writes are not imitated.
  ssize_t write(int fd, const void* data, std::size_t size) override {
    return fault("write") ? -1 : FileOps::write(fd, data, size);
  }
  int fsync(int fd) override { return fault("fsync") ? -1 : FileOps::fsync(fd); }
  int close(int fd) override {
    // A failed close still frees the descriptor, as on Linux.
    if (fault("close")) {
      // Really closes the descriptor so that the many failing runs do not use them up. That call
      // may change errno, so the planned error is put back afterwards.
      FileOps::close(fd);
      errno = last_errno_;
      return -1;
    }
    return FileOps::close(fd);
  }
  int rename(const fs::path& a, const fs::path& b) override { return fault("rename") ? -1 : FileOps::rename(a, b); }
  int link(const fs::path& a, const fs::path& b) override { return fault("link") ? -1 : FileOps::link(a, b); }
  int unlink(const fs::path& f) override { return fault("unlink") ? -1 : FileOps::unlink(f); }
  int make_directories(const fs::path& d) override {
    return fault("make_directories") ? -1 : FileOps::make_directories(d);
  }
  int read_file(const fs::path& f, std::string& out, std::size_t max_bytes) override {
    return fault("read_file") ? -1 : FileOps::read_file(f, out, max_bytes);
  }

 private:
  // Records the name before asking the rule, which makes the size of `calls` the 1-based index:
  // the third call after arm() sees 3. On a fault it sets errno, and its callers return -1 without
  // running the real operation, except close.
  bool fault(std::string_view op) {
    calls.emplace_back(op);
    const int e = rule ? rule(op, static_cast<int>(calls.size())) : 0;
    if (e == 0) return false;
    last_errno_ = e;
    errno = e;
    return true;
  }
  int last_errno_ = 0;
};

/// A temporary save file is left in `dir` (any of the names a flush writes).
bool temp_file_left(const fs::path& dir) {
  // Matching by prefix finds the plain name as well as names with something added after it.
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().starts_with("prefs.txt.tmp")) return true;
  return false;
}

// Leaves absent keys out instead of storing 0, so comparing with an expected map tells a missing
// key from a written zero.
PrefsMap values_of(const PrefsStore& store, const std::vector<std::string>& keys) {
  PrefsMap out;
  for (const auto& k : keys)
    if (store.has_key(k)) out[k] = store.get_int(k);
  return out;
}

// ---------------------------------------------------------------- format

TEST(PrefsStoreFormat, OddKeysRoundTripThroughTheFile) {
  // Keys picked to upset a line format: separators, quotes, escapes, control bytes, invalid UTF-8
  // and texts that look like the header or the end line. The key with a nul is built with its
  // length, 8, because a plain literal would stop after "nul". The values include both ends of the
  // 32-bit range.
  const std::vector<std::pair<std::string, int32_t>> table = {
      {"Points", 120},
      {"", 7},
      {" ", -1},
      {"two words", 2},
      {"=", 3},
      {"k=v", INT32_MIN},
      {"line\nbreak", INT32_MAX},
      {"\r\n", 4},
      {"tab\there", 5},
      {"quote\"d", 6},
      {"back\\slash", 8},
      {"\\x41", 9},
      {"\"", 10},
      {"Bus_1IsUnlock", 1},
      {"Ünïcödé 🚌 バス", 11},
      {"\x01\x1f\x7f", 12},
      {std::string("nul\0byte", 8), 13},
      {"\xff\xfe not utf-8", 14},
      {"end 0 00000000", 15},
      {"busline-prefs 1", 16},
      {std::string(2000, 'k'), 17},
  };
  TempDir dir;
  const fs::path file = dir.path / "prefs.txt";
  {
    PrefsStore store(file);
    for (const auto& [key, value] : table) store.set_int(key, value);
    ASSERT_TRUE(store.flush());
  }
  LogCapture log;
  PrefsStore loaded(file);
  for (const auto& [key, value] : table) {
    EXPECT_TRUE(loaded.has_key(key)) << key;
    EXPECT_EQ(loaded.get_int(key), value) << key;
  }
  EXPECT_TRUE(log.lines.empty());
  // One line per key: no key text can break the line structure.
  const std::string text = read_file(file);
  // The two extra lines are the header and the end line, so the 21 keys must give exactly 23
  // newlines, even those that contain line breaks.
  EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), table.size() + 2);
  PrefsMap expected(table.begin(), table.end());
  EXPECT_EQ(parse_prefs(text, nullptr), expected);
  // Each set of values has one spelling: reading a written file and writing it again gives the
  // same bytes.
  EXPECT_EQ(serialize_prefs(*parse_prefs(text, nullptr)), text);
}

TEST(PrefsStoreFormat, ParserAcceptsOnlyWhatTheWriterWrites) {
  struct Case {
    std::string name;
    std::string text;
    std::string reason;  // expected part of the error
  };
  const std::string good = serialize_prefs({{"a", 1}, {"b", -2}});
  std::string bad_sum = good;
  // Changes the last digit of the checksum, just before the final newline, to a digit that is
  // certain to differ.
  bad_sum[bad_sum.size() - 2] = bad_sum[bad_sum.size() - 2] == '0' ? '1' : '0';
  const std::vector<Case> cases = {
      {"empty", "", "empty"},
      {"other version", "busline-prefs 2\nend 0 00000000\n", "version"},
      {"no header", "\"a\" 1\nend 1 00000000\n", "header"},
      {"no final newline", good.substr(0, good.size() - 1), "truncated"},
      {"header only", "busline-prefs 1\n", "truncated"},
      {"checksum", bad_sum, "checksum"},
      {"line after end", good + "\"c\" 3\n", "no end line"},
      {"end line twice", good + good.substr(good.rfind("end ")), "checksum"},
      {"leading zero", with_valid_end({"\"a\" 07"}), "line 2: bad value"},
      {"minus zero", with_valid_end({"\"a\" -0"}), "line 2: bad value"},
      {"plus sign", with_valid_end({"\"a\" +5"}), "line 2: bad value"},
      {"trailing junk", with_valid_end({"\"a\" 5 "}), "line 2: bad value"},
      {"value past 32 bits", with_valid_end({"\"a\" 2147483648"}), "line 2: value outside 32 bits"},
      {"value below 32 bits", with_valid_end({"\"a\" -2147483649"}), "line 2: value outside 32 bits"},
      {"huge value", with_valid_end({"\"a\" 99999999999999999999999"}), "value outside 32 bits"},
      {"no value", with_valid_end({"\"a\""}), "line 2: no value"},
      {"unquoted key", with_valid_end({"a 1"}), "line 2: bad key"},
      {"unclosed quote", with_valid_end({"\"a 1"}), "line 2: bad key"},
      {"unknown escape", with_valid_end({"\"\\q\" 1"}), "line 2: bad key"},
      {"printable hex escape", with_valid_end({"\"\\x41\" 1"}), "line 2: bad key"},
      {"upper-case hex escape", with_valid_end({"\"\\x1F\" 1"}), "line 2: bad key"},
      {"raw tab in key", with_valid_end({"\"a\tb\" 1"}), "line 2: bad key"},
      {"duplicate key", with_valid_end({"\"a\" 1", "\"a\" 2"}), "line 3: duplicate key \"a\""},
      {"keys out of order", with_valid_end({"\"b\" 1", "\"a\" 2"}), "line 3: keys out of order"},
      {"count too high", [] {
         // The checksum does not cover the end line, so it still matches after this change, and
         // the count of 2 against one key is the only fault.
         std::string t = with_valid_end({"\"a\" 1"});
         return t.replace(t.rfind("end 1"), 5, "end 2");
       }(), "counts 2 keys"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(parse_prefs(c.text, &error).has_value()) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
  std::string error;
  EXPECT_TRUE(parse_prefs(good, &error).has_value()) << error;
  // The end line's checksum is the common CRC-32, so other tools can check a file.
  EXPECT_EQ(prefs_checksum("123456789"), 0xCBF43926u);
  // A real header and key line, to fix that the sum runs over the newlines too.
  EXPECT_EQ(prefs_checksum("busline-prefs 1\n\"Points\" 120\n"), 0x9EFBB9DBu);
  // A set without keys is a valid file with a header and an end line, unlike a text of no bytes,
  // which is refused above.
  EXPECT_EQ(parse_prefs(serialize_prefs({}), nullptr), PrefsMap{});
}

// ---------------------------------------------------------------- store

TEST(PrefsStore, AbsentKeysReadZeroAndAWrittenZeroIsAKey) {
  TempDir dir;
  LogCapture log;
  PrefsStore store(dir.path / "prefs.txt");
  EXPECT_EQ(store.get_int("Points"), 0);
  EXPECT_FALSE(store.has_key("Points"));
  EXPECT_FALSE(store.dirty());
  // The key read as 0 before, but writing 0 creates it, so the store becomes dirty although
  // get_int returns the same as earlier.
  store.set_int("Bus_No", 0);
  EXPECT_TRUE(store.has_key("Bus_No"));
  EXPECT_FALSE(store.has_key("bus_no"));  // case matters
  EXPECT_TRUE(store.dirty());
  ASSERT_TRUE(store.flush());
  PrefsStore again(dir.path / "prefs.txt");
  EXPECT_TRUE(again.has_key("Bus_No"));
  EXPECT_FALSE(again.has_key("Points"));
  EXPECT_TRUE(log.lines.empty()) << "a missing file loads silently";
}

TEST(PrefsStore, WritesStayPendingUntilFlushAndACleanFlushDoesNoIo) {
  TempDir dir;
  const fs::path file = dir.path / "prefs.txt";
  auto ops = std::make_shared<FaultyOps>();
  PrefsStore writer(file, ops);
  // The reader has its own file operations and its own copy of the values. It sees the writer's
  // changes only after they are on disk and it has reloaded.
  PrefsStore reader(file);
  writer.set_int("level", 3);
  writer.set_int("Points", 500);
  reader.reload();
  EXPECT_FALSE(reader.has_key("level"));
  EXPECT_FALSE(fs::exists(file));

  ASSERT_TRUE(writer.flush());
  EXPECT_FALSE(writer.dirty());
  reader.reload();
  EXPECT_EQ(reader.get_int("level"), 3);
  EXPECT_EQ(reader.get_int("Points"), 500);

  // Used here to empty the call record. The check below then covers two flushes, one with nothing
  // pending and one after setting a value to what it already was, and neither may touch the disk.
  ops->arm(nullptr);
  EXPECT_TRUE(writer.flush());
  writer.set_int("level", 3);  // same value: nothing changed
  EXPECT_FALSE(writer.dirty());
  EXPECT_TRUE(writer.flush());
  EXPECT_TRUE(ops->calls.empty());

  writer.set_int("level", 4);
  reader.reload();
  EXPECT_EQ(reader.get_int("level"), 3);
  writer.reload();  // drops the pending write
  EXPECT_EQ(writer.get_int("level"), 3);
  EXPECT_FALSE(writer.dirty());
}

TEST(PrefsStore, EndOfFrameFlushesChangesAtMostOnceASecond) {
  TempDir dir;
  const fs::path file = dir.path / "prefs.txt";
  auto ops = std::make_shared<FaultyOps>();
  PrefsStore store(file, ops);
  // Counts renames, because each save in this test puts its file in place with one. Failed or
  // skipped saves would not add to it.
  auto flushes = [&] { return std::count(ops->calls.begin(), ops->calls.end(), "rename"); };

  store.end_of_frame(0.0);  // nothing changed
  EXPECT_EQ(flushes(), 0);
  // A change every frame for three seconds: written at 0 s, 1 s, 2 s and 3 s.
  for (int frame = 0; frame <= 180; ++frame) {
    store.set_int("frame", frame);
    store.end_of_frame(frame / 60.0);
  }
  EXPECT_EQ(flushes(), 4);
  EXPECT_EQ(PrefsStore(file).get_int("frame"), 180);

  // Frames without changes write nothing, however long they run.
  for (int frame = 181; frame <= 600; ++frame) store.end_of_frame(frame / 60.0);
  EXPECT_EQ(flushes(), 4);

  // A change after a quiet spell goes out at the end of its frame.
  store.set_int("frame", 1000);
  // Frame 601 is about 10.02 s, more than a second after the last save at 3 s, so the change does
  // not have to wait.
  store.end_of_frame(601 / 60.0);
  EXPECT_EQ(flushes(), 5);
  EXPECT_EQ(PrefsStore(file).get_int("frame"), 1000);
  EXPECT_EQ(store.failed_flushes(), 0);
}

TEST(PrefsStore, CreatesTheMissingDataDirectory) {
  TempDir dir;
  // Two folder levels are absent, so creating just the last one would not do.
  const fs::path file = dir.path / "deep" / "er" / "prefs.txt";
  PrefsStore store(file);
  store.set_int("l1", 1);
  ASSERT_TRUE(store.flush()) << store.last_error();
  EXPECT_EQ(PrefsStore(file).get_int("l1"), 1);
}

TEST(PrefsStore, KeepsThePreviousGoodFileAsBackup) {
  TempDir dir;
  const fs::path file = dir.path / "prefs.txt";
  PrefsStore store(file);
  store.set_int("level", 1);
  ASSERT_TRUE(store.flush());
  store.set_int("level", 2);
  ASSERT_TRUE(store.flush());
  // The first flush had no earlier file to keep. The second must leave level 1 in the backup and
  // level 2 in the save, with no temporary file beside them.
  EXPECT_EQ(parse_prefs(read_file(dir.path / "prefs.txt.bak"), nullptr), (PrefsMap{{"level", 1}}));
  EXPECT_EQ(parse_prefs(read_file(file), nullptr), (PrefsMap{{"level", 2}}));
  EXPECT_FALSE(temp_file_left(dir.path));
}

TEST(PrefsStore, DefaultPathFollowsXdgDataHome) {
  // Puts a variable back when the test ends, even after a failure. A variable that was not set is
  // removed again and not set to an empty text. The value is copied because setenv may overwrite
  // what getenv points to.
  struct Env {
    const char* name;
    std::optional<std::string> saved;
    explicit Env(const char* n) : name(n) {
      if (const char* v = getenv(n)) saved = v;
    }
    ~Env() {
      if (saved) setenv(name, saved->c_str(), 1);
      else unsetenv(name);
    }
  } xdg("XDG_DATA_HOME"), home("HOME");

  setenv("HOME", "/home/player", 1);
  setenv("XDG_DATA_HOME", "/data/xdg", 1);
  EXPECT_EQ(PrefsStore::default_path(), fs::path("/data/xdg/busline/prefs.txt"));
  // A relative XDG_DATA_HOME counts as not set, so the path falls back to HOME, the same as after
  // the unsetenv below.
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  EXPECT_EQ(PrefsStore::default_path(), fs::path("/home/player/.local/share/busline/prefs.txt"));
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(PrefsStore::default_path(), fs::path("/home/player/.local/share/busline/prefs.txt"));
}

// ---------------------------------------------------------------- faults

const PrefsMap old_values = {{"Points", 100}, {"level", 4}, {"l1", 1}};
// Differs from old_values in two changed numbers and one added key, while l1 stays the same. A
// half-written save would therefore match neither map.
const PrefsMap new_values = {{"Points", 250}, {"level", 5}, {"l1", 1}, {"l4", 1}};
// Must name each key of both maps, since values_of sees only the keys it is given.
const std::vector<std::string> all_keys = {"Points", "level", "l1", "l4"};

TEST(PrefsStoreFaults, AnyFailedOperationLeavesOneCompleteSet) {
  for (const bool every_later_op_fails : {false, true}) {
    int covered = 0;
    // Each round fails the n-th file operation of one flush in a new folder. Once n is past the
    // last operation the flush succeeds and the loop ends, so 40 is only an upper bound. With
    // eight operations, rounds 1 to 8 fail and round 9 succeeds.
    for (int n = 1; n < 40; ++n) {
      SCOPED_TRACE("fail op " + std::to_string(n) + (every_later_op_fails ? " and every later op" : " once"));
      TempDir dir;
      const fs::path file = dir.path / "prefs.txt";
      auto ops = std::make_shared<FaultyOps>();
      PrefsStore store(file, ops);
      for (const auto& [k, v] : old_values) store.set_int(k, v);
      ASSERT_TRUE(store.flush());
      // After the three saves the file holds 100 points and the backup 50. If a failed flush
      // damaged the file and the store fell back to the backup, the check against old_values would
      // notice.
      store.set_int("Points", 50);  // a second generation, so a backup exists too
      ASSERT_TRUE(store.flush());
      for (const auto& [k, v] : old_values) store.set_int(k, v);
      ASSERT_TRUE(store.flush());
      for (const auto& [k, v] : new_values) store.set_int(k, v);

      LogCapture log;
      ops->arm([&](std::string_view, int index) {
        return index == n || (every_later_op_fails && index > n) ? EIO : 0;
      });
      if (store.flush()) {
        EXPECT_GT(n, 8) << "a flush has at least write, fsync, close, link, rename and the directory sync";
        EXPECT_TRUE(log.lines.empty());
        break;
      }
      ++covered;
      const std::string failed_op = ops->calls.at(n - 1);
      // If rename was never reached, this is the size of the record, so `committed` is false. With
      // rename as the seventh call it is 6: n = 7 fails the rename itself and the old values stay,
      // while n = 8 fails after it and the new ones are in place.
      const auto rename_at = std::find(ops->calls.begin(), ops->calls.end(), "rename") - ops->calls.begin();
      const bool committed = n - 1 > rename_at;  // failed only in the directory sync after the rename
      // This empties the call record, so the failed operation's name and the rename position are
      // taken before it. The retry below then runs on real operations.
      ops->arm(nullptr);

      EXPECT_EQ(values_of(store, all_keys), new_values) << "in-memory values are kept";
      // The store stays dirty even when the rename went through and only the directory sync
      // failed, so the next flush writes again.
      EXPECT_TRUE(store.dirty());
      EXPECT_EQ(store.failed_flushes(), 1);
      ASSERT_EQ(log.warnings().size(), 1u);
      EXPECT_EQ(log.warnings()[0], store.last_error());
      EXPECT_NE(store.last_error().find("cannot save progress to " + file.string()), std::string::npos);
      EXPECT_NE(store.last_error().find(std::strerror(EIO)), std::string::npos);

      {
        // Takes the messages of this load for itself, so the count in the outer `log` stays at the
        // one warning from the failed flush.
        LogCapture reload_log;
        PrefsStore reread(file);
        EXPECT_EQ(values_of(reread, all_keys), committed ? new_values : old_values) << failed_op;
        EXPECT_TRUE(reload_log.lines.empty()) << "the file is never left damaged";
      }

      ASSERT_TRUE(store.flush()) << store.last_error();
      EXPECT_TRUE(store.last_error().empty());
      EXPECT_EQ(values_of(PrefsStore(file), all_keys), new_values);
      EXPECT_TRUE(parse_prefs(read_file(dir.path / "prefs.txt.bak"), nullptr).has_value());
      // When all later operations fail, removing the temporary file fails too and one may stay
      // behind. A clean folder can be demanded only after a single fault.
      if (!every_later_op_fails) {
        EXPECT_FALSE(temp_file_left(dir.path)) << failed_op;
      }
      EXPECT_EQ(log.warnings().size(), 1u);
    }
    EXPECT_GE(covered, 8);
  }
}

TEST(PrefsStoreFaults, FullDiskIsLoggedOnceAndRetriedOnceASecond) {
  TempDir dir;
  const fs::path file = dir.path / "prefs.txt";
  auto ops = std::make_shared<FaultyOps>();
  PrefsStore store(file, ops);
  store.set_int("Points", 1);
  ASSERT_TRUE(store.flush());

  LogCapture log;
  ops->arm([](std::string_view op, int) { return op == "write" ? ENOSPC : 0; });
  // Runs frames 0 to 300, that is 0 s to 5 s, with a change in each. The store tries at frames 0,
  // 60, 120, 180, 240 and 300, which makes six failures but one log line, as the reason stays the
  // same.
  for (int frame = 0; frame <= 300; ++frame) {
    store.set_int("Points", 2 + frame);
    store.end_of_frame(frame / 60.0);
  }
  EXPECT_EQ(store.failed_flushes(), 6);  // 0 s to 5 s
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].first, LogLevel::warn);
  EXPECT_EQ(log.lines[0].second, "cannot save progress to " + file.string() + ": write: No space left on device");
  // Memory keeps the last value, 2 + 300, while the file still has the 1 saved before the disk
  // filled up.
  EXPECT_EQ(store.get_int("Points"), 302);
  EXPECT_EQ(PrefsStore(file).get_int("Points"), 1);
  EXPECT_FALSE(temp_file_left(dir.path));

  // A different failure is news; the same one again after a success is news too.
  ops->arm([](std::string_view op, int) { return op == "fsync" ? EIO : 0; });
  // A direct flush() tries at once, without the one-second wait of end_of_frame.
  EXPECT_FALSE(store.flush());
  EXPECT_EQ(log.lines.size(), 2u);
  ops->arm(nullptr);
  ASSERT_TRUE(store.flush());
  EXPECT_EQ(PrefsStore(file).get_int("Points"), 302);
  ops->arm([](std::string_view op, int) { return op == "fsync" ? EIO : 0; });
  store.set_int("Points", 303);
  EXPECT_FALSE(store.flush());
  EXPECT_EQ(log.lines.size(), 3u);
}

TEST(PrefsStoreFaults, ReadOnlyDirectoryKeepsTheOldFile) {
  TempDir dir;
  const fs::path file = dir.path / "prefs.txt";
  const std::string saved = serialize_prefs({{"level", 7}});
  write_file(file, saved);
  auto ops = std::make_shared<FaultyOps>();
  PrefsStore store(file, ops);
  ASSERT_EQ(store.get_int("level"), 7);

  LogCapture log;
  // Set after the store has loaded. Refusing open through the rule gives the same result for root,
  // whom the permission bits of a directory would not stop.
  ops->arm([](std::string_view op, int) { return op == "open" ? EACCES : 0; });
  store.set_int("level", 8);
  EXPECT_FALSE(store.flush());
  // Both calls try and both count as failed, but the repeated reason is logged only once.
  EXPECT_FALSE(store.flush());
  EXPECT_EQ(store.get_int("level"), 8);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].second, "cannot save progress to " + file.string() + ": open: Permission denied");
  EXPECT_EQ(read_file(file), saved);
  EXPECT_EQ(store.failed_flushes(), 2);
}

// ---------------------------------------------------------------- damaged files

struct Damage {
  std::string name;
  std::string bytes;   // what lies where the file should be
  // When true, a non-empty folder is made at the save's name and `bytes` is not used.
  bool directory = false;
  std::string reason;  // expected part of the warning
};

std::vector<Damage> damaged_files() {
  const std::string small = serialize_prefs({{"Points", 42}, {"l1", 1}});
  // The value 4294967338 is 2^32 + 42. Cut down to 32 bits it would read as a believable 42, so
  // the range has to be checked before narrowing.
  std::vector<Damage> out = {
      {"empty file", "", false, "empty"},
      {"value past 32 bits", with_valid_end({"\"Points\" 4294967338"}), false, "outside 32 bits"},
      {"duplicated key", with_valid_end({"\"Points\" 42", "\"Points\" 43"}), false, "duplicate key"},
      {"newer format", "busline-prefs 9\n\"Points\" 42\nend 1 00000000\n", false, "version"},
      {"directory in place of the file", "", true, "directory"},
  };
  std::string junk;
  // A fixed formula gives the same junk on each run. As 37 is odd, 256 steps pass through every
  // byte value once, so the 512 bytes hold each value twice, newline and nul included.
  for (int i = 0; i < 512; ++i) junk += static_cast<char>((i * 37 + 11) & 0xff);
  out.push_back({"binary junk", junk, false, "header"});
  // Starts at 1 because the empty file is already in the list. The last cut removes only the final
  // newline.
  for (std::size_t cut = 1; cut < small.size(); ++cut)
    out.push_back({"truncated at byte " + std::to_string(cut), small.substr(0, cut), false, ""});
  for (std::size_t at = 0; at < small.size(); ++at) {
    std::string flipped = small;
    // Changes one bit, which can leave a text that still looks right: '1' becomes '5', a valid
    // digit that only the checksum gives away. Which check reports the fault depends on where the
    // byte lies.
    flipped[at] = static_cast<char>(flipped[at] ^ 0x04);
    out.push_back({"byte " + std::to_string(at) + " flipped", flipped, false, ""});
  }
  return out;
}

TEST(PrefsStoreDamage, DamagedFileIsReportedOnceAndTheBackupUsed) {
  const PrefsMap backup = {{"Points", 40}, {"l1", 1}};
  const std::vector<std::string> keys = {"Points", "l1"};
  for (const bool has_backup : {true, false}) {
    for (const Damage& d : damaged_files()) {
      SCOPED_TRACE(d.name + (has_backup ? ", with backup" : ", no backup"));
      TempDir dir;
      const fs::path file = dir.path / "prefs.txt";
      if (d.directory) {
        fs::create_directory(file);
        // Something inside the folder keeps it from being simply removed or replaced, so the store
        // must move it aside whole.
        write_file(file / "inside", "x");
      } else {
        write_file(file, d.bytes);
      }
      if (has_backup) write_file(dir.path / "prefs.txt.bak", serialize_prefs(backup));

      LogCapture log;
      PrefsStore store(file);
      EXPECT_EQ(values_of(store, keys), has_backup ? backup : PrefsMap{});
      ASSERT_EQ(log.lines.size(), 1u);
      // Refers to an element of log.lines, so it must not be used after a later message or the
      // clear() below.
      const std::string& warning = log.lines[0].second;
      EXPECT_EQ(log.lines[0].first, LogLevel::warn);
      EXPECT_NE(warning.find(file.string() + " is damaged"), std::string::npos) << warning;
      EXPECT_NE(warning.find(d.reason), std::string::npos) << warning;
      EXPECT_NE(warning.find(has_backup ? "using the backup" : "no saved progress"), std::string::npos) << warning;
      // Loading alone never touches the damaged file.
      if (!d.directory) {
        EXPECT_EQ(read_file(file), d.bytes);
      }
      EXPECT_EQ(fs::is_directory(file), d.directory);

      // The first flush writes a good file and sets the damaged one aside, whole.
      store.set_int("l2", 1);
      ASSERT_TRUE(store.flush()) << store.last_error();
      if (d.directory) {
        EXPECT_TRUE(fs::exists(dir.path / "prefs.txt.damaged" / "inside"));
      } else {
        EXPECT_EQ(read_file(dir.path / "prefs.txt.damaged"), d.bytes);
      }
      // Drops the one expected warning so that the reread can be checked for complete silence.
      log.lines.clear();
      PrefsStore reread(file);
      EXPECT_EQ(reread.get_int("l2"), 1);
      // The values taken from the backup were written out along with l2, so the new file holds
      // them itself and needs no fallback.
      EXPECT_EQ(reread.get_int("Points"), has_backup ? 40 : 0);
      EXPECT_TRUE(log.lines.empty());
    }
  }
}

TEST(PrefsStoreDamage, BadBackupOrUnreadableFileAlsoLogsOnce) {
  struct Case {
    std::string name;
    bool write_main;
    std::string backup;
    int read_error;        // errno for reading the main file, 0 = read it
    // Wherever the trouble lies, in the save, the backup or both, it has to fit into a single
    // warning.
    std::string expected;  // part of the one warning
    int32_t points;
  };
  const std::string good_backup = serialize_prefs({{"Points", 9}});
  const std::vector<Case> cases = {
      {"missing file, good backup", false, good_backup, 0, "is missing; using the backup", 9},
      {"missing file, damaged backup", false, "junk", 0, "backup", 0},
      {"damaged file, damaged backup", true, "junk", 0, "is damaged too", 0},
      {"unreadable file", true, good_backup, EIO, "cannot read it: Input/output error", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path file = dir.path / "prefs.txt";
    if (c.write_main) write_file(file, "damaged");
    write_file(dir.path / "prefs.txt.bak", c.backup);
    auto ops = std::make_shared<FaultyOps>();
    // Armed before the store is built, because the load happens in the constructor. Its first
    // operation reads the save, so index 1 fails that read only, and the backup read after it goes
    // through. The other cases have a read_error of 0 and read normally.
    ops->arm([&](std::string_view op, int index) { return op == "read_file" && index == 1 ? c.read_error : 0; });
    LogCapture log;
    PrefsStore store(file, ops);
    EXPECT_EQ(store.get_int("Points"), c.points);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].second.find(c.expected), std::string::npos) << log.lines[0].second;
    EXPECT_NE(log.lines[0].second.find(file.string()), std::string::npos);
  }
}

}  // namespace
}  // namespace busline
