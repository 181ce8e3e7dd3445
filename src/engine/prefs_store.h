#pragma once
// Saved progress: named 32-bit integers kept in memory and written to one file
// on flush. A flush replaces the file atomically (temp file, fsync, rename,
// directory fsync) and keeps the previous good file as "<file>.bak", so an
// unclean end leaves the old or the new values, never a mix. A damaged file is
// reported once and the backup (or an empty store) is used instead.
//
// File format, version 1 (every line ends in '\n'):
//   busline-prefs 1
//   "<key>" <value>            one line per key, keys in ascending byte order
//   end <count> <crc32>        count of key lines, CRC-32 of all bytes above as 8 hex digits
// Keys are quoted with \\ \" \n \r \t and \xHH (other control bytes) escapes;
// bytes from 0x80 up are written as they are. Values are canonical decimals.
// The parser accepts exactly what the writer produces, nothing else.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/file_ops.h"

namespace busline {

using PrefsMap = std::map<std::string, int32_t, std::less<>>;

/// CRC-32 (IEEE, as zlib) of `bytes`: the checksum on a prefs file's end line.
uint32_t prefs_checksum(std::string_view bytes);
/// The file text for `values`.
std::string serialize_prefs(const PrefsMap& values);
/// The values of a file text, or nullopt with a one-line reason in `*error` (when given).
std::optional<PrefsMap> parse_prefs(std::string_view text, std::string* error);

/// A save file is a few hundred bytes; anything above this is treated as damaged, unread.
constexpr std::size_t kMaxPrefsFileBytes = 1024 * 1024;

/// One owner per data folder: advisory locks (flock), held for the life of this object (the
/// process), on the folder's own descriptor and on "<prefs file>.lock". The folder's descriptor
/// cannot be sidestepped by what sits at the lock file's name (a directory, a FIFO, a link, a
/// file this account may only read: that one is locked read-only); the lock file also keeps out
/// older versions, which lock only it, and names the owner's process. The descriptors are
/// close-on-exec, so a browser started from the menus does not inherit them.
class PrefsLock {
 public:
  enum class Status {
    owned,           ///< this process owns the folder
    held_elsewhere,  ///< another running process owns it
    unavailable,     ///< no lock could be taken at all (message() says why): the game does not start
    no_folder,       ///< the folder is not there and cannot be made: nothing to share, saving fails
  };
  /// Creates the folder when missing and tries to take the lock; never waits.
  explicit PrefsLock(const std::filesystem::path& prefs_file);
  ~PrefsLock();
  PrefsLock(const PrefsLock&) = delete;
  PrefsLock& operator=(const PrefsLock&) = delete;

  Status status() const { return status_; }
  /// What went wrong, for the player (empty when owned).
  const std::string& message() const { return message_; }

  /// Whether this process still owns the folder, for a run that may be long.
  enum class Check {
    kept,     ///< nothing changed
    renewed,  ///< the folder or its lock file was deleted (or replaced); this process locked the new one
    lost,     ///< another process owns the folder now (message() says which)
  };
  /// Compares the locked folder and lock file with what is at their names now; takes the lock
  /// again where they were replaced. Never waits.
  Check check();

 private:
  /// Takes both locks at the names; sets status_ and message_.
  void acquire();
  void release();

  std::filesystem::path folder_;
  std::filesystem::path lock_file_;
  int dir_fd_ = -1;   ///< the folder's own descriptor, locked
  int file_fd_ = -1;  ///< the lock file, locked (read-write when it could be opened so)
  Status status_ = Status::unavailable;
  std::string message_;
};

/// The words a store uses about its file in messages, so the settings speak of settings.
struct StoreWords {
  std::string name = "saved progress";                     ///< "saved progress /x/prefs.txt is damaged"
  std::string fresh = "starting with no saved progress";   ///< what happens when nothing can be read
  std::string what = "progress";                           ///< "cannot save progress to ..."
};

class PrefsStore {
 public:
  /// Loads `file` at once; a missing file is an empty store. Never throws for a bad file.
  explicit PrefsStore(std::filesystem::path file, std::shared_ptr<FileOps> ops = nullptr, StoreWords words = {});

  /// The value of `key`, 0 when the key was never written.
  int32_t get_int(std::string_view key) const;
  /// Writes in memory only; the file changes on the next flush.
  void set_int(std::string_view key, int32_t value);
  bool has_key(std::string_view key) const;
  /// Every key with the value get_int() reads (an open group's writes included).
  PrefsMap values() const;

