#include "engine/prefs_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <initializer_list>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "engine/log.h"

namespace busline {
namespace {

constexpr std::string_view header_line = "busline-prefs 1";
constexpr std::string_view header_prefix = "busline-prefs ";
constexpr std::string_view end_prefix = "end ";
constexpr char hex_digits[] = "0123456789abcdef";

// CRC-32 tables for slicing by 8 bytes: crc_tables[0] is the classic byte table.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;
// Entry t[k][b] is what byte b adds to the checksum when k more bytes follow it in the same block
// of 8. Being constexpr, the tables are built by the compiler and cost nothing at startup.
constexpr CrcTables make_crc_tables() {
  CrcTables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    // One step per bit, lowest bit first. For i = 128, seven shifts bring c to 1, and the eighth
    // gives 0xEDB88320, which is t[0][128].
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  // Each table pushes the one before it through one more zero byte, so table k needs table k - 1
  // finished first.
  for (std::size_t k = 1; k < 8; ++k)
    for (std::size_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}
constexpr CrcTables crc_tables = make_crc_tables();

// Bytes the writer spells as \xHH: control bytes without a short escape.
bool needs_hex_escape(unsigned char c) {
  // Must match the default case in append_quoted. The parser uses it to refuse escapes the writer
  // would not produce: \x01 is accepted, but \x0a is not, because a newline is spelled \n.
  return (c < 0x20 && c != '\n' && c != '\r' && c != '\t') || c == 0x7f;
}

// Bytes from 0x80 up count as plain, so UTF-8 keys pass through unchanged. Writer and parser both
// use this test to copy whole runs at once.
bool plain_key_byte(unsigned char c) { return c >= 0x20 && c != 0x7f && c != '"' && c != '\\'; }

// Escaping line ends keeps each entry on one line, which the parser relies on when it splits the
// text at '\n'. The key a"b comes out as "a\"b".
void append_quoted(std::string& out, std::string_view key) {
  out += '"';
  for (std::size_t i = 0; i < key.size(); ++i) {
    std::size_t run = i;
    while (run < key.size() && plain_key_byte(static_cast<unsigned char>(key[run]))) ++run;
    if (run > i) {
      out.append(key.substr(i, run - i));
      // After the run, i stands on a byte that needs an escape, or at the end of the key; the
      // loop's ++i then steps over the escaped byte.
      i = run;
      if (i == key.size()) break;
    }
    const auto c = static_cast<unsigned char>(key[i]);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:  // the other control bytes
        out += "\\x";
        out += hex_digits[c >> 4];
        out += hex_digits[c & 15];
    }
  }
  out += '"';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;  // upper case is never written, so it is never accepted
}

// Parses `"key"` at the start of `line`; returns the length consumed, or 0 when malformed.
std::size_t parse_quoted(std::string_view line, std::string& key) {
  key.clear();
  if (line.empty() || line[0] != '"') return 0;
  std::size_t i = 1;
  while (i < line.size()) {
    const auto c = static_cast<unsigned char>(line[i]);
    // The length includes both quotes, so success is at least 2 and cannot be confused with 0. For
    // "a b" 5 the result is 5, the index of the space before the value.
    if (c == '"') return i + 1;
    // The writer escapes these bytes, so a raw one means the line was not written by
    // append_quoted.
    if (c < 0x20 || c == 0x7f) return 0;
    if (c != '\\') {
      // The byte at i has already passed the tests above, so the run starts after it and is at
      // least one byte long.
      std::size_t run = i + 1;
      while (run < line.size() && plain_key_byte(static_cast<unsigned char>(line[run]))) ++run;
      key.append(line.substr(i, run - i));
      i = run;
      continue;
    }
    if (i + 1 >= line.size()) return 0;
    const char e = line[i + 1];
    i += 2;
    switch (e) {
      case '\\': key += '\\'; break;
      case '"': key += '"'; break;
      case 'n': key += '\n'; break;
      case 'r': key += '\r'; break;
      case 't': key += '\t'; break;
      case 'x': {
        // Here i is just past the x, and both hex digits must still be inside the line before they
        // are read.
        if (i + 2 > line.size()) return 0;
        const int hi = hex_value(line[i]);
        const int lo = hex_value(line[i + 1]);
        if (hi < 0 || lo < 0) return 0;
        const auto b = static_cast<unsigned char>(hi * 16 + lo);
        if (!needs_hex_escape(b)) return 0;
        key += static_cast<char>(b);
        i += 2;
        break;
      }
      default: return 0;
    }
  }
  // The line ended before the closing quote.
  return 0;
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// A canonical decimal: no sign but '-', no leading zeros, no "-0".
enum class NumberStatus { ok, malformed, out_of_range };
// Allowing one spelling per number means an accepted file would be written back byte for byte.
// "007", "-0" and "+5" are malformed; "2147483648" is out of range for int32_t. With an unsigned
// T, from_chars itself refuses the minus sign.
template <typename T>
NumberStatus parse_decimal(std::string_view s, T& out) {
  const std::string_view digits = (!s.empty() && s[0] == '-') ? s.substr(1) : s;
  if (!all_digits(digits)) return NumberStatus::malformed;
  if (digits.size() > 1 && digits[0] == '0') return NumberStatus::malformed;
  // Reading s[0] is fine here: all_digits has already refused an empty string and a lone "-".
  if (s[0] == '-' && digits == "0") return NumberStatus::malformed;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  if (ec == std::errc::result_out_of_range) return NumberStatus::out_of_range;
  if (ec != std::errc() || ptr != s.data() + s.size()) return NumberStatus::malformed;
  return NumberStatus::ok;
}

// Quotes the key as the file does, so control bytes in it cannot break up an error message.
std::string describe_key(std::string_view key) {
  std::string out;
  append_quoted(out, key);
  return out;
}

enum class ReadStatus { ok, absent, damaged, unreadable };
struct ReadResult {
  ReadStatus status = ReadStatus::absent;
  PrefsMap values;
  std::string reason;  ///< why the file is damaged or cannot be read
};

/// Whether a failed read means that what is at the name is no save (a directory, a FIFO, a link,
/// a huge file: set aside and replaced) rather than a file this process cannot read (permission
/// denied, an I/O error): that one may be a good save, and is never written over.
bool not_a_save(int error) { return error == EISDIR || error == ELOOP || error == EINVAL || error == EFBIG; }

ReadResult read_prefs_file(FileOps& ops, const std::filesystem::path& file) {
  ReadResult result;
  std::string text;
  if (ops.read_file(file, text, kMaxPrefsFileBytes) != 0) {
    const int e = errno;
    if (e == ENOENT) return result;
    result.status = not_a_save(e) ? ReadStatus::damaged : ReadStatus::unreadable;
    result.reason = describe_read_error(e, kMaxPrefsFileBytes);
    return result;
  }
  std::string why;
  if (auto values = parse_prefs(text, &why)) {
    result.status = ReadStatus::ok;
    result.values = std::move(*values);
  } else {
    result.status = ReadStatus::damaged;
    result.reason = std::move(why);
  }
  return result;
}

}  // namespace

// CRC-32 taken 8 bytes at a time, with the last 0 to 7 bytes done singly. Both routes give the
// same result, and empty input gives 0.
uint32_t prefs_checksum(std::string_view bytes) {
  const auto& t = crc_tables;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  uint32_t c = 0xFFFFFFFFu;
  for (; n >= 8; p += 8, n -= 8) {
    // The running value is 32 bits wide, so it mixes into the first four bytes only. Building the
    // words from single bytes makes the result independent of the machine's byte order.
    const uint32_t lo = c ^ (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
    const uint32_t hi = uint32_t{p[4]} | uint32_t{p[5]} << 8 | uint32_t{p[6]} << 16 | uint32_t{p[7]} << 24;
    // The first byte of the block has seven more after it and so uses t[7]; the last has none and
    // uses t[0].
    c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][hi & 0xFF] ^
        t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
  }
  for (; n > 0; ++p, --n) c = t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// The result is the header, one line per key in map order, and an end line with the key count and
// checksum. A map holding only a = 5 gives the lines busline-prefs 1, then "a" 5, then end 1 and
// eight hex digits.
std::string serialize_prefs(const PrefsMap& values) {
  std::string out;
  out.reserve(32 + values.size() * 24);
  out += header_line;
  out += '\n';
  for (const auto& [key, value] : values) {
    append_quoted(out, key);
    out += ' ';
    out += std::to_string(value);
    out += '\n';
  }
  // Taken before the end line is added, so it covers the header and all key lines with their
  // newlines, which is the range parse_prefs checks.
  const uint32_t crc = prefs_checksum(out);
  out += end_prefix;
  out += std::to_string(values.size());
  out += ' ';
  // Highest four bits first, which gives eight digits with leading zeros kept; the parser insists
  // on that width.
  for (int shift = 28; shift >= 0; shift -= 4) out += hex_digits[(crc >> shift) & 15];
  out += '\n';
  return out;
}

// Accepts the whole text or nothing: a single bad line returns nullopt, with the reason in error
// if the caller passed one. The checks run from the outside in, so a cut-off file is reported as
// truncated rather than as a checksum mismatch.
std::optional<PrefsMap> parse_prefs(std::string_view text, std::string* error) {
  auto fail = [error](std::string why) -> std::optional<PrefsMap> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (text.empty()) return fail("the file is empty");

  const std::size_t header_end = text.find('\n');
  const std::string_view header = text.substr(0, header_end);
  if (header != header_line) {
    // A text editor or a copy through another system turned every "\n" into "\r\n".
    if (header.size() == header_line.size() + 1 && header.starts_with(header_line) && header.back() == '\r')
      return fail("the lines end in CR LF instead of LF (the file was converted to DOS line ends)");
    if (header.starts_with(header_prefix) && header_end != std::string_view::npos)
      return fail("unsupported format version \"" + std::string(header.substr(header_prefix.size())) + "\"");
    if (header_end == std::string_view::npos && header_line.starts_with(header)) return fail("truncated in the header");
    return fail("bad header line");
  }
  // Also catches a header with no newline at all. Past this point header_end is a real position,
  // so header_end + 1 cannot wrap round.
  if (text.back() != '\n') return fail("truncated (the last line is incomplete)");

  // The end line is the last line; the checksum covers every byte before it.
  const std::size_t body_begin = header_end + 1;
  // The search starts before the final newline to find the one ending the previous line. With only
  // the 16-byte header line it starts at index 14 and finds nothing; npos + 1 is 0, which is below
  // body_begin and so reported as truncated.
  const std::size_t end_line_begin = text.rfind('\n', text.size() - 2) + 1;
  if (end_line_begin < body_begin) return fail("truncated (no end line)");
  const std::string_view end_line = text.substr(end_line_begin, text.size() - 1 - end_line_begin);
  if (!end_line.starts_with(end_prefix)) return fail("truncated (no end line)");
  const std::string_view end_fields = end_line.substr(end_prefix.size());
  const std::size_t space = end_fields.find(' ');
  std::size_t declared_count = 0;
  // The checksum must be exactly eight characters after a single space. For end 12 0123abcd the
  // fields are 11 long and the space is at 2: 2 + 1 + 8 = 11.
  if (space == std::string_view::npos || space + 1 + 8 != end_fields.size() ||
      parse_decimal(end_fields.substr(0, space), declared_count) != NumberStatus::ok)
    return fail("bad end line");
  uint32_t declared_crc = 0;
  for (char c : end_fields.substr(space + 1)) {
    const int v = hex_value(c);
    if (v < 0) return fail("bad end line");
    declared_crc = declared_crc * 16 + static_cast<uint32_t>(v);
  }
  const uint32_t actual_crc = prefs_checksum(text.substr(0, end_line_begin));
  if (actual_crc != declared_crc) return fail("checksum mismatch");

  PrefsMap values;
  std::string key;
  std::size_t line_number = 1;
  std::size_t pos = body_begin;
  // Points at the last key inside the map, so this relies on the map leaving its keys in place as
  // it grows.
  const std::string* previous = nullptr;
  while (pos < end_line_begin) {
    ++line_number;
    const std::size_t eol = text.find('\n', pos);
    const std::string_view line = text.substr(pos, eol - pos);
    pos = eol + 1;
    auto fail_here = [&](std::string_view why) {
      return fail("line " + std::to_string(line_number) + ": " + std::string(why));
    };
    const std::size_t quoted = parse_quoted(line, key);
    if (quoted == 0) return fail_here("bad key");
    if (quoted >= line.size() || line[quoted] != ' ') return fail_here("no value after the key");
    int32_t value = 0;
    switch (parse_decimal(line.substr(quoted + 1), value)) {
      case NumberStatus::ok: break;
      case NumberStatus::malformed: return fail_here("bad value");
      case NumberStatus::out_of_range: return fail_here("value outside 32 bits");
    }
    // Strictly rising keys rule out duplicates and make the end of the map the right insertion
    // hint. This order must stay the one in which the map iterates, or the writer's own files
    // would be refused.
    if (previous && key == *previous) return fail_here("duplicate key " + describe_key(key));
    if (previous && key < *previous) return fail_here("keys out of order");
    previous = &values.emplace_hint(values.end(), key, value)->first;
  }
  if (values.size() != declared_count)
    return fail("end line counts " + std::to_string(declared_count) + " keys, the file has " +
                std::to_string(values.size()));
  return values;
}

PrefsStore::PrefsStore(std::filesystem::path file, std::shared_ptr<FileOps> ops, StoreWords words)
    : file_(std::move(file)), ops_(ops ? std::move(ops) : real_file_ops()), words_(std::move(words)) {
  given_ = file_;
  file_ = resolve(file_);
  tmp_prefix_ = file_.string() + ".tmp.";
  backup_ = file_;
  backup_ += ".bak";
  damaged_ = file_;
  damaged_ += ".damaged";
  load();
}

void PrefsStore::load() {
  values_.clear();
  dirty_ = false;
  if (file_ != given_) {
    // A link whose target is not there: with its folder missing too it most likely points at a
    // drive that is not mounted, and a fresh save made there (folders and all) would hide the
    // real one once the drive is back. Nothing is written then.
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file_, ec))) {
      const std::filesystem::path folder = file_.parent_path();
      if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
        unreadable_why_ = "it is a symbolic link to " + file_.string() + ", whose folder " + folder.string() +
                          " does not exist (a drive that is not mounted?)";
      } else {
        log_warn(words_.name + " " + given_.string() + " is a symbolic link to " + file_.string() +
                 ", which does not exist yet; a new one is written there");
      }
    }
  }
  if (!unreadable_why_.empty()) {
    main_file_ = MainFile::unreadable;
    last_error_ = "cannot save " + words_.what + " to " + file_.string() + ": " + unreadable_why_;
    log_warn(words_.name + " " + given_.string() + ": " + unreadable_why_ + "; nothing is saved in this run");
    return;
  }
  ReadResult main = read_prefs_file(*ops_, file_);
  ReadResult backup;
  if (main.status != ReadStatus::ok) backup = read_prefs_file(*ops_, backup_);
  if (main.status == ReadStatus::unreadable || backup.status == ReadStatus::unreadable) {
    // Not damaged, only out of reach: it may hold the player's progress, so it stays exactly as
    // it is, and so does the other copy (a save would replace or remove them).
    const bool main_bad = main.status == ReadStatus::unreadable;
    const std::filesystem::path& which = main_bad ? file_ : backup_;
    unreadable_why_ = which.string() + " is there but " + (main_bad ? main.reason : backup.reason);
    std::string message = words_.name + " " + file_.string() + ": " + (main_bad ? "" : "the backup " + backup_.string() + ": ") +
                          (main_bad ? main.reason : backup.reason) +
                          "; it is not damaged, so it is left as it is and nothing is saved in this run";
    if (main.status == ReadStatus::ok) {
      values_ = std::move(main.values);
    } else if (backup.status == ReadStatus::ok) {
      values_ = std::move(backup.values);
      message += "; using the backup " + backup_.string();
    } else {
      message += "; " + words_.fresh;
    }
    main_file_ = MainFile::unreadable;
    last_error_ = "cannot save " + words_.what + " to " + file_.string() + ": " + unreadable_why_ +
                  "; make it readable (or move it away) and start again";
    log_warn(message);
    return;
  }
  if (main.status == ReadStatus::ok) {
    values_ = std::move(main.values);
    main_file_ = MainFile::good;
    return;
  }
  main_file_ = main.status == ReadStatus::absent ? MainFile::absent : MainFile::damaged;
  if (main.status == ReadStatus::absent && backup.status == ReadStatus::absent) return;  // fresh install

  std::string message = words_.name + " " + file_.string();
  message += main.status == ReadStatus::absent ? " is missing" : " is damaged (" + main.reason + ")";
  switch (backup.status) {
    case ReadStatus::ok:
      values_ = std::move(backup.values);
      message += "; using the backup " + backup_.string();
      break;
    case ReadStatus::absent: message += "; there is no backup, " + words_.fresh; break;
    case ReadStatus::damaged:
      message += "; the backup " + backup_.string() + " is damaged too (" + backup.reason + "), " + words_.fresh;
      break;
    case ReadStatus::unreadable: break;  // handled above
  }
  log_warn(message);
  // Pending, so the next flush writes a good file again (setting the damaged one aside).
  dirty_ = true;
}

