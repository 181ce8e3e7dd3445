#pragma once
// Stops asked for from outside the game: SIGTERM (a log-out, `kill`), SIGINT (Ctrl-C) and SIGHUP
// (the terminal closed). The handler only records the signal; the frame loops see it, stop, and
// save like a quit. A second signal of the kind ends the process at once, for a run that hangs.
// SIGPIPE (`busline ... | head -1`: the reader of the output went away) is ignored, so a write
// fails with EPIPE instead of killing the game unsaved; the writer reports it through
// note_output_closed() and the run stops and saves the same way, as if SIGPIPE had been caught.

namespace busline {

/// Installs the handlers (once per process).
void install_stop_handlers();
/// The signal that asked for a stop, 0 when none came.
int stop_signal();
/// A write to standard output or error failed with EPIPE: asks for a stop as SIGPIPE would
/// (nothing when a stop was already asked for).
void note_output_closed();
/// Call after a failed write to standard output or error: notes a closed output (EPIPE).
void check_output_error(int error);
/// Forgets a received signal and puts the default handlers back (tests).
void reset_stop_signal();
/// "SIGTERM" for SIGTERM, and so on.
const char* signal_name(int signal);

}  // namespace busline
