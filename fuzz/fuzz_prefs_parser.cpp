// Saved-progress files from any bytes. The parser accepts exactly what the writer
// produces, so whatever it accepts must be written back byte for byte, and whatever
// the writer produces must read back as the same values. The store itself, on an
// in-memory disk holding any file and backup, loads what it should and a flush
// with any one failing call still leaves the old or the new values.
#include <fcntl.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/file_ops.h"
#include "engine/log.h"
#include "engine/prefs_store.h"

namespace {

using busline::PrefsMap;

// A damaged file is logged; a fuzz run would drown in it.
const bool quiet = [] {
  busline::set_log_sink([](busline::LogLevel, std::string_view) {});
  return true;
}();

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
std::optional<std::string> with_fixed_end(std::string_view text) {
  const std::size_t last = text.size() >= 2 ? text.rfind('\n', text.size() - 2) : std::string_view::npos;
  std::string_view body = last == std::string_view::npos ? text : text.substr(0, last + 1);
  if (body.empty() || body.back() != '\n') return std::nullopt;
  std::size_t lines = 0;
  for (char c : body) lines += c == '\n';
  std::string fixed(body);
  fixed += "end " + std::to_string(lines - 1) + " ";
  const uint32_t crc = busline::prefs_checksum(body);
  static const char hex[] = "0123456789abcdef";
  for (int shift = 28; shift >= 0; shift -= 4) fixed += hex[(crc >> shift) & 15];
  fixed += '\n';
  return fixed;
}

void check_with_fixed_end(std::string_view text) {
  if (auto fixed = with_fixed_end(text)) check_accepted(*fixed);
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

// A disk in memory. Call number `fail_at` (counting from 1) fails with `fail_errno`.
class MemoryDisk : public busline::FileOps {
 public:
  std::map<std::string, std::string> files;
  int fail_at = 0;
  int fail_errno = EIO;

  int open(const std::filesystem::path& file, int flags, mode_t) override {
    if (fails()) return -1;
    auto it = files.find(file.string());
    if (it == files.end()) {
      if (!(flags & O_CREAT)) return errno = ENOENT, -1;
      it = files.emplace(file.string(), std::string()).first;
    } else if ((flags & O_CREAT) && (flags & O_EXCL)) {
      return errno = EEXIST, -1;
    } else if (flags & O_TRUNC) {
      it->second.clear();
    }
    fds_[next_fd_] = file.string();
    return next_fd_++;
  }
  int open_directory(const std::filesystem::path&) override {
    if (fails()) return -1;
    fds_[next_fd_] = std::string();
    return next_fd_++;
  }
  ssize_t write(int fd, const void* data, std::size_t size) override {
    if (fails()) return -1;
    const auto it = fds_.find(fd);
    if (it == fds_.end() || it->second.empty()) return errno = EBADF, -1;
    // Short writes, as a real disk may do them.
    const std::size_t n = size > 7 ? size / 2 : size;
    files[it->second].append(static_cast<const char*>(data), n);
    return static_cast<ssize_t>(n);
  }
  int fsync(int fd) override { return fails() ? -1 : fds_.count(fd) ? 0 : (errno = EBADF, -1); }
  int close(int fd) override {
    if (!fds_.erase(fd)) return errno = EBADF, -1;
    return fails() ? -1 : 0;  // the descriptor is gone even when close fails
  }
  int rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (fails()) return -1;
    auto it = files.find(from.string());
    if (it == files.end()) return errno = ENOENT, -1;
    std::string bytes = std::move(it->second);
    files.erase(it);
    files[to.string()] = std::move(bytes);
    return 0;
  }
  int link(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (fails()) return -1;
    auto it = files.find(from.string());
    if (it == files.end()) return errno = ENOENT, -1;
    if (files.count(to.string())) return errno = EEXIST, -1;
    files[to.string()] = it->second;
    return 0;
  }
  int unlink(const std::filesystem::path& file) override {
    if (fails()) return -1;
    return files.erase(file.string()) ? 0 : (errno = ENOENT, -1);
  }
  int make_directories(const std::filesystem::path&) override { return fails() ? -1 : 0; }
  int read_file(const std::filesystem::path& file, std::string& out, std::size_t max_bytes) override {
    if (fails()) return -1;
    auto it = files.find(file.string());
    if (it == files.end()) return errno = ENOENT, -1;
    if (it->second.size() > max_bytes) return errno = EFBIG, -1;
    out = it->second;
    return 0;
  }

 private:
  bool fails() {
    if (++calls_ != fail_at) return false;
    errno = fail_errno;
    return true;
  }
  std::map<int, std::string> fds_;
  int next_fd_ = 3;
  int calls_ = 0;
};

std::optional<PrefsMap> parsed(const std::map<std::string, std::string>& files, const std::string& name) {
  const auto it = files.find(name);
  if (it == files.end()) return std::nullopt;
  return busline::parse_prefs(it->second, nullptr);
}

// The store holds exactly `expected` as far as the keys of `probe` tell.
bool holds(const busline::PrefsStore& store, const PrefsMap& expected, const PrefsMap& probe) {
  for (const auto& [key, value] : probe) {
    const auto it = expected.find(key);
    if (store.has_key(key) != (it != expected.end())) return false;
    if (it != expected.end() && store.get_int(key) != it->second) return false;
  }
  for (const auto& [key, value] : expected)
    if (!store.has_key(key) || store.get_int(key) != value) return false;
  return true;
}

// Bytes: [present flags] [failing call] [errno] [split] then the file and backup texts.
void check_store(const uint8_t* data, size_t size) {
  if (size < 4) return;
  const uint8_t flags = data[0];
  static const int errnos[] = {EIO, ENOSPC, EACCES, EPERM, EXDEV, ENOENT, EROFS, EISDIR};
  const std::string_view rest(reinterpret_cast<const char*>(data + 4), size - 4);
  const std::size_t split = rest.size() * data[3] / 255;
  auto file_text = [&](std::string_view raw, bool fix) {
    std::optional<std::string> fixed = fix ? with_fixed_end(raw) : std::nullopt;
    return fixed ? *fixed : std::string(raw);
  };
  const std::string main_name = "/save/prefs.txt", backup_name = "/save/prefs.txt.bak";

  auto disk = std::make_shared<MemoryDisk>();
  if (flags & 1) disk->files[main_name] = file_text(rest.substr(0, split), flags & 4);
  if (flags & 2) disk->files[backup_name] = file_text(rest.substr(split), flags & 8);
  const std::optional<PrefsMap> main = parsed(disk->files, main_name);
  const std::optional<PrefsMap> backup = parsed(disk->files, backup_name);
  const PrefsMap old_values = main ? *main : backup ? *backup : PrefsMap{};
  PrefsMap probe = old_values;
  if (backup) probe.insert(backup->begin(), backup->end());

  busline::PrefsStore store(main_name, disk);
  if (!holds(store, old_values, probe)) __builtin_trap();
  // A missing or damaged file is written again at the next flush; a good one is not.
  if (store.dirty() != (!main && (disk->files.count(main_name) || disk->files.count(backup_name)))) __builtin_trap();

  PrefsMap new_values = old_values;
  const std::string key = "fuzz";
  new_values[key] = store.get_int(key) ^ 1;
  probe[key] = 0;
  store.set_int(key, new_values[key]);

  // One call of the flush fails: the disk must still give one complete set.
  disk->fail_at = data[1] % 24;
  disk->fail_errno = errnos[data[2] % std::size(errnos)];
  const bool flushed = store.flush();
  disk->fail_at = 0;
  {
    busline::PrefsStore fresh(main_name, disk);
    if (!holds(fresh, new_values, probe) && (flushed || !holds(fresh, old_values, probe))) __builtin_trap();
  }
  // Without faults the next flush goes through and leaves the new values.
  if (!store.flush() || store.dirty()) __builtin_trap();
  busline::PrefsStore fresh(main_name, disk);
  if (!holds(fresh, new_values, probe)) __builtin_trap();
  if (parsed(disk->files, main_name) != new_values) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)quiet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_accepted(text);
  check_with_fixed_end(text);
  check_written_reads_back(data, size);
  check_store(data, size);
  return 0;
}
