#pragma once
// Stops asked for from outside the game: SIGTERM (a log-out, `kill`), SIGINT (Ctrl-C) and SIGHUP
// (the terminal closed). The handler only records the signal; the frame loops see it, stop, and
// save like a quit. A second signal of the kind ends the process at once, for a run that hangs.

namespace busline {

/// Installs the handlers (once per process).
void install_stop_handlers();
/// The signal that asked for a stop, 0 when none came.
int stop_signal();
/// Forgets a received signal and puts the default handlers back (tests).
void reset_stop_signal();
/// "SIGTERM" for SIGTERM, and so on.
const char* signal_name(int signal);

}  // namespace busline
