#pragma once
// One process-wide log. Tests install a sink to read what was said.
#include <functional>
#include <string>
#include <string_view>

namespace busline {

enum class LogLevel { info, warn, error };

using LogSink = std::function<void(LogLevel, std::string_view)>;

/// Replaces the sink (nullptr restores the default, which writes to stderr). Returns the old one.
LogSink set_log_sink(LogSink sink);
/// Stops info lines from reaching the default sink (warnings and errors still do).
void set_log_quiet(bool quiet);

void log_line(LogLevel level, std::string_view text);
inline void log_info(std::string_view text) { log_line(LogLevel::info, text); }
inline void log_warn(std::string_view text) { log_line(LogLevel::warn, text); }
inline void log_error(std::string_view text) { log_line(LogLevel::error, text); }

}  // namespace busline
