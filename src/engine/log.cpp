/*
 * Hands each log line to the installed sink, or writes it to stderr when there is none.
 */
#include "engine/log.h"

#include <cerrno>
#include <cstdio>

#include "engine/stop_signal.h"

namespace busline {
namespace {
// Built on first call, so logging during static initialisation finds it ready.
LogSink& sink() {
  static LogSink s;
  return s;
}
bool& quiet() {
  static bool q = false;
  return q;
}
}  // namespace

LogSink set_log_sink(LogSink s) {
  LogSink old = std::move(sink());
  sink() = std::move(s);
  return old;
}

void set_log_quiet(bool q) { quiet() = q; }

void log_line(LogLevel level, std::string_view text) {
  if (sink()) {
    sink()(level, text);
    return;
  }
  if (level == LogLevel::info && quiet()) return;
  const char* prefix = level == LogLevel::error ? "error: " : level == LogLevel::warn ? "warning: " : "";
  // The view need not end in a null, so its length bounds the print.
  if (std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data()) < 0)
    check_output_error(errno);
}

}  // namespace busline
