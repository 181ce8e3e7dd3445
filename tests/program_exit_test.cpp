// The real program's exit codes and messages: usage errors, a data folder that is already in
// use or cannot be written, stop signals, and kills at random moments of wins and purchases.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/prefs_store.h"
#include "game/progress/saved_keys.h"
#include "file_fixtures.h"
#include "test_support.h"

namespace busline::testing {
namespace {

namespace fs = std::filesystem;

// The outcome of one child process that has ended. finish() fills it, so both texts are complete
// by the time a test looks at them.
struct RunResult {
  int status = -1;  ///< as waitpid gives it
  std::string out, err;
  // A normal exit gives its code and a death by signal gives the negated signal number. A run that
  // handles SIGTERM and leaves with 128 + 15 reads as 143, while one killed outright by SIGKILL
  // reads as -9, so the two endings cannot be confused.
  int exit_code() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status); }
};

/// Starts the program with `args`; its output goes to files in `dir`. With `ready`, the call
/// returns once the program printed that line (a script's `say`), leaving it running.
pid_t start(const std::vector<std::string>& args, const fs::path& dir, int* ready_fd = nullptr) {
  // The pipe is made before the fork so that parent and child share it; without ready_fd it stays
  // unused and standard output goes to the file.
  int pipe_fds[2] = {-1, -1};
  if (ready_fd && pipe(pipe_fds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    // By convention argv[0] is the program itself. The casts are needed because execv takes char*
    // entries, though it does not change the strings.
    std::vector<char*> argv{const_cast<char*>(BUSLINE_BINARY)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    // The file is created even when standard output goes to the pipe, so finish() then finds an
    // empty "out" and the printed lines must be read through ready_fd.
    const int out = ::open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(ready_fd ? pipe_fds[1] : out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    execv(BUSLINE_BINARY, argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and the buffered output that
    // the child copied from the test process, which would otherwise run or be printed twice.
    _exit(127);
  }
  if (ready_fd) {
    // The parent must drop its copy of the write end: while it is open, a read never reports end
    // of file, and wait_for() would hang on a child that died before printing its line.
    close(pipe_fds[1]);
    *ready_fd = pipe_fds[0];
  }
  return child;
}

/// Reads the child's standard output until `line` shows.
bool wait_for(int fd, const std::string& line) {
  // The text is gathered across reads because the pipe may deliver a line in pieces, such as "rea"
  // and then "dy".
  std::string seen;
  char buf[256];
  ssize_t n;
  while (seen.find(line) == std::string::npos && (n = read(fd, buf, sizeof buf)) > 0) seen.append(buf, n);
  // False means that the output ended or a read failed before the line came, so callers assert on
  // this instead of going on with a child that is not ready.
  return seen.find(line) != std::string::npos;
}

// Blocks until the child has ended, so a child sitting in a long `wait` must be signalled first.
// The files are read after that, when nothing more can be added to them.
RunResult finish(pid_t child, const fs::path& dir) {
  RunResult r;
  waitpid(child, &r.status, 0);
  r.out = slurp(dir / "out");
  r.err = slurp(dir / "err");
  return r;
}

// A whole run from start to end. No ready_fd is passed, so standard output lands in the file and
// comes back in RunResult::out. Runs that share `dir` overwrite each other's output.
RunResult run(const std::vector<std::string>& args, const fs::path& dir) { return finish(start(args, dir), dir); }

// The temporary stream is destroyed at the end of its statement, which flushes and closes the
// file, so the program started next reads the full script.
fs::path write_script(const fs::path& dir, const std::string& name, const std::string& text) {
  const fs::path file = dir / name;
  std::ofstream(file) << text;
  return file;
}

// Each row is run against the real program and must end with 2 and name the problem on standard
// error. All rows that give a data folder give the same one, so a single check afterwards shows
// that none of them got as far as creating it.
TEST(ProgramExit, UsageErrorsExitTwoWithAClearMessage) {
  TempDir dir;
  const std::string data = (dir.path() / "data").string();
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--headless", "--seconds", "nan", "--data-dir", data}, "--seconds: expected a number of seconds from 0 to 1000000, got \"nan\""},
      {{"--headless", "--seconds", "1e300", "--data-dir", data}, "got \"1e300\""},
      {{"--headless", "--seconds", "inf", "--data-dir", data}, "got \"inf\""},
      {{"--headless", "--seconds", "-1", "--data-dir", data}, "got \"-1\""},
      {{"--headless", "--frames", "abc", "--data-dir", data}, "--frames: expected a whole number of frames from 0 to 100000000, got \"abc\""},
      {{"--headless", "--frames", "1.5", "--data-dir", data}, "got \"1.5\""},
      {{"--headless", "--frames", "99999999999999999999", "--data-dir", data}, "--frames: expected a whole number"},
      {{"--autopilot", "41", "--data-dir", data}, "--autopilot: expected a level number from 1 to 40, got \"41\""},
      {{"--autopilot", "x", "--data-dir", data}, "got \"x\""},
      {{"--headless", "--data-dir", ""}, "--data-dir: expected a folder, got \"\""},
      {{"--headless", "--scene", "", "--data-dir", data}, "--scene: expected a scene name"},
      {{"--headless", "--frames", "1", "--seconds", "1", "--data-dir", data}, "excludes"},
      {{"--headless", "--size", "huge", "--data-dir", data}, "expected WIDTHxHEIGHT"},
      {{"--headless", "--night", "--data-dir", data}, "--night requires --autopilot"},
      {{"--no-such-option"}, "no-such-option"},
      {{"--headless", "--lang", "xx", "--data-dir", data}, "--lang: expected one of en, de, es, pt_BR, ru, tr, got \"xx\""},
      {{"--headless", "--script", (dir.path() / "missing.txt").string()}, "missing.txt"},
  };
  for (const Case& c : cases) {
    // The third argument is usually the value under test, such as "nan" in the first row. A row
    // with one or two arguments is named by its first.
    SCOPED_TRACE(c.args[c.args.size() > 2 ? 2 : 0]);
    const RunResult r = run(c.args, dir.path());
    EXPECT_EQ(r.exit_code(), 2) << r.err;
    // A substring is enough, so the first row of an option can hold the full sentence and later
    // ones just the part that differs.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // This has to stand before the successful run below, which is given the same data folder.
  EXPECT_FALSE(fs::exists(data)) << "nothing was started";
  EXPECT_EQ(run({"--help"}, dir.path()).exit_code(), 0);
  EXPECT_EQ(run({"--version"}, dir.path()).exit_code(), 0);
  EXPECT_EQ(run({"--headless", "--seconds", "0.5", "--data-dir", data}, dir.path()).exit_code(), 0);
  // A level started by night is still won: the night lights and sky are only a look.
  const RunResult night = run({"--autopilot", "9", "--night", "--data-dir", (dir.path() / "night").string()}, dir.path());
  EXPECT_EQ(night.exit_code(), 0) << night.out << night.err;
}

// Both runs are judged by their exit code, with the script naming the language that belongs to the
// run. The first passes a full locale name, de_DE.UTF-8, where the usage message lists short
// codes, and it must be taken as German.
TEST(ProgramExit, LangChoosesTheLanguageAndHeadlessRunsAreEnglish) {
  TempDir dir;
  const std::string data = (dir.path() / "data").string();
  const std::string german = write_script(dir.path(), "de.txt", "language de\n").string();
  const std::string english = write_script(dir.path(), "en.txt", "language en\n").string();
  RunResult r = run({"--headless", "--lang", "de_DE.UTF-8", "--script", german, "--data-dir", data}, dir.path());
  EXPECT_EQ(r.exit_code(), 0) << r.out << r.err;
  // A German desktop does not make a scripted run German.
  const char* old = std::getenv("LANG");
  // Copied before setenv, because the pointer from getenv may no longer be valid once the variable
  // is changed.
  const std::string saved = old ? old : "";
  ::setenv("LANG", "de_DE.UTF-8", 1);
  // The child inherits the changed environment through fork and execv; no --lang is given, so LANG
  // is the one hint of German.
  r = run({"--headless", "--script", english, "--data-dir", data}, dir.path());
  // Put back before the result is checked, so later tests in this process see the old value. A
  // variable that was not set is removed again, which is not the same as setting it to an empty
  // string.
  if (old) {
    ::setenv("LANG", saved.c_str(), 1);
  } else {
    ::unsetenv("LANG");
  }
  EXPECT_EQ(r.exit_code(), 0) << r.out << r.err;
}

// The arguments are well formed here, so this is not the usage error 2: the name is turned down
// when the scene is asked for, and that has its own code.
TEST(ProgramExit, ARefusedSceneExitsThree) {
  TempDir dir;
  const RunResult r = run({"--headless", "--frames", "1", "--scene", "no_such_scene", "--data-dir", (dir.path() / "d").string()},
                    dir.path());
  EXPECT_EQ(r.exit_code(), 3) << r.err;
}

TEST(ProgramExit, ASecondInstanceOnOneFolderRefusesToStart) {
  TempDir dir;
  const fs::path data = dir.path() / "data";
  // `say ready` comes after `flush`, so once the line is seen the folder is in use and the 5 is on
  // disk. The long wait then keeps the first game alive while the second tries to start.
  const fs::path script = write_script(dir.path(), "hold.txt", "set key Points 5\nflush\nsay ready\nwait 100000\n");
  int ready = -1;
  const pid_t first = start({"--headless", "--script", script.string(), "--data-dir", data.string()}, dir.path(), &ready);
  ASSERT_TRUE(wait_for(ready, "ready"));
  // The second run needs its own output folder, since its "out" and "err" would otherwise truncate
  // those of the first, which is still running.
  TempDir second_dir;
  const RunResult second = run({"--headless", "--script", write_script(second_dir.path(), "s.txt", "set key Points 1\n").string(),
                          "--data-dir", data.string()},
                         second_dir.path());
  EXPECT_EQ(second.exit_code(), 5);
  // execv keeps the process id that fork returned, so the message can be compared with the exact
  // number of the first game.
  EXPECT_NE(second.err.find("another busline (process " + std::to_string(first) + ") is using the saved progress in " +
                            data.string()),
            std::string::npos)
      << second.err;
  // finish() below would otherwise sit through the script's long wait.
  kill(first, SIGTERM);
  close(ready);
  const RunResult r = finish(first, dir.path());
  EXPECT_EQ(r.exit_code(), 128 + SIGTERM) << r.err;
  EXPECT_EQ(PrefsStore(data / "prefs.txt").get_int(keys::Points), 5) << "the second one wrote nothing";
}

// Covers both ways to play, a script and the autopilot. The run itself goes through and the level
// is even completed, but the exit code must be 4 and the output must say that nothing was kept.
TEST(ProgramExit, AFailedSaveIsNeverReportedAsSuccess) {
  TempDir dir;
  // A regular file stands where a parent folder would be needed. That stops root as well, which
  // missing permissions would not, so the test works under any account.
  std::ofstream(dir.path() / "a-file") << "x";
  const std::string data = (dir.path() / "a-file" / "data").string();  // cannot be created
  const fs::path script = write_script(dir.path(), "s.txt", "set key Points 5\n");
  RunResult r = run({"--headless", "--script", script.string(), "--data-dir", data}, dir.path());
  EXPECT_EQ(r.exit_code(), 4);
  EXPECT_NE(r.err.find("progress could not be saved: cannot save progress to " + data + "/prefs.txt"), std::string::npos)
      << r.err;

  r = run({"--autopilot", "1", "--data-dir", data}, dir.path());
  EXPECT_EQ(r.exit_code(), 4) << r.err;
  EXPECT_NE(r.out.find("level 1 completed"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("NOT saved"), std::string::npos) << r.out;
  // The summary must not show a Points balance that is not on disk.
  EXPECT_EQ(r.out.find("Points"), std::string::npos) << r.out;
}

TEST(ProgramExit, StopSignalsSaveAndExitCleanly) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    TempDir dir;
    const fs::path data = dir.path() / "data";
    // The second write lands within a second of the first flush, so only the stop can save it.
    const fs::path script =
        write_script(dir.path(), "s.txt", "set key Points 5\nframes 1\nset key Points 6\nsay ready\nwait 100000\n");
    // Reading up to "ready" makes sure that both values are set before the signal is sent; a
    // signal during startup would test something else.
    int ready = -1;
    const pid_t child = start({"--headless", "--script", script.string(), "--data-dir", data.string()}, dir.path(), &ready);
    ASSERT_TRUE(wait_for(ready, "ready"));
    kill(child, sig);
    close(ready);
    const RunResult r = finish(child, dir.path());
    // An assertion, because the exit code read on the next line has a meaning only after a normal
    // exit. A program without a handler would end by the signal here.
    ASSERT_TRUE(WIFEXITED(r.status)) << "ended by the signal itself";
    EXPECT_EQ(WEXITSTATUS(r.status), 128 + sig);
    EXPECT_NE(r.err.find("stopped by"), std::string::npos) << r.err;
    // 5 would mean that the earlier flush was the last one and the stop lost the later change.
    EXPECT_EQ(PrefsStore(data / "prefs.txt").get_int(keys::Points), 6);
  }
}

TEST(ProgramExit, AClosedOutputStopsTheRunSavedLikeAStopSignal) {
  // `busline ... | head -1`: the reader is gone before the next line.
  TempDir dir;
  const fs::path data = dir.path() / "data";
  const fs::path script = write_script(dir.path(), "s.txt",
                                       "set key Points 5\nframes 1\nset key Points 6\nsay one\nsay two\nwait 100000\n");
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  // Closed before the fork so that the child inherits no read end either. With one left open
  // anywhere, its writes would go into the pipe buffer and no SIGPIPE would come.
  close(out[0]);  // nobody reads
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    const int err = ::open((dir.path() / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, STDERR_FILENO);
    // An ignored signal stays ignored across exec, so a test runner that ignores SIGPIPE would
    // pass that on and change what the program meets.
    signal(SIGPIPE, SIG_DFL);  // as a shell starts it
    execl(BUSLINE_BINARY, BUSLINE_BINARY, "--headless", "--script", script.c_str(), "--data-dir", data.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << ": " << slurp(dir.path() / "err");
  // 128 + 13 on Linux, the same form as for the stop signals, although no signal was sent from
  // outside.
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGPIPE);
  EXPECT_EQ(PrefsStore(data / "prefs.txt").get_int(keys::Points), 6) << "the final save happened";
}

/// Runs the program as another account (the player, after a `sudo busline` run left files).
RunResult run_as(uid_t uid, const std::vector<std::string>& args, const fs::path& dir) {
  const pid_t child = fork();
  if (child == 0) {
    // Both files are opened before the account changes, because the other account may have no
    // right to create them in `dir`. The open descriptors stay usable afterwards.
    const int out = ::open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err = ::open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    // The group goes first: once setuid has given up root, the process may no longer change its
    // group. Code 126 keeps this failure apart from 127, a program that could not be started.
    if (setgid(uid) != 0 || setuid(uid) != 0) _exit(126);
    std::vector<char*> argv{const_cast<char*>(BUSLINE_BINARY)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(BUSLINE_BINARY, argv.data());
    _exit(127);
  }
  return finish(child, dir);
}

TEST(ProgramExit, ALockFileOfAnotherAccountDoesNotLetASecondGameIn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to play two accounts";
  TempDir dir;
  // The other account has to pass through this folder to reach the data folder inside it.
  fs::permissions(dir.path(), fs::perms::all);
  const fs::path data = dir.path() / "data";
  // The first game runs as root and leaves root's files behind; its 125 must survive the other
  // account's script, which tries to set 1.
  const fs::path script = write_script(dir.path(), "hold.txt", "set key Points 125\nflush\nsay ready\nwait 100000\n");
  int ready = -1;
  const pid_t first = start({"--headless", "--script", script.string(), "--data-dir", data.string()}, dir.path(), &ready);
  ASSERT_TRUE(wait_for(ready, "ready"));
  TempDir second_dir;
  fs::permissions(second_dir.path(), fs::perms::all);
  const fs::path empty = write_script(second_dir.path(), "s.txt", "set key Points 1\n");
  // The script was created by root, so the other account is given the right to read it.
  fs::permissions(empty, fs::perms::all);
  const RunResult second = run_as(65534, {"--headless", "--script", empty.string(), "--data-dir", data.string()},
                                  second_dir.path());
  EXPECT_EQ(second.exit_code(), 5) << second.err;
  EXPECT_NE(second.err.find("is using the saved progress in " + data.string()), std::string::npos) << second.err;
  kill(first, SIGTERM);
  close(ready);
  finish(first, dir.path());
  // Read after the first game has ended, and before the permissions are tightened for the second
  // half.
  EXPECT_EQ(PrefsStore(data / "prefs.txt").get_int(keys::Points), 125);
  // No lock to be had at all (a folder it may not open, a lock file it may not read): refused too.
  fs::permissions(data, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  // No other game is running by now, so a refusal cannot come from a lock held elsewhere. The
  // folder can still be passed through but not opened, and the lock file cannot be read, which
  // closes both ways to a lock; the message below must give a reason for each.
  fs::permissions(data / "prefs.txt.lock", fs::perms::owner_read | fs::perms::owner_write);
  const RunResult locked_out = run_as(65534, {"--headless", "--script", empty.string(), "--data-dir", data.string()},
                                      second_dir.path());
  EXPECT_EQ(locked_out.exit_code(), 5) << locked_out.err;
  EXPECT_NE(locked_out.err.find("cannot be locked for this game alone (the folder " + data.string() +
                                " cannot be opened: Permission denied; the lock file " + data.string() +
                                "/prefs.txt.lock cannot be opened: Permission denied)"),
            std::string::npos)
      << locked_out.err;
}

// Settings have their own file and message but share exit code 4 with unsaved progress. The link's
// missing target folder must not be created just to make the save succeed.
TEST(ProgramExit, ASettingsChangeThatCannotBeSavedExitsFour) {
  TempDir dir;
  const fs::path data = dir.path() / "data";
  fs::create_directories(data);
  // The settings file links to a drive that is not mounted: the change cannot be saved there.
  fs::create_symlink(dir.path() / "usb" / "settings.txt", data / "settings.txt");
  // The press changes a setting, and the frames after it let the run go on past the change before
  // it ends.
  const fs::path script =
      write_script(dir.path(), "s.txt", "load settings\nframes 2\npress /Canvas/Panel/MusicDown\nframes 90\n");
  const RunResult r = run({"--headless", "--script", script.string(), "--data-dir", data.string()}, dir.path());
  EXPECT_EQ(r.exit_code(), 4) << r.err;
  EXPECT_NE(r.err.find("settings could not be saved: cannot save the settings to"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir.path() / "usb"));
}

// The level is won, but the screen that follows cannot be loaded. The run must stop with 3 instead
// of asking again and again, and the save must look as if the level had not been won.
TEST(ProgramExit, ARefusedResultScreenIsAskedForOnceAndExitsThree) {
  TempDir dir;
  const fs::path assets = dir.path() / "assets";
  // The test works on a full copy, so breaking one scene leaves the real assets as they are for
  // other tests.
  fs::copy(fs::path(BUSLINE_TEST_DIR) / ".." / "assets", assets, fs::copy_options::recursive);
  // The JSON stops inside an open array, so the file exists but cannot be parsed.
  std::ofstream(assets / "scenes" / "failcomplete.json", std::ios::trunc) << "{\"objects\": [";
  const fs::path data = dir.path() / "data";
  fs::create_directories(data);
  std::ofstream(data / "prefs.txt", std::ios::binary) << serialize_prefs({{keys::Points, 100}});
  // The child picks this up from the environment. It is removed right after the run so that later
  // tests use the normal assets.
  setenv("BUSLINE_ASSETS", assets.c_str(), 1);
  const RunResult r = run({"--autopilot", "1", "--data-dir", data.string()}, dir.path());
  unsetenv("BUSLINE_ASSETS");
  EXPECT_EQ(r.exit_code(), 3) << r.out << r.err;
  std::size_t asked = 0;
  // Counts the refusals in the log, each search starting one character past the last hit. A retry
  // on every frame would give many instead of one.
  for (std::size_t at = r.err.find("scene \"failcomplete\" refused"); at != std::string::npos;
       at = r.err.find("scene \"failcomplete\" refused", at + 1))
    ++asked;
  EXPECT_EQ(asked, 1u) << r.err.substr(0, 2000);
  const PrefsStore saved(data / "prefs.txt");
  EXPECT_EQ(saved.get_int(keys::level_unlock(1)), 0) << "no unlock without its reward";
  EXPECT_EQ(saved.get_int(keys::Points), 100);
}

// ---------------------------------------------------------------- kills of the real program

/// What a strict read of the file found, after a kill.
struct Tally {
  int kills = 0, damaged = 0, half_purchases = 0, unlock_without_reward = 0, wins = 0, purchases = 0;
};

/// The save as a fresh start reads it; damaged counts and fails.
std::optional<PrefsMap> strict_read(const fs::path& file, Tally& t) {
  // The text is parsed directly rather than through PrefsStore, which can fall back to the backup
  // copy and so hide a damaged save.
  const std::string text = slurp(file);
  std::string why;
  auto values = parse_prefs(text, &why);
  if (!values) {
    ++t.damaged;
    // This records a failure without ending the test, so callers must check the returned optional
    // before using it.
    ADD_FAILURE() << "damaged: " << why;
  }
  return values;
}

// A key that is not in the map counts as 0, so "never unlocked" and "unlock stored as 0" look the
// same to the checks.
int32_t get(const PrefsMap& m, const std::string& k) {
  auto it = m.find(k);
  return it == m.end() ? 0 : it->second;
}

// Two whole runs first measure the balance after a win and after a purchase. Each killed run must
// then match either the starting state or the finished one; a balance from one and an unlock from
// the other is a half-saved change.
TEST(ProgramCrash, KillsDuringWinsAndPurchasesNeverSaveHalfOfEither) {
  // The short form; scripts/soak runs hundreds.
  TempDir dir;
  constexpr int32_t kBefore = 5000;
  const fs::path buy = write_script(dir.path(), "buy.txt",
                                    "load carselection\nframes 2\npress /Canvas/NXT\nframes 1\npress /Canvas/Buy\nframes 5\n");
  auto args_for = [&](bool win, const fs::path& data) {
    return win ? std::vector<std::string>{"--autopilot", "1", "--data-dir", data.string()}
               : std::vector<std::string>{"--headless", "--script", buy.string(), "--data-dir", data.string()};
  };
  // Every run gets its own folder with the same starting balance, so nothing left by one kill can
  // affect the next.
  auto fresh = [&](const std::string& name) {
    const fs::path data = dir.path() / name;
    fs::create_directories(data);
    std::ofstream(data / "prefs.txt", std::ios::binary) << serialize_prefs({{keys::Points, kBefore}});
    return data;
  };
  // Whole runs first: what a win pays and what the bus costs.
  Tally t;
  int32_t won = 0, bought = 0;
  for (bool win : {true, false}) {
    const fs::path data = fresh(win ? "whole-win" : "whole-buy");
    ASSERT_EQ(run(args_for(win, data), dir.path()).exit_code(), 0);
    auto v = strict_read(data / "prefs.txt", t);
    ASSERT_TRUE(v);
    (win ? won : bought) = get(*v, keys::Points);
  }
  // If a win paid nothing or the bus were free, before and after would look alike and the checks
  // below could not tell a half-saved state from a whole one.
  ASSERT_GT(won, kBefore);
  ASSERT_LT(bought, kBefore);

  // A fixed seed repeats the same delays from run to run, though where in the program a kill lands
  // still depends on the machine.
  std::mt19937 rng(0xB5);
  for (int k = 0; k < 8; ++k) {
    const bool win = k % 2 == 0;
    const fs::path data = fresh("k" + std::to_string(k));
    const pid_t child = start(args_for(win, data), dir.path());
    // The range runs from soon after the start to over a second in, so kills can fall before,
    // during or after the save.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(30, 1200)(rng)));
    // SIGKILL cannot be caught, so no final save can help. If the child has already ended this
    // does nothing, and its process id cannot belong to another process until finish() has
    // collected it.
    kill(child, SIGKILL);
    finish(child, dir.path());
    ++t.kills;
    auto v = strict_read(data / "prefs.txt", t);
    if (!v) continue;
    const int32_t points = get(*v, keys::Points);
    if (win) {
      const bool unlocked = get(*v, keys::level_unlock(1)) == 1;
      // Unlocked requires the full winning balance and level 2; not unlocked requires exactly
      // 5000. An unlock with 5000 Points fails the first half, and a paid reward without the
      // unlock fails the second.
      if (unlocked != (points == won && get(*v, keys::Level) == 2) || (!unlocked && points != kBefore)) {
        ++t.unlock_without_reward;
        ADD_FAILURE() << "l1 " << get(*v, keys::level_unlock(1)) << ", Points " << points << ", level " << get(*v, keys::Level);
      }
    } else {
      const bool owned = get(*v, keys::bus_unlock("Bus2")) == 1;
      // An owned bus must go with the reduced balance, and a bus not owned with the untouched
      // 5000. Paying without getting the bus fails, and so does getting it without paying.
      if (points != (owned ? bought : kBefore)) {
        ++t.half_purchases;
        ADD_FAILURE() << "bus owned " << owned << ", Points " << points;
      }
    }
  }
  EXPECT_EQ(t.damaged + t.half_purchases + t.unlock_without_reward, 0);
}

}  // namespace
}  // namespace busline::testing

namespace busline::testing {
namespace {

// Here the kill comes after the win is known to have happened in memory, so what varies is whether
// it has reached the disk yet. Either outcome is accepted as long as the parts agree.
TEST(ProgramCrash, KillsDuringTheResultScreenNeverSaveStarsWithoutTheWinOrTheWinWithoutStars) {
  // A win of level 1 without a penalty (three stars), then a long stay on the result screen:
  // the unlock, the reward, the next level and the stars go to disk together or not at all.
  TempDir dir;
  // Flags put the game straight into level 1 and mark it complete, without driving it. The script
  // expects three stars before it says "result", and the many frames after that keep the result
  // screen up until the kill.
  const fs::path script = write_script(dir.path(), "win.txt",
                                       "set flag modeselection.m1 true\nset flag levelselection.lvl1 true\n"
                                       "set key level 1\nload gameplay\nframes 2\nset flag gameplay.complete true\n"
                                       "frames 1\nexpect key stars1 3\nsay result\nframes 20000\n");
  std::mt19937 rng(0x57A5);
  int with_win = 0, without = 0;
  for (int k = 0; k < 6; ++k) {
    const fs::path data = dir.path() / ("k" + std::to_string(k));
    fs::create_directories(data);
    std::ofstream(data / "prefs.txt", std::ios::binary) << serialize_prefs({{keys::Points, 100}});
    int ready = -1;
    const pid_t child = start({"--headless", "--script", script.string(), "--data-dir", data.string()}, dir.path(), &ready);
    ASSERT_TRUE(wait_for(ready, "result"));
    // Counted from the "result" line, not from the start of the program, so a slow startup does
    // not use up the delay.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 400)(rng)));
    kill(child, SIGKILL);
    close(ready);
    finish(child, dir.path());
    Tally t;
    auto v = strict_read(data / "prefs.txt", t);
    // A killed run must still leave a readable save: the starting file at least, or the one that
    // replaced it.
    ASSERT_TRUE(v);
    const bool won = get(*v, keys::level_unlock(1)) == 1;
    const int32_t stars = get(*v, keys::level_stars(1));
    (won ? with_win : without) += 1;
    // Stars and unlock are compared both ways: 3 stars without the unlock fails, and so does the
    // unlock with 0 stars.
    EXPECT_EQ(stars, won ? 3 : 0) << "l1 " << won << ", stars1 " << stars;
    if (won) {
      EXPECT_EQ(get(*v, keys::Level), 2);
    }
    // Two truth values are compared, so a balance above the starting 100 must appear exactly when
    // the win does.
    EXPECT_EQ(get(*v, keys::Points) > 100, won);
  }
  // The split between the two outcomes depends on timing, so it is recorded in the test report and
  // not checked. A run with all kills on one side still passes but has exercised just that side.
  RecordProperty("kills_after_the_win_was_saved", with_win);
  RecordProperty("kills_before_it", without);
}

}  // namespace
}  // namespace busline::testing
