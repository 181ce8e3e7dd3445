// The saved progress when the machine keeps it out of reach: a lock file that cannot be opened
// for writing or is no file at all, a save this account cannot read, a link to a drive that is
// not mounted, a data folder deleted while the game runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/file_ops.h"
#include "engine/log.h"
#include "engine/prefs_store.h"
#include "file_fixtures.h"
#include "test_support.h"

namespace busline {
namespace {

namespace fs = std::filesystem;
using testing::put;
using testing::slurp;
using testing::TempDir;
using testing::Warnings;

constexpr uid_t kNobody = 65534;

/// The status a PrefsLock on `file` gets in a process of another account (as a player's game
/// meets files left by a `sudo busline` run); -1 when the child could not become that account.
int lock_status_as(uid_t uid, const fs::path& file) {
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(uid) != 0 || setuid(uid) != 0) _exit(100);
    PrefsLock lock(file);
    _exit(static_cast<int>(lock.status()));
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 100) return -1;
  return WEXITSTATUS(status);
}

// ---------------------------------------------------------------- the lock

TEST(PrefsLockOwner, WhatSitsAtTheLockFileNeverLetsASecondOwnerIn) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& lock_file)> plant;
  } cases[] = {
      {"a directory", [](const fs::path& f) { fs::create_directory(f); }},
      {"a FIFO", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); }},
      {"a link to another file", [](const fs::path& f) {
         put(f.parent_path() / "victim", "x");
         fs::create_symlink(f.parent_path() / "victim", f);
       }},
      {"a dangling link", [](const fs::path& f) { fs::create_symlink(f.parent_path() / "nowhere", f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path file = dir.path() / "prefs.txt";
    c.plant(dir.path() / "prefs.txt.lock");
    PrefsLock first(file);
    EXPECT_EQ(first.status(), PrefsLock::Status::owned) << first.message();
    PrefsLock second(file);
    EXPECT_EQ(second.status(), PrefsLock::Status::held_elsewhere) << second.message();
    EXPECT_NE(second.message().find("is using the saved progress in " + dir.path().string()), std::string::npos)
        << second.message();
    if (fs::exists(dir.path() / "victim")) {
      EXPECT_EQ(slurp(dir.path() / "victim"), "x") << "never written through";
    }
  }
}

TEST(PrefsLockOwner, ALockFileThisAccountMayOnlyReadStillLocks) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to play two accounts";
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  const fs::path file = dir.path() / "prefs.txt";
  {
    PrefsLock root_run(file);  // leaves a root-owned 0644 lock file, as `sudo busline` does
    ASSERT_EQ(root_run.status(), PrefsLock::Status::owned);
    EXPECT_EQ(lock_status_as(kNobody, file), static_cast<int>(PrefsLock::Status::held_elsewhere))
        << "the player's game sees the folder in use";
  }
  // With nobody else running the player's game owns the folder, through the read-only file.
  EXPECT_EQ(lock_status_as(kNobody, file), static_cast<int>(PrefsLock::Status::owned));
  // A folder this account may not even open, with a lock file it may not read: no lock at all,
  // and the game does not start (it says why).
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(dir.path() / "prefs.txt.lock", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(lock_status_as(kNobody, file), static_cast<int>(PrefsLock::Status::unavailable));
}

TEST(PrefsLockOwner, ADeletedDataFolderIsLockedAndSavedAgain) {
  TempDir dir;
  const fs::path data = dir.path() / "data";
  const fs::path file = data / "prefs.txt";
  PrefsLock lock(file);
  ASSERT_EQ(lock.status(), PrefsLock::Status::owned);
  PrefsStore store(file);
  store.guard_with(&lock);
  store.set_int("Points", 125);
  ASSERT_TRUE(store.flush());
  fs::remove_all(data);
  store.end_of_frame(10.0);  // the check, once a second, finds the folder gone
  EXPECT_TRUE(fs::exists(data / "prefs.txt.lock"));
  PrefsLock second(file);
  EXPECT_EQ(second.status(), PrefsLock::Status::held_elsewhere) << "a second game must not start on the new folder";
  EXPECT_EQ(PrefsStore(data / "prefs.txt").get_int("Points"), 125) << "what was in memory is saved again";
  // Only the lock file deleted: the folder's lock holds, and a new lock file is taken.
  fs::remove(data / "prefs.txt.lock");
  EXPECT_EQ(lock.check(), PrefsLock::Check::kept);
  EXPECT_TRUE(fs::exists(data / "prefs.txt.lock"));
  EXPECT_EQ(PrefsLock(file).status(), PrefsLock::Status::held_elsewhere);
}

TEST(PrefsLockOwner, AFolderTakenByAnotherGameMeanwhileIsNeverWritten) {
  TempDir dir;
  const fs::path data = dir.path() / "data";
  const fs::path file = data / "prefs.txt";
  PrefsLock lock(file);
  PrefsStore store(file);
  store.guard_with(&lock);
  fs::remove_all(data);
  PrefsLock other(file);  // started in the moment the folder was gone
  ASSERT_EQ(other.status(), PrefsLock::Status::owned);
  put(file, serialize_prefs({{"Points", 7}}));
  Warnings w;
  store.set_int("Points", 1);
  EXPECT_FALSE(store.flush());
  EXPECT_NE(store.last_error().find("is using the saved progress"), std::string::npos) << store.last_error();
  EXPECT_EQ(PrefsStore(file).get_int("Points"), 7) << "the other game's save stays";
}

// ---------------------------------------------------------------- saves out of reach

/// Fails reads of one file name with a chosen errno, as a permission problem would.
class UnreadableOps : public FileOps {
 public:
  UnreadableOps(fs::path file, int error) : file_(std::move(file)), error_(error) {}
  int read_file(const fs::path& f, std::string& out, std::size_t max_bytes) override {
    if (f == file_) {
      errno = error_;
      return -1;
    }
    return FileOps::read_file(f, out, max_bytes);
  }

 private:
  fs::path file_;
  int error_;
};

TEST(PrefsUnreadable, ASaveThatCannotBeReadIsNeverWrittenOver) {
  const std::string save = serialize_prefs({{"Points", 125}, {"l1", 1}});
  const std::string backup = serialize_prefs({{"Points", 40}});
  struct Case {
    const char* what;
    const char* unreadable;  // which name cannot be read
    int error;
    int32_t points_seen;     // what the run plays with
  } cases[] = {
      {"the save, permission denied", "prefs.txt", EACCES, 40},
      {"the save, an I/O error", "prefs.txt", EIO, 40},
      {"the backup, permission denied (the save missing)", "prefs.txt.bak", EACCES, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path file = dir.path() / "prefs.txt";
    if (std::string(c.unreadable) == "prefs.txt") put(file, save);
    put(dir.path() / "prefs.txt.bak", backup);
    Warnings w;
    PrefsStore store(file, std::make_shared<UnreadableOps>(dir.path() / c.unreadable, c.error));
    EXPECT_TRUE(store.read_only());
    EXPECT_EQ(store.get_int("Points"), c.points_seen);
    ASSERT_EQ(w.lines.size(), 1u) << w.all();
    EXPECT_NE(w.lines[0].find(std::strerror(c.error)), std::string::npos) << w.lines[0];
    EXPECT_NE(w.lines[0].find("nothing is saved"), std::string::npos) << w.lines[0];
    EXPECT_EQ(w.lines[0].find("damaged ("), std::string::npos) << "not called damaged: " << w.lines[0];
    EXPECT_FALSE(store.dirty()) << "nothing to write back at the start";
    EXPECT_TRUE(store.flush());
    // Ordinary events of the run: none may replace, move or delete either copy.
    store.set_int("Points", 1);
    store.end_of_frame(5.0);
    EXPECT_FALSE(store.flush());
    EXPECT_NE(store.last_error().find("is not written over"), std::string::npos) << store.last_error();
    if (std::string(c.unreadable) == "prefs.txt") {
      EXPECT_EQ(slurp(file), save);
    } else {
      EXPECT_FALSE(fs::exists(file));
    }
    EXPECT_EQ(slurp(dir.path() / "prefs.txt.bak"), backup);
    EXPECT_FALSE(fs::exists(dir.path() / "prefs.txt.damaged"));
  }
}

TEST(PrefsUnreadable, ALinkToAFolderThatIsNotThereCreatesNothing) {
  TempDir dir;
  const fs::path drive = dir.path() / "usb";  // not mounted: its folder is missing
  const fs::path file = dir.path() / "data" / "prefs.txt";
  fs::create_directories(file.parent_path());
  fs::create_symlink(drive / "busline" / "prefs.txt", file);
  Warnings w;
  PrefsStore store(file);
  EXPECT_TRUE(store.read_only());
  ASSERT_EQ(w.lines.size(), 1u) << w.all();
  EXPECT_NE(w.lines[0].find("does not exist (a drive that is not mounted?)"), std::string::npos) << w.lines[0];
  store.set_int("Points", 5);
  EXPECT_FALSE(store.flush());
  EXPECT_FALSE(fs::exists(drive)) << "no folders made for the link's target";
  EXPECT_TRUE(fs::is_symlink(file));

  // A link to a file not made yet, in a folder that is there, is a first save: said, and written.
  TempDir other;
  fs::create_symlink(other.path() / "prefs.txt", other.path() / "link.txt");
  Warnings w2;
  PrefsStore fresh(other.path() / "link.txt");
  EXPECT_FALSE(fresh.read_only());
  EXPECT_EQ(w2.lines.size(), 1u) << w2.all();
  fresh.set_int("Points", 5);
  EXPECT_TRUE(fresh.flush()) << fresh.last_error();
  EXPECT_EQ(PrefsStore(other.path() / "prefs.txt").get_int("Points"), 5);
}

}  // namespace
}  // namespace busline
