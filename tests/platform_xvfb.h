#pragma once
// A private virtual X display for pixel tests on machines without one: started when DISPLAY is
// unset and /usr/bin/Xvfb exists, stopped by stop(). -displayfd lets the server pick a free
// number, so parallel test processes never race for one.
#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace busline::testing {

class PrivateDisplay {
 public:
  void start() {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    // Keep the GL driver mapped after the last context goes, so leak reports can name it.
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
    if (std::getenv("DISPLAY") || access("/usr/bin/Xvfb", X_OK) != 0) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);  // before the dup2, which may land on it
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    const char* argv[] = {"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", "1280x720x24", "-nolisten", "tcp", nullptr};
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    char ch;
    while (rc == 0 && read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
    close(fds[0]);
    if (rc != 0) return;
    if (number.empty()) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      return;
    }
    pid_ = pid;
    setenv("DISPLAY", (":" + number).c_str(), 1);
  }
  void stop() {
    if (!pid_) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
    unsetenv("DISPLAY");
  }

 private:
  pid_t pid_ = 0;
};

}  // namespace busline::testing
