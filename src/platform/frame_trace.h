#pragma once
// The window's frame trace (`--frame-trace FILE`): one line per frame, for finding the frames a
// player feels. Each line holds the time the frame ended (s since the loop began), its wall-clock
// and main-thread CPU milliseconds, the scene's render scale, and what changed in it: a scene
// loaded, the scale switched, programs built, the heap grown, the picture left as it was, and
// anything the loop notes itself.
//
//   # t_s wall_ms cpu_ms scale changes
//   12.3457 16.210 14.802 1.00 -
//   12.3721 26.402 25.117 1.00 scene gameplay; compiled 3; heap +2048 KiB
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace busline {

/// What the loop saw of one frame.
struct FrameFacts {
  double end_s = 0;            ///< when the frame ended, s since the loop began
  double wall_ms = 0;          ///< its wall-clock length
  double cpu_ms = 0;           ///< the main thread's CPU time in it
  float scale = 1;             ///< the share of the window's size the scene was drawn at
  std::string_view scene;      ///< the scene shown
  bool drawn = true;           ///< false: the picture on screen was left as it was
  long long programs_built = 0;  ///< GL programs built since start, all told
  size_t heap_bytes = 0;       ///< heap in use after the frame (0: unknown)
};

class FrameTrace {
 public:
  /// Heap growth in one frame worth a note.
  static constexpr size_t kHeapNoteBytes = 256 * 1024;

  /// Something the loop itself saw change in this frame ("resized", "replay"); it goes with the
  /// next line.
  void note(std::string_view what);
  /// The frame's line, without its newline; remembers what it saw for the next one.
  std::string line(const FrameFacts& f);
  static const char* header() { return "# t_s wall_ms cpu_ms scale changes"; }

 private:
  void add(std::string_view what);
  bool first_ = true;
  std::string scene_;
  float scale_ = 1;
  long long programs_ = 0;
  size_t heap_ = 0;
  std::string notes_;
};

/// The frame trace written to a file as the frames go.
class FrameTraceFile {
 public:
  FrameTraceFile() = default;
  ~FrameTraceFile();
  FrameTraceFile(const FrameTraceFile&) = delete;
  FrameTraceFile& operator=(const FrameTraceFile&) = delete;
  /// Opens (truncates) `path` and writes the header; false if it cannot be written.
  bool open(const std::string& path);
  bool is_open() const { return file_ != nullptr; }
  FrameTrace& trace() { return trace_; }
  void write(const FrameFacts& f);
  /// Writes what is buffered; false if the file could not take it all.
  bool close();

 private:
  std::FILE* file_ = nullptr;
  FrameTrace trace_;
  bool failed_ = false;
};

/// Bytes the heap has in use now (glibc's own count; 0 where it has none).
size_t heap_bytes_in_use();

}  // namespace busline
