#pragma once
// What the file-handling tests share: a file's bytes read and written whole, and the warnings a
// piece of code logs while it runs.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log.h"

namespace busline::testing {

/// Every byte of `file` ("" when it cannot be read).
inline std::string slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

/// Makes `file` hold exactly `bytes`.
inline void put(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// Collects the warnings and errors logged while it lives (information lines are left out).
struct Warnings {
  std::vector<std::string> lines;
  LogSink old;
  Warnings() {
    old = set_log_sink([this](LogLevel level, std::string_view text) {
      if (level != LogLevel::info) lines.emplace_back(text);
    });
  }
  ~Warnings() { set_log_sink(std::move(old)); }
  Warnings(const Warnings&) = delete;
  Warnings& operator=(const Warnings&) = delete;
  std::string all() const {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
  }
  bool any_contains(std::string_view part) const {
    for (const auto& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

}  // namespace busline::testing