  /// Writes that belong together (a level's unlock, its reward and the next level) reach the
  /// file in one flush. From begin_group() on, writes are read back at once but no flush, the
  /// automatic one included, writes them until commit_group() adds them to the saved values.
  /// A group may span frames and scenes. begin_group() on an open group keeps it open. A group
  /// left open for kMaxGroupFrames frames (its closing writer never came) is committed as it is,
  /// so what it holds is not held back for ever.
  void begin_group();
  static constexpr int kMaxGroupFrames = 30;
  /// Makes the group's writes pending like any other write; nothing when no group is open.
  void commit_group();
  /// Drops the open group's writes: what they belong to can no longer be completed (the result
  /// screen that pays a win was refused), and half of it must not be saved.
  void abandon_group();
  bool group_open() const { return group_.has_value(); }

  /// Writes pending values to the file. No I/O when nothing is pending. On failure
  /// the in-memory values stay and stay pending; returns false.
  bool flush();
  /// Call once per frame with the real clock: flushes pending values at most once a second.
  void end_of_frame(double real_seconds);

  /// A value changed since the last successful flush (or load).
  bool dirty() const { return dirty_; }
  /// Drops in-memory values and reads the file again.
  void reload();
  /// The file (or its backup) exists but cannot be read (permission denied, an I/O error, a link
  /// to a folder that is not there): it is left as it is and this store never writes.
  bool read_only() const { return main_file_ == MainFile::unreadable; }
  /// With a lock: a flush first checks that this process still owns the folder (and once a
  /// second end_of_frame does, so a deleted folder is locked again at once); a folder now owned
  /// by another process is never written. The lock must outlive the store.
  void guard_with(PrefsLock* lock) { lock_ = lock; }

  const std::filesystem::path& path() const { return file_; }
  /// The message of the last failed flush; empty after a successful one.
  const std::string& last_error() const { return last_error_; }
  /// Flushes that failed since construction.
  int failed_flushes() const { return failed_flushes_; }

  /// Removes temporary files that killed processes left beside the file. Only the owner of the
  /// folder's lock may call it: another process's flush could be writing one.
  void remove_stale_temp_files();

  /// $XDG_DATA_HOME/busline/prefs.txt, else $HOME/.local/share/busline/prefs.txt (HOME from the
  /// environment, else the account's home directory); nullopt when none of them is an absolute path.
  static std::optional<std::filesystem::path> default_path();
  /// The same from given values (null = unset), for tests.
  static std::optional<std::filesystem::path> default_path_for(const char* xdg_data_home, const char* home,
                                                               const char* account_home);
  /// Where the progress really lives: a symbolic link at `file` is followed (a few levels) so
  /// that a flush replaces the link's target atomically and the link keeps pointing at it.
  static std::filesystem::path resolve(const std::filesystem::path& file);

 private:
  /// What the file at `file_` is, as far as this store knows; decides what a flush keeps.
  enum class MainFile { absent, good, damaged, unreadable };

  void load();
  bool fail_flush(const char* operation, int error);
  bool fail_flush(const std::string& why);
  /// Asks the lock, if any; false when the folder is someone else's now.
  bool still_owner();

  std::filesystem::path given_;     ///< the name the store was given (a link, perhaps)
  std::filesystem::path file_;      ///< the saved-progress file
  std::string tmp_prefix_;          ///< "<file>.tmp.": a flush writes "<prefix><pid>-<n>", then renames it over file_
  std::filesystem::path backup_;    ///< "<file>.bak", the previous good file
  std::filesystem::path damaged_;   ///< "<file>.damaged", a damaged file set aside on flush
  std::shared_ptr<FileOps> ops_;
  PrefsMap values_;
  /// Writes of the open group, not yet part of values_; none when no group is open.
  std::optional<PrefsMap> group_;
  int group_frames_ = 0;       ///< ends of frame seen while the group was open
  unsigned temp_counter_ = 0;  ///< makes each temporary file name of this process new
  MainFile main_file_ = MainFile::absent;
  bool dirty_ = false;
  /// Real time of the last automatic flush attempt, in seconds; none yet at first.
  std::optional<double> last_auto_flush_;
  std::string last_error_;
  StoreWords words_;
  std::string unreadable_why_;   ///< why the store does not write, when read_only()
  PrefsLock* lock_ = nullptr;
  bool lock_lost_ = false;
  std::optional<double> last_lock_check_;
  /// operation and errno of the failure last logged; empty once a flush succeeds.
  std::string last_logged_failure_;
  int failed_flushes_ = 0;
};

}  // namespace busline
