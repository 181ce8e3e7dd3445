// Scripts from any bytes: splitting a line never throws, and a script that parses
// has at least one word on every line it keeps.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/script_runner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  std::vector<std::string> words;
  std::string error;
  try {
    if (!busline::split_script_line(text, words, error) && error.empty()) __builtin_trap();
  } catch (...) {
    __builtin_trap();
  }

  std::vector<busline::ScriptLine> lines;
  std::vector<std::string> errors;
  const bool ok = busline::parse_script(text, lines, errors, "fuzz.txt");
  if (ok != errors.empty()) __builtin_trap();
  if (ok) {
    int previous = 0;
    for (const auto& line : lines) {
      if (line.words.empty()) __builtin_trap();
      if (line.number <= previous) __builtin_trap();  // numbers name real, increasing lines
      previous = line.number;
    }
  }
  return 0;
}