void PrefsStore::reload() {
  group_.reset();
  if (main_file_ == MainFile::unreadable) main_file_ = MainFile::absent;  // looked at afresh
  unreadable_why_.clear();
  load();
}

// Staged values win over saved ones, so code inside a group sees its own writes. An unknown key
// reads as 0; has_key tells that apart from a stored 0.
int32_t PrefsStore::get_int(std::string_view key) const {
  if (group_) {
    if (const auto it = group_->find(key); it != group_->end()) return it->second;
  }
  const auto it = values_.find(key);
  return it == values_.end() ? 0 : it->second;
}

bool PrefsStore::has_key(std::string_view key) const {
  return values_.find(key) != values_.end() || (group_ && group_->find(key) != group_->end());
}

PrefsMap PrefsStore::values() const {
  PrefsMap all = values_;
  if (group_)
    for (const auto& [k, v] : *group_) all[k] = v;
  return all;
}

// Groups do not nest: a second call joins the open group and does not restart its frame count, and
// the first commit closes it for both callers.
void PrefsStore::begin_group() {
  if (group_) return;
  group_.emplace();
  group_frames_ = 0;
}

void PrefsStore::commit_group() {
  if (!group_) return;
  PrefsMap staged = std::move(*group_);
  // The group must be closed before the loop, because set_int would otherwise put the values back
  // into a group instead of values_.
  group_.reset();
  for (const auto& [key, value] : staged) set_int(key, value);
}

