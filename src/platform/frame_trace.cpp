/*
 * Turns per-frame measurements into trace lines and writes them to a file. FrameTrace keeps the
 * previous frame's values and reports differences, so line() should run once per frame, after that
 * frame's notes. FrameTraceFile passes facts through it and remembers write failures until close()
 * reports them.
 */
#include "platform/frame_trace.h"

#include <cmath>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace busline {

void FrameTrace::add(std::string_view what) {
  if (!notes_.empty()) notes_ += "; ";
  notes_ += what;
}

void FrameTrace::note(std::string_view what) { add(what); }

std::string FrameTrace::line(const FrameFacts& f) {
  char head[96];
  std::snprintf(head, sizeof head, "%.4f %.3f %.3f %.2f ", f.end_s, f.wall_ms, f.cpu_ms, static_cast<double>(f.scale));
  std::string notes;
  // Swapping empties notes_, so each note appears on one line only.
  notes.swap(notes_);
  auto add_front = [&notes](const std::string& what) { notes = notes.empty() ? what : what + "; " + notes; };
  std::string seen;
  auto see = [&seen](const std::string& what) {
    if (!seen.empty()) seen += "; ";
    seen += what;
  };
  if (first_ || f.scene != scene_) see((first_ ? "start " : "scene ") + std::string(f.scene));
  if (!first_ && f.scale != scale_) {
    char s[48];
    std::snprintf(s, sizeof s, "scale %.2f>%.2f", static_cast<double>(scale_), static_cast<double>(f.scale));
    see(s);
  }
  // Not held back on the first frame: programs_ starts at 0, so the first line counts what was
  // built before it.
  if (f.programs_built > programs_) see("compiled " + std::to_string(f.programs_built - programs_));
  // The threshold is added to the old value because subtracting unsigned sizes would wrap when the
  // heap shrinks. The baseline moves every frame, so slow growth stays unreported.
  if (!first_ && f.heap_bytes > heap_ + kHeapNoteBytes)
    see("heap +" + std::to_string((f.heap_bytes - heap_) / 1024) + " KiB");
  if (!f.drawn) see("unchanged");
  if (!seen.empty()) add_front(seen);
  first_ = false;
  scene_ = f.scene;
  scale_ = f.scale;
  programs_ = f.programs_built;
  heap_ = f.heap_bytes;
  return head + (notes.empty() ? std::string("-") : notes);
}

FrameTraceFile::~FrameTraceFile() { close(); }

bool FrameTraceFile::open(const std::string& path) {
  close();
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) return false;
  failed_ = false;
  // Written as the frames go, a line at a time: buffered, so a frame costs no write of its own.
  std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
  failed_ = std::fprintf(file_, "%s\n", FrameTrace::header()) < 0;
  return !failed_;
}

void FrameTraceFile::write(const FrameFacts& f) {
  // Returns before line() runs, so without an open file pending notes and the remembered values
  // stay as they are.
  if (!file_) return;
  const std::string l = trace_.line(f);
  if (std::fprintf(file_, "%s\n", l.c_str()) < 0) failed_ = true;
}

bool FrameTraceFile::close() {
  if (!file_) return !failed_;
  // Buffered text may only reach the disk here, so a full disk can first show up as a failed
  // fclose.
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

size_t heap_bytes_in_use() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
  const struct mallinfo2 m = mallinfo2();
  // Adds blocks mapped directly from the system to those in use in the arenas; large allocations
  // would otherwise be missed.
  return m.uordblks + m.hblkhd;
#else
  return 0;
#endif
}

}  // namespace busline
