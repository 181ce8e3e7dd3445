#include "engine/stop_signal.h"

#include <signal.h>

#include <cerrno>

#include <initializer_list>

namespace busline {

namespace {
volatile sig_atomic_t received = 0;

extern "C" void on_stop_signal(int sig) {
  if (received != 0) {
    // Asked twice: whatever holds the first request up, the user means it.
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  received = sig;
}
}  // namespace

void install_stop_handlers() {
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;  // file writes and reads carry on; the loops check between frames
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
  // A reader that goes away must not end the game before its last save.
  signal(SIGPIPE, SIG_IGN);
}

void note_output_closed() {
  if (received == 0) received = SIGPIPE;
}

void check_output_error(int error) {
  if (error == EPIPE) note_output_closed();
}

int stop_signal() { return received; }

void reset_stop_signal() {
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) signal(sig, SIG_DFL);
  received = 0;
}

const char* signal_name(int sig) {
  switch (sig) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    case SIGPIPE: return "SIGPIPE (its output was closed)";
    default: return "a signal";
  }
}

}  // namespace busline