void PrefsStore::abandon_group() { group_.reset(); }

void PrefsStore::set_int(std::string_view key, int32_t value) {
  if (group_) {
    (*group_)[std::string(key)] = value;
    return;
  }
  const auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), value);
  } else if (it->second != value) {
    it->second = value;
  } else {
    // Writing the value already stored leaves dirty_ alone, so repeating it causes no disk write.
    return;
  }
  dirty_ = true;
}

void PrefsStore::end_of_frame(double real_seconds) {
  if (group_ && ++group_frames_ >= kMaxGroupFrames) {
    log_warn("saved progress: a group of writes was never completed; saving it as it is");
    commit_group();
  }
  if (lock_ && !lock_lost_ &&
      (!last_lock_check_ || real_seconds < *last_lock_check_ || real_seconds - *last_lock_check_ >= 1.0)) {
    // Also when nothing is pending: a deleted data folder is locked again before a second game
    // could start on it.
    last_lock_check_ = real_seconds;
    still_owner();
  }
  if (!dirty_) return;
  // A clock that went backwards (a new run's clock) counts as time passed.
  if (last_auto_flush_ && real_seconds >= *last_auto_flush_ && real_seconds - *last_auto_flush_ < 1.0) return;
  last_auto_flush_ = real_seconds;
  flush();
}

