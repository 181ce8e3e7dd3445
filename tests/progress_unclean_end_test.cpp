// Progress survives an unclean end: the store writes pending values on its own.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/prefs_store.h"
#include "game/progress/saved_keys.h"
#include "test_support.h"

namespace {

// Plays level 5 to its finish in a child process, lets the script go home and wait one more
// second, then kills the child and reads the save as a following start would. The script has no
// flush line, so whatever is found was written by the program on its own. The child prints ready
// after that second and the parent blocks on the pipe until then, so the kill cannot come early.
TEST(UncleanEnd, CompletionSurvivesAKillOneSecondAfterHome) {
  busline::testing::TempDir dir;
  std::string script = (dir.path() / "complete.txt").string();
  std::ofstream(script) << "set key level 5\n"
                           "set flag levelselection.lvl5 true\n"
                           "load gameplay\n"
                           "frames 2\n"
                           "enter @gameplay.BUSES_GAMEPLAY[0] /Levels/Level_5/Finish\n"
                           "frames 2\n"
                           "expect scene failcomplete\n"
                           "wait 1.6\n"
                           "press /Canvas/complete/Home\n"
                           "wait 1\n"
                           "say ready\n"
                           "wait 100000\n";
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    std::string data = (dir.path() / "data").string();
    execl(BUSLINE_BINARY, BUSLINE_BINARY, "--headless", "--script", script.c_str(), "--data-dir", data.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // With this copy left open, read would never report the end of the output if the child stopped
  // early.
  close(out[1]);
  std::string seen;
  char buf[256];
  ssize_t n;
  while (seen.find("ready\n") == std::string::npos && (n = read(out[0], buf, sizeof buf)) > 0) seen.append(buf, n);
  close(out[0]);
  ASSERT_NE(seen.find("ready"), std::string::npos) << "the run ended before it got home";
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // Shows the child was still running when killed; an ordinary exit could have saved on its way
  // out.
  ASSERT_TRUE(WIFSIGNALED(status));

  busline::PrefsStore next_start(dir.path() / "data" / "prefs.txt");
  EXPECT_EQ(next_start.get_int(busline::keys::level_unlock(5)), 1);
  EXPECT_EQ(next_start.get_int(busline::keys::Level), 6);
  EXPECT_GT(next_start.get_int(busline::keys::Points), 0);
}

}  // namespace
