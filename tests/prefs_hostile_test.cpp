// The saved-progress store on a machine that is not on its side: things planted at its file
// names (symbolic links, FIFOs, huge files, directories), odd line ends, a second owner.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/file_ops.h"
#include "engine/log.h"
#include "engine/prefs_store.h"
#include "engine/scene_loader.h"
#include "engine/script_runner.h"
#include "file_fixtures.h"
#include "test_support.h"

namespace busline {
namespace {

namespace fs = std::filesystem;
using testing::put;
using testing::slurp;
using testing::TempDir;
using testing::Warnings;

// Sorted because directory iteration has no fixed order. Callers compare the full list, so any
// stray file left by a save makes them fail.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// ---------------------------------------------------------------- what is read

TEST(RegularFileReads, RefuseWhatIsNotAPlainFileOfAModestSize) {
  TempDir dir;
  const fs::path fifo = dir.path() / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const fs::path big = dir.path() / "big";
  put(big, std::string(2000, 'x'));
  const fs::path small = dir.path() / "small";
  put(small, "hello");
  const fs::path link = dir.path() / "link";
  fs::create_symlink(small, link);
  struct Case {
    fs::path file;
    bool no_follow;
    int error;  // 0: read
    const char* reason;
  } cases[] = {
      {fifo, false, EINVAL, "it is not a regular file"},  // opening it must not wait for a writer
      {"/dev/zero", false, EINVAL, "it is not a regular file"},
      {dir.path(), false, EISDIR, "it is a directory"},
      {big, false, EFBIG, "it is larger than 1000 bytes"},
      {link, true, ELOOP, "it is a symbolic link"},
      {link, false, 0, ""},
      {small, true, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    // Starts non-empty so that the failing cases prove the function clears it.
    std::string out = "stale";
    const int r = read_regular_file(c.file, out, 1000, c.no_follow);
    if (c.error == 0) {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(out, "hello");
    } else {
      // Saved before the first EXPECT, since the test macros may call library functions that
      // change errno.
      const int e = errno;
      EXPECT_EQ(r, -1);
      EXPECT_EQ(e, c.error);
      EXPECT_EQ(describe_read_error(e, 1000), c.reason);
      EXPECT_TRUE(out.empty());
    }
  }
}

TEST(RegularFileReads, ScenesAndScriptsAreBoundedPlainFiles) {
  TempDir dir;
  const fs::path fifo = dir.path() / "scene.json";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  SceneLoadResult r = SceneLoader::load_file(fifo.string(), "scene");
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0], "scene.json: cannot load " + fifo.string() + ": it is not a regular file");

  const fs::path huge = dir.path() / "huge.json";
  {
    // The temporary stream is destroyed at the end of this statement, so the brace is in the file
    // before truncate grows it to one byte over the limit. Growing it this way avoids writing the
    // megabytes in between.
    std::ofstream(huge).put('{');
    ASSERT_EQ(truncate(huge.c_str(), static_cast<off_t>(kMaxSceneFileBytes) + 1), 0);
  }
  r = SceneLoader::load_file(huge.string(), "huge");
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0], "huge.json: cannot load " + huge.string() + ": it is larger than 32 MiB");

  testing::TempDir data;
  // Declared before the engine, which receives a plain pointer to it, so it is destroyed after the
  // engine.
  PrefsStore store(data.path() / "prefs.txt");
  EngineServices s;
  s.prefs = &store;
  Engine engine(std::move(s), scene_directory(), {});
  ScriptRunner runner(engine);
  EXPECT_EQ(runner.run_file("/dev/zero"), 1);
  EXPECT_EQ(runner.failure(), "/dev/zero: cannot read the script: it is not a regular file");
  const fs::path long_script = dir.path() / "long.txt";
  {
    std::ofstream(long_script).put('#');
    ASSERT_EQ(truncate(long_script.c_str(), static_cast<off_t>(kMaxScriptFileBytes) + 1), 0);
  }
  EXPECT_EQ(runner.run_file(long_script.string()), 1);
  EXPECT_EQ(runner.failure(), long_script.string() + ": cannot read the script: it is larger than 4 MiB");
}

