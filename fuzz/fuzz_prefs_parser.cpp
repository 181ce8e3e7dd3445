// Saved-progress files from any bytes. The parser accepts exactly what the writer
// produces, so whatever it accepts must be written back byte for byte, and whatever
// the writer produces must read back as the same values.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/prefs_store.h"

namespace {

using busline::PrefsMap;

void check_accepted(std::string_view text) {
  std::string error;
  auto parsed = busline::parse_prefs(text, &error);
  if (!parsed) {
    if (error.empty()) __builtin_trap();  // a refusal always says why
    return;
  }
  if (busline::serialize_prefs(*parsed) != text) __builtin_trap();
}

// Random bytes almost never carry a matching checksum, which would keep the fuzzer
// at the end line. So the same bytes are also tried with the end line rewritten:
// the declared count and CRC the file would need, leaving the key lines as they are.
void check_with_fixed_end(std::string_view text) {
  const std::size_t last = text.size() >= 2 ? text.rfind('\n', text.size() - 2) : std::string_view::npos;
  std::string_view body = last == std::string_view::npos ? text : text.substr(0, last + 1);
  if (body.empty() || body.back() != '\n') return;
  std::size_t lines = 0;
  for (char c : body) lines += c == '\n';
  std::string fixed(body);
  fixed += "end " + std::to_string(lines - 1) + " ";
  const uint32_t crc = busline::prefs_checksum(body);
  static const char hex[] = "0123456789abcdef";
  for (int shift = 28; shift >= 0; shift -= 4) fixed += hex[(crc >> shift) & 15];
  fixed += '\n';
  check_accepted(fixed);
}

// The same bytes read as values: each key is a length byte then that many bytes,
// followed by 4 bytes of value.
void check_written_reads_back(const uint8_t* data, size_t size) {
  PrefsMap values;
  size_t i = 0;
  while (i < size) {
    const size_t len = data[i++];
    if (size - i < len + 4) break;
    std::string key(reinterpret_cast<const char*>(data + i), len);
    i += len;
    uint32_t raw = 0;
    std::memcpy(&raw, data + i, 4);
    i += 4;
    values[std::move(key)] = static_cast<int32_t>(raw);
  }
  const std::string text = busline::serialize_prefs(values);
  std::string error;
  auto back = busline::parse_prefs(text, &error);
  if (!back || *back != values) __builtin_trap();
  if (busline::serialize_prefs(*back) != text) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_accepted(text);
  check_with_fixed_end(text);
  check_written_reads_back(data, size);
  return 0;
}
