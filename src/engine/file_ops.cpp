/*
 * Wraps the POSIX file calls so that a failure comes back as -1 with errno set, and retries the
 * open, read, write and sync calls that a signal interrupted. Reading a whole file goes through
 * read_regular_file, which checks the opened descriptor before it reads, and describe_read_error
 * turns the errno it leaves into a sentence. Since errno carries the reason, cleanup on a failure
 * path must not overwrite it.
 */
#include "engine/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace busline {

// O_CLOEXEC is added to the caller's flags so a program started by exec does not inherit the
// descriptor.
int FileOps::open(const std::filesystem::path& file, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(file.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int FileOps::open_directory(const std::filesystem::path& dir) {
  int fd;
  do {
    fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Retries only when the call failed with nothing written. A short count is handed back as it is:
// if 40 of 100 bytes went out, the caller gets 40 and must write the rest.
ssize_t FileOps::write(int fd, const void* data, std::size_t size) {
  ssize_t n;
  do {
    n = ::write(fd, data, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

// Errors other than EINTR are returned at once, since a second fsync can succeed although the data
// of the first was lost.
int FileOps::fsync(int fd) {
  int r;
  do {
    r = ::fsync(fd);
  } while (r < 0 && errno == EINTR);
  return r;
}

// No retry on EINTR: on Linux the descriptor is gone either way.
int FileOps::close(int fd) { return ::close(fd); }

int FileOps::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::rename(from.c_str(), to.c_str());
}

// Unlike rename, which replaces an existing target, link fails with EEXIST when the new name is
// taken.
int FileOps::link(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::link(from.c_str(), to.c_str());
}

int FileOps::unlink(const std::filesystem::path& file) { return ::unlink(file.c_str()); }

int FileOps::make_directories(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    // The error_code overload does not report through errno, so its value is copied there to keep
    // the convention.
    errno = ec.value();
    return -1;
  }
  return 0;
}

int FileOps::read_file(const std::filesystem::path& file, std::string& out, std::size_t max_bytes) {
  return read_regular_file(file, out, max_bytes, true);
}

// The type and size checks use the open descriptor, not the name, so the file checked is the file
// read even if the name is replaced meanwhile. On every -1 return `out` is empty.
int read_regular_file(const std::filesystem::path& file, std::string& out, std::size_t max_bytes, bool no_follow) {
  out.clear();
  // O_NONBLOCK: opening a FIFO must not wait for a writer; the fstat below refuses it anyway.
  int fd;
  do {
    fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (no_follow ? O_NOFOLLOW : 0));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  // Takes the error by value because close may change errno before it is restored.
  auto fail = [fd](int e) {
    ::close(fd);
    errno = e;
    return -1;
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(errno);
  if (S_ISDIR(st.st_mode)) return fail(EISDIR);
  if (!S_ISREG(st.st_mode)) return fail(EINVAL);
  // The size is only a hint (the file may grow while read), so the loop enforces the cap too;
  // nothing is reserved beyond it.
  if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > max_bytes) return fail(EFBIG);
  out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      out.clear();
      return fail(e);
    }
    if (n == 0) break;
    // Tested before appending: with a cap of 100 and 90 bytes held, a read of 11 is refused and a
    // read of 10 fits.
    if (out.size() + static_cast<std::size_t>(n) > max_bytes) {
      out.clear();
      out.shrink_to_fit();
      return fail(EFBIG);
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return 0;
}

std::string describe_read_error(int error, std::size_t max_bytes, bool links_followed) {
  switch (error) {
    case EISDIR: return "it is a directory";
    case ELOOP:
      return links_followed ? "its symbolic links loop (or nest too deeply) and lead to no file" : "it is a symbolic link";
    case EINVAL: return "it is not a regular file";
    case EFBIG: {
      // Whole mebibytes are shortened: 2097152 gives "2 MiB", 1500 gives "1500 bytes".
      std::string limit = max_bytes % (1024 * 1024) == 0 ? std::to_string(max_bytes / (1024 * 1024)) + " MiB"
                                                         : std::to_string(max_bytes) + " bytes";
      return "it is larger than " + limit;
    }
    default: return std::string("cannot read it: ") + std::strerror(error);
  }
}

// FileOps holds no data, so one shared instance serves all callers. The static is built on the
// first call.
std::shared_ptr<FileOps> real_file_ops() {
  static const std::shared_ptr<FileOps> ops = std::make_shared<FileOps>();
  return ops;
}

}  // namespace busline