bool PrefsStore::fail_flush(const std::string& why) {
  ++failed_flushes_;
  last_error_ = "cannot save " + words_.what + " to " + file_.string() + ": " + why;
  if (why != last_logged_failure_) {
    log_warn(last_error_);
    last_logged_failure_ = why;
  }
  return false;
}

bool PrefsStore::still_owner() {
  if (!lock_ || lock_lost_) return !lock_lost_;
  switch (lock_->check()) {
    case PrefsLock::Check::kept: return true;
    case PrefsLock::Check::renewed: {
      // The folder (or its lock) was deleted: whatever went with it is written again.
      std::error_code ec;
      if (!std::filesystem::exists(file_, ec)) main_file_ = MainFile::absent;
      dirty_ = true;
      log_warn("the folder of the " + words_.name + " " + file_.parent_path().string() +
               " was deleted or replaced while the game ran; it is locked and saved again");
      return true;
    }
    case PrefsLock::Check::lost:
      lock_lost_ = true;
      log_warn(lock_->message() + "; this game saves no more");
      return false;
  }
  return true;
}

bool PrefsStore::fail_flush(const char* operation, int error) {
  ++failed_flushes_;
  last_error_ = "cannot save " + words_.what + " to " + file_.string() + ": " + operation + ": " + std::strerror(error);
  std::string kind = std::string(operation) + ":" + std::to_string(error);
  if (kind != last_logged_failure_) {
    log_warn(last_error_);
    last_logged_failure_ = std::move(kind);
  }
  return false;
}

