#include "engine/stop_signal.h"

#include <signal.h>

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
}

int stop_signal() { return received; }

void reset_stop_signal() {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) signal(sig, SIG_DFL);
  received = 0;
}

const char* signal_name(int sig) {
  switch (sig) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

}  // namespace busline
