#include "platform/xdg_url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "engine/log.h"

extern char** environ;

namespace busline {

bool XdgUrlOpener::launch(const std::string& url) {
  // posix_spawnp wants writable strings; copies keep the caller's untouched.
  std::string program = program_, address = url;
  char* argv[] = {program.data(), address.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    log_warn("cannot start " + program_ + ": " + std::strerror(rc));
    return false;
  }
  // xdg-open may wait for the browser; a waiting thread reaps it so the game never blocks or
  // leaves a zombie behind.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace busline