// Each case plants something at the save's name beside a good backup with 40 Points, and expects
// the same handling: one warning with the reason and the fallback, the value 40, a working flush
// and something set aside under the .damaged name.
TEST(PrefsHostile, WhatCannotBeASaveIsDamagedAndTheBackupIsUsed) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& file)> plant;
    const char* reason;
  } cases[] = {
      {"a FIFO", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); }, "it is not a regular file"},
      {"a sparse terabyte",
       [](const fs::path& f) {
         put(f, "busline-prefs 1\n");
         // Asks for 2 to the power 40 bytes and falls back to 2 to the power 31 where the file
         // system refuses that size. Both exceed the 1 MiB limit, so the expected reason is the
         // same.
         if (truncate(f.c_str(), off_t{1} << 40) != 0) {
           ASSERT_EQ(truncate(f.c_str(), off_t{1} << 31), 0);
         }
       },
       "it is larger than 1 MiB"},
      {"CR LF line ends",
       [](const fs::path& f) {
         // A correct save in which just the line ends are changed below, so the refusal can have
         // no other cause. Its 5 differs from the backup's 40, so reading the wrong file would
         // show.
         std::string text = serialize_prefs({{"Points", 5}});
         std::string crlf;
         for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
         put(f, crlf);
       },
       "the lines end in CR LF instead of LF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path file = dir.path() / "prefs.txt";
    put(dir.path() / "prefs.txt.bak", serialize_prefs({{"Points", 40}}));
    c.plant(file);
    // Has to exist before the store, because the constructor does the loading and gives the
    // warning.
    Warnings w;
    PrefsStore store(file);  // never waits, never allocates the file's size
    EXPECT_EQ(store.get_int("Points"), 40);
    ASSERT_EQ(w.lines.size(), 1u);
    EXPECT_NE(w.lines[0].find(c.reason), std::string::npos) << w.lines[0];
    EXPECT_NE(w.lines[0].find("using the backup"), std::string::npos) << w.lines[0];
    ASSERT_TRUE(store.flush()) << store.last_error();
    EXPECT_EQ(PrefsStore(file).get_int("Points"), 40);
    EXPECT_TRUE(fs::exists(dir.path() / "prefs.txt.damaged"));  // set aside, not read
  }
}

TEST(PrefsHostile, AFifoBackupBesideNoSaveIsIgnored) {
  TempDir dir;
  const fs::path file = dir.path() / "prefs.txt";
  // The store finds no save and turns to the backup, which is a FIFO without a writer; a blocking
  // open would hang the test.
  ASSERT_EQ(mkfifo((dir.path() / "prefs.txt.bak").c_str(), 0644), 0);
  Warnings w;
  PrefsStore store(file);
  EXPECT_EQ(store.get_int("Points"), 0);
  EXPECT_TRUE(w.any_contains("is damaged too (it is not a regular file)"));
  store.set_int("Points", 3);
  ASSERT_TRUE(store.flush()) << store.last_error();
  EXPECT_EQ(PrefsStore(file).get_int("Points"), 3);
}

TEST(PrefsHostile, ADirectoryWhereTheDamagedCopyGoesDoesNotStopSaving) {
  TempDir dir;
  const fs::path file = dir.path() / "prefs.txt";
  put(file, "not a save");
  // The subfolder keeps the directory from being empty, so neither a rename of a file onto it nor
  // a plain remove can clear the name. The store has to warn and save without keeping the damaged
  // copy.
  fs::create_directories(dir.path() / "prefs.txt.damaged" / "inside");
  Warnings w;
  PrefsStore store(file);
  store.set_int("Points", 12);
  ASSERT_TRUE(store.flush()) << store.last_error();
  EXPECT_TRUE(w.any_contains("cannot keep the damaged saved progress"));
  EXPECT_EQ(PrefsStore(file).get_int("Points"), 12);
  store.set_int("Points", 13);
  EXPECT_TRUE(store.flush()) << store.last_error();
}

// ---------------------------------------------------------------- what is written

