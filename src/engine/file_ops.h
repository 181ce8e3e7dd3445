#pragma once
// The file-system calls the prefs store makes, behind one virtual seam so tests
// can fail any single call with a chosen errno. Every call follows the POSIX
// convention: -1 (or false) with errno set on failure.
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace busline {

class FileOps {
 public:
  virtual ~FileOps() = default;

  /// open(2); returns a descriptor, or -1 with errno set.
  virtual int open(const std::filesystem::path& file, int flags, mode_t mode);
  /// Opens a directory read-only so it can be synced; -1 with errno on failure.
  virtual int open_directory(const std::filesystem::path& dir);
  /// write(2); may write less than asked, like the real call.
  virtual ssize_t write(int fd, const void* data, std::size_t size);
  virtual int fsync(int fd);
  virtual int close(int fd);
  virtual int rename(const std::filesystem::path& from, const std::filesystem::path& to);
  /// Hard link: `to` becomes a second name of `from`.
  virtual int link(const std::filesystem::path& from, const std::filesystem::path& to);
  virtual int unlink(const std::filesystem::path& file);
  /// mkdir -p; succeeds when the directory already exists.
  virtual int make_directories(const std::filesystem::path& dir);
  /// Reads a whole regular file of at most `max_bytes` into `out`, never following a symbolic
  /// link at `file` itself. Fails with EISDIR for a directory, ELOOP for a symbolic link, EINVAL
  /// for anything else that is not a regular file (a FIFO, a device) and EFBIG when it is larger.
  virtual int read_file(const std::filesystem::path& file, std::string& out, std::size_t max_bytes);
};

/// Opens and reads a regular file (symbolic links followed unless `no_follow`) of at most
/// `max_bytes` bytes. A FIFO or device is refused before anything blocks on it. -1 with errno set
/// (EISDIR, ELOOP, EINVAL for not a regular file, EFBIG for too large) on failure.
int read_regular_file(const std::filesystem::path& file, std::string& out, std::size_t max_bytes, bool no_follow);
/// A one-line reason for a failed read_regular_file, e.g. "it is not a regular file".
/// `links_followed`: the read followed symbolic links, so ELOOP means a loop of links (or too
/// many in a row) rather than a link at the name itself.
std::string describe_read_error(int error, std::size_t max_bytes, bool links_followed = false);

/// The process-wide real implementation.
std::shared_ptr<FileOps> real_file_ops();

}  // namespace busline