bool PrefsStore::flush() {
  if (!dirty_) return true;
  if (main_file_ == MainFile::unreadable) return fail_flush(unreadable_why_ + ", so it is not written over");
  if (!still_owner()) return fail_flush(lock_->message());
  const std::string text = serialize_prefs(values_);
  std::filesystem::path dir = file_.parent_path();
  if (dir.empty()) dir = ".";

  // A new name each time, created exclusively: nothing planted at the name (a symbolic link to
  // some other file) is ever followed or truncated, and no other process shares the name.
  std::filesystem::path tmp;
  int fd = -1;
  bool made_directory = false;
  for (int attempt = 0; attempt < 16; ++attempt) {
    tmp = tmp_prefix_ + std::to_string(::getpid()) + "-" + std::to_string(temp_counter_++);
    fd = ops_->open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
    if (fd >= 0) break;
    if (errno == ENOENT && !made_directory) {
      made_directory = true;
      if (ops_->make_directories(dir) != 0) return fail_flush("create directory", errno);
      --attempt;
      continue;
    }
    if (errno != EEXIST) break;
  }
  if (fd < 0) return fail_flush("open", errno);

  // Until the rename the old file is untouched; a failure only drops the temp file.
  auto abandon = [&](const char* operation, int error) {
    if (fd >= 0) ops_->close(fd);
    ops_->unlink(tmp);
    return fail_flush(operation, error);
  };
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ops_->write(fd, text.data() + done, text.size() - done);
    if (n < 0) return abandon("write", errno);
    if (n == 0) return abandon("write", EIO);
    done += static_cast<std::size_t>(n);
  }
  if (ops_->fsync(fd) != 0) return abandon("fsync", errno);
  const int closed = ops_->close(fd);
  fd = -1;
  if (closed != 0) return abandon("close", errno);

  switch (main_file_) {
    case MainFile::good:
      // A second name for the current file; the rename below then leaves it as the last good copy.
      if (ops_->unlink(backup_) != 0 && errno != ENOENT) return abandon("remove old backup", errno);
      if (ops_->link(file_, backup_) != 0) {
        const int e = errno;
        if (e == EPERM || e == EXDEV || e == EOPNOTSUPP || e == EMLINK) {
          // No hard links here: move the file instead. Until the rename below the
          // file is missing, and a load in that moment takes the backup.
          if (ops_->rename(file_, backup_) != 0 && errno != ENOENT) return abandon("keep backup", errno);
        } else if (e != ENOENT) {
          return abandon("keep backup", e);
        }
      }
      break;
    case MainFile::damaged: {
      // Keeping a copy of the damaged file is a courtesy; saving the player's progress is not.
      // So a set-aside that cannot be done (say a directory sits at the name) is logged, and the
      // damaged file is then replaced below.
      int error = 0;
      const char* step = nullptr;
      if (ops_->unlink(damaged_) != 0 && errno != ENOENT) {
        error = errno;
        step = "remove the old damaged copy";
      } else if (ops_->rename(file_, damaged_) != 0) {
        if (errno != ENOENT) {
          error = errno;
          step = "set the damaged file aside";
        }
      } else {
        log_info("kept the damaged saved progress as " + damaged_.string());
      }
      if (step) {
        log_warn("cannot keep the damaged saved progress as " + damaged_.string() + " (" + step + ": " +
                 std::strerror(error) + "); it is replaced");
      }
      main_file_ = MainFile::absent;
      break;
    }
    case MainFile::absent: break;
    case MainFile::unreadable: break;  // refused before the temporary was written
  }
  if (ops_->rename(tmp, file_) != 0) return abandon("rename", errno);
  main_file_ = MainFile::good;

  // The rename is only durable once the directory is synced.
  const int dir_fd = ops_->open_directory(dir);
  if (dir_fd < 0) return fail_flush("open directory", errno);
  if (ops_->fsync(dir_fd) != 0) {
    const int e = errno;
    ops_->close(dir_fd);
    return fail_flush("fsync directory", e);
  }
  if (ops_->close(dir_fd) != 0) return fail_flush("close directory", errno);

  dirty_ = false;
  last_error_.clear();
  last_logged_failure_.clear();
  return true;
}