TEST(PrefsHostile, LinksPlantedAtTemporaryNamesAreNeverFollowed) {
  TempDir dir;
  const fs::path file = dir.path() / "prefs.txt";
  const fs::path victim = dir.path() / "victim";
  put(victim, "precious");
  // The old fixed name, and the first names this process would pick.
  fs::create_symlink(victim, dir.path() / "prefs.txt.tmp");
  // These temporary names are made of the process id and a counter, so they can be predicted and
  // occupied in advance. Several numbers are covered because three flushes follow.
  for (int n = 0; n < 4; ++n)
    fs::create_symlink(victim, dir.path() / ("prefs.txt.tmp." + std::to_string(getpid()) + "-" + std::to_string(n)));
  PrefsStore store(file);
  for (int round = 0; round < 3; ++round) {
    store.set_int("Points", round + 1);
    ASSERT_TRUE(store.flush()) << store.last_error();
  }
  EXPECT_EQ(slurp(victim), "precious");
  EXPECT_EQ(PrefsStore(file).get_int("Points"), 3);
  // Renaming a planted link into place would have left the save itself a link to the victim.
  EXPECT_FALSE(fs::is_symlink(file));

  // The folder's owner clears what unfinished saves (or anyone) left at those names.
  store.remove_stale_temp_files();
  // The five planted links are gone and the victim stays, since removing a link does not touch its
  // target. The .bak file comes from the later flushes, which found an earlier save to keep.
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"prefs.txt", "prefs.txt.bak", "victim"}));
  EXPECT_EQ(slurp(victim), "precious");
}

TEST(PrefsHostile, TwoStoresOnOneFileNeverShareATemporaryFile) {
  TempDir dir;
  const fs::path file = dir.path() / "prefs.txt";
  PrefsStore a(file), b(file);
  for (int round = 0; round < 5; ++round) {
    a.set_int("a", round + 1);
    b.set_int("b", round + 1);
    ASSERT_TRUE(a.flush()) << a.last_error();
    ASSERT_TRUE(b.flush()) << b.last_error();
  }
  // Ten alternating flushes leave just the save and its backup. How the values of the two stores
  // combine is not checked here.
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"prefs.txt", "prefs.txt.bak"}));
}

TEST(PrefsHostile, ASymlinkedSaveIsFollowedAndItsTargetReplacedAtomically) {
  TempDir dir;
  fs::create_directories(dir.path() / "synced");
  const fs::path target = dir.path() / "synced" / "busline-prefs.txt";
  put(target, serialize_prefs({{"Points", 70}}));
  const fs::path link = dir.path() / "prefs.txt";
  fs::create_symlink("synced/busline-prefs.txt", link);

  PrefsStore store(link);
  // The store works on the resolved path, so the backup ends up beside the target in synced, and
  // saving replaces the target while the link stays.
  EXPECT_EQ(store.path(), target);
  EXPECT_EQ(store.get_int("Points"), 70);
  store.set_int("Points", 71);
  ASSERT_TRUE(store.flush()) << store.last_error();
  EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
  EXPECT_EQ(PrefsStore(link).get_int("Points"), 71);
  EXPECT_EQ(parse_prefs(slurp(target), nullptr), (PrefsMap{{"Points", 71}}));
  EXPECT_EQ(parse_prefs(slurp(dir.path() / "synced" / "busline-prefs.txt.bak"), nullptr), (PrefsMap{{"Points", 70}}));
}

// ---------------------------------------------------------------- groups

TEST(PrefsGroups, AnOpenGroupIsReadBackButNeverWrittenHalf) {
  TempDir dir;
  const fs::path file = dir.path() / "prefs.txt";
  PrefsStore store(file);
  store.set_int("Points", 100);
  ASSERT_TRUE(store.flush());

  store.begin_group();
  store.set_int("l3", 1);
  EXPECT_TRUE(store.group_open());
  EXPECT_EQ(store.get_int("l3"), 1);
  EXPECT_TRUE(store.has_key("l3"));
  store.set_int("Bus_No", 2);  // any write while open joins the group
  // Five frames must stay below kMaxGroupFrames, or the store would close the group by itself and
  // write half of it. The group's values are readable in memory but absent on disk, and flush
  // still returns true.
  for (int frame = 0; frame < 5; ++frame) store.end_of_frame(10.0 + frame);
  EXPECT_TRUE(store.flush());
  EXPECT_EQ(parse_prefs(slurp(file), nullptr), (PrefsMap{{"Points", 100}}));

  // Groups do not nest: the single commit below closes both begins, and l3 and Bus_No from before
  // this line are saved together with Points and level.
  store.begin_group();  // still the same group
  store.set_int("Points", 225);
  store.set_int("level", 4);
  store.commit_group();
  EXPECT_FALSE(store.group_open());
  store.end_of_frame(20.0);
  EXPECT_EQ(parse_prefs(slurp(file), nullptr),
            (PrefsMap{{"Bus_No", 2}, {"Points", 225}, {"l3", 1}, {"level", 4}}));
}

TEST(PrefsGroups, AGroupNobodyClosesIsSavedAfterAFewFrames) {
  TempDir dir;
  const fs::path file = dir.path() / "prefs.txt";
  PrefsStore store(file);
  Warnings w;
  store.begin_group();
  store.set_int("l7", 1);
  // Runs one frame fewer than the limit, so no file exists yet. The next end_of_frame is number
  // kMaxGroupFrames; it closes and saves the group in the same call, with one warning.
  for (int frame = 1; frame < PrefsStore::kMaxGroupFrames; ++frame) store.end_of_frame(frame / 60.0);
  EXPECT_FALSE(fs::exists(file));
  store.end_of_frame(1.0);
  EXPECT_FALSE(store.group_open());
  EXPECT_EQ(PrefsStore(file).get_int("l7"), 1);
  EXPECT_EQ(w.lines.size(), 1u);
}

// ---------------------------------------------------------------- where, and who

TEST(PrefsHostile, TheDefaultFolderIsNeverRelative) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* account;
    const char* expected;  // null: no folder
  } cases[] = {
      {"/x", "/h", "/a", "/x/busline/prefs.txt"},
      {"rel", "/h", "/a", "/h/.local/share/busline/prefs.txt"},
      {nullptr, nullptr, "/a", "/a/.local/share/busline/prefs.txt"},
      {nullptr, "", "/a", "/a/.local/share/busline/prefs.txt"},
      {nullptr, "relative", "/a", "/a/.local/share/busline/prefs.txt"},
      {nullptr, nullptr, nullptr, nullptr},
      {"", "", "", nullptr},
      {"x", "y", "z", nullptr},
  };
  for (const Case& c : cases) {
    // The three candidates are passed in, so the test changes no environment. They are tried in
    // the order xdg, home, account, and a null, empty or relative one is skipped: "rel" with "/h"
    // gives a path below /h/.local/share. If none is absolute there is no path, rather than one
    // below the working directory.
    auto p = PrefsStore::default_path_for(c.xdg, c.home, c.account);
    if (c.expected)
      EXPECT_EQ(p, fs::path(c.expected));
    else
      EXPECT_FALSE(p.has_value()) << p->string();
  }
}

TEST(PrefsLockTest, OneOwnerPerFolder) {
  TempDir dir;
  // Nothing creates sub beforehand, so the lock has to make the folder itself.
  const fs::path file = dir.path() / "sub" / "prefs.txt";
  {
    PrefsLock first(file);
    EXPECT_EQ(first.status(), PrefsLock::Status::owned) << first.message();
    PrefsLock second(file);  // a separate open: flock treats it as another owner
    EXPECT_EQ(second.status(), PrefsLock::Status::held_elsewhere);
    // Both locks live in this process, so the holder named in the message is getpid().
    EXPECT_EQ(second.message(), "another busline (process " + std::to_string(getpid()) +
                                    ") is using the saved progress in " + (dir.path() / "sub").string());
  }
  PrefsLock after(file);
  EXPECT_EQ(after.status(), PrefsLock::Status::owned) << "released with its owner";
}

TEST(PrefsLockTest, ALinkAtTheLockFileIsNotFollowed) {
  TempDir dir;
  const fs::path file = dir.path() / "prefs.txt";
  put(dir.path() / "victim", "x");
  fs::create_symlink(dir.path() / "victim", dir.path() / "prefs.txt.lock");
  PrefsLock lock(file);
  // The folder's own lock holds instead, so the link neither lets a second owner in nor is written through.
  EXPECT_EQ(lock.status(), PrefsLock::Status::owned) << lock.message();
  EXPECT_EQ(PrefsLock(file).status(), PrefsLock::Status::held_elsewhere);
  // The holder's process id must not have been written through the link into victim.
  EXPECT_EQ(slurp(dir.path() / "victim"), "x");
}

}  // namespace
}  // namespace busline