// The prefix has no process id in it, so leftovers of earlier runs match, but so does a temp file
// another process is writing. Call it only while no other process is saving here.
void PrefsStore::remove_stale_temp_files() {
  const std::filesystem::path dir = file_.parent_path().empty() ? std::filesystem::path(".") : file_.parent_path();
  const std::string prefix = std::filesystem::path(tmp_prefix_).filename().string();
  const std::string old_name = file_.filename().string() + ".tmp";  // the single name of older versions
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (name != old_name && !name.starts_with(prefix)) continue;
    std::error_code type_ec;
    // is_directory follows links, so the second test is needed to let a link to a directory be
    // removed; unlink takes away the link and not its target.
    if (entry.is_directory(type_ec) && !entry.is_symlink(type_ec)) continue;
    if (ops_->unlink(entry.path()) == 0) log_info("removed " + entry.path().string() + ", left by an unfinished save");
  }
}

// Takes the first absolute path among xdg, home and account_home; null, empty and relative ones
// are passed over. With no xdg and a home of /home/u the result is
// /home/u/.local/share/busline/prefs.txt.
std::optional<std::filesystem::path> PrefsStore::default_path_for(const char* xdg, const char* home,
                                                                  const char* account_home) {
  const std::filesystem::path tail = std::filesystem::path("busline") / "prefs.txt";
  // The XDG rules ignore a relative XDG_DATA_HOME; a relative home is no better (it would put
  // the save wherever the game happened to be started).
  if (xdg && xdg[0] == '/') return std::filesystem::path(xdg) / tail;
  for (const char* h : {home, account_home})
    if (h && h[0] == '/') return std::filesystem::path(h) / ".local" / "share" / tail;
  return std::nullopt;
}

std::optional<std::filesystem::path> PrefsStore::default_path() {
  const passwd* pw = getpwuid(getuid());
  return default_path_for(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), pw ? pw->pw_dir : nullptr);
}

// Follows up to 8 links. A link whose target does not exist yields the target's path, so a save
// creates the file there.
std::filesystem::path PrefsStore::resolve(const std::filesystem::path& file) {
  std::filesystem::path p = file;
  for (int depth = 0; depth < 8; ++depth) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(p, ec)) return p;
    const std::filesystem::path target = std::filesystem::read_symlink(p, ec);
    if (ec) return p;
    // A relative target counts from the link's own directory: /a/prefs.txt pointing to ../b/p
    // becomes /a/../b/p.
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  return p;  // a loop of links: reading it fails (ELOOP) and it counts as damaged
}

namespace {

int open_lock_folder(const std::filesystem::path& folder) {
  int fd;
  do {
    fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

/// The lock file, read-write (created when missing) or, when this account may not write it (a
/// file left by a run as another user), read-only: flock needs no write access. Never a link, and
/// only a regular file. -1 with `why` set when there is none to lock.
int open_lock_file(const std::filesystem::path& file, std::string& why) {
  constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  int fd;
  do {
    fd = ::open(file.c_str(), O_RDWR | O_CREAT | flags, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    do {
      fd = ::open(file.c_str(), O_RDONLY | flags);
    } while (fd < 0 && errno == EINTR);
  }
  if (fd < 0) {
    why = "the lock file " + file.string() + " cannot be opened: " + std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "the lock file " + file.string() + " is not a regular file";
    ::close(fd);
    return -1;
  }
  return fd;
}

/// 0 when taken, else the errno of flock.
int try_lock(int fd) {
  int r;
  do {
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  return r == 0 ? 0 : errno;
}

bool same_file(int fd, const std::filesystem::path& name) {
  struct stat held {}, now {};
  if (::fstat(fd, &held) != 0) return false;
  if (::lstat(name.c_str(), &now) != 0) return false;
  return held.st_dev == now.st_dev && held.st_ino == now.st_ino;
}

}  // namespace

PrefsLock::PrefsLock(const std::filesystem::path& prefs_file) {
  lock_file_ = prefs_file.string() + ".lock";
  folder_ = prefs_file.has_parent_path() ? prefs_file.parent_path() : std::filesystem::path(".");
  acquire();
}

void PrefsLock::release() {
  if (dir_fd_ >= 0) ::close(dir_fd_);
  if (file_fd_ >= 0) ::close(file_fd_);
  dir_fd_ = file_fd_ = -1;
}

void PrefsLock::acquire() {
  release();
  message_.clear();
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  std::string folder_why, file_why;
  bool held = false;
  dir_fd_ = open_lock_folder(folder_);
  const bool no_folder = dir_fd_ < 0 && (errno == ENOENT || errno == ENOTDIR);
  if (dir_fd_ < 0) {
    folder_why = "the folder " + folder_.string() + " cannot be opened: " + std::strerror(errno);
  } else if (const int e = try_lock(dir_fd_); e != 0) {
    held = e == EWOULDBLOCK;
    folder_why = "the folder " + folder_.string() + " cannot be locked: " + std::strerror(e);
    ::close(dir_fd_);
    dir_fd_ = -1;
  }
  file_fd_ = open_lock_file(lock_file_, file_why);
  if (file_fd_ >= 0) {
    if (const int e = try_lock(file_fd_); e != 0) {
      held = held || e == EWOULDBLOCK;
      file_why = "the lock file " + lock_file_.string() + " cannot be locked: " + std::strerror(e);
      ::close(file_fd_);
      file_fd_ = -1;
    }
  }
  if (held) {
    status_ = Status::held_elsewhere;
    long pid = 0;
    std::string text;
    if (read_regular_file(lock_file_, text, 32, true) == 0) pid = std::strtol(text.c_str(), nullptr, 10);
    message_ = "another busline" + (pid > 0 ? " (process " + std::to_string(pid) + ")" : std::string()) +
               " is using the saved progress in " + folder_.string();
    release();
    return;
  }
  if (dir_fd_ < 0 && file_fd_ < 0 && no_folder) {
    // Nothing there to share, nor to lose: the saves fail, and say so.
    status_ = Status::no_folder;
    message_ = folder_why;
    return;
  }
  if (dir_fd_ < 0 && file_fd_ < 0) {
    status_ = Status::unavailable;
    message_ = "the saved progress in " + folder_.string() + " cannot be locked for this game alone (" + folder_why +
               "; " + file_why + ")";
    return;
  }
  status_ = Status::owned;
  // The owner's process id, so a second instance can name it (only informative: the lock holds
  // without it, e.g. on a lock file this account may only read).
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (file_fd_ >= 0 && ::ftruncate(file_fd_, 0) == 0 && ::pwrite(file_fd_, pid.data(), pid.size(), 0) < 0) {
  }
}

PrefsLock::Check PrefsLock::check() {
  if (status_ != Status::owned) return Check::lost;
  const bool folder_kept = dir_fd_ < 0 || same_file(dir_fd_, folder_);
  const bool file_kept = file_fd_ < 0 || same_file(file_fd_, lock_file_);
  if (folder_kept && file_kept) return Check::kept;
  if (folder_kept && dir_fd_ >= 0) {
    // Only the lock file went: the folder's lock still keeps new versions out; a new lock file
    // keeps older versions out too. Taken beside, so the folder's lock is never let go.
    std::string why;
    const int fd = open_lock_file(lock_file_, why);
    if (fd < 0) return Check::kept;
    if (try_lock(fd) != 0) {
      ::close(fd);
      return Check::kept;
    }
    ::close(file_fd_);
    file_fd_ = fd;
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(file_fd_, 0) == 0 && ::pwrite(file_fd_, pid.data(), pid.size(), 0) < 0) {
    }
    return Check::kept;
  }
  // The folder itself was deleted or replaced: lock whatever is at its name now.
  acquire();
  return status_ == Status::owned ? Check::renewed : Check::lost;
}

PrefsLock::~PrefsLock() { release(); }

}  // namespace busline
