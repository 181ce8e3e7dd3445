/*
 * Turns a recorded run into compact bytes and back, and writes or reads it as one file. Each frame
 * is stored as its difference from the frame before, with repeats folded into runs, so encoder and
 * decoder have to keep the same idea of the last frame. Saving goes from the header fields through
 * the encoder to a checksum over everything, then to a temporary file that is renamed into place.
 * Loading checks size, magic, format, checksum and game version in that order before it trusts a
 * field, then rebuilds the frames and their presses. Failures come back as a one-line reason
 * instead of an exception.
 */
#include "engine/replay.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/file_ops.h"
#include "engine/prefs_store.h"

namespace busline {

namespace {

constexpr std::string_view kMagic = "BUSLINE REPLAY\n";
constexpr std::size_t kMaxText = 256;     ///< longest key, flag, scene or version name
constexpr std::size_t kMaxEntries = 4096;  ///< most keys or flags a replay lists
// Bounds the frame count before the decoder reserves room for it. File size alone would not do,
// since one run byte stands for up to 128 frames.
constexpr uint32_t kMaxFrames = 10'000'000;

// A frame byte with the top bit set is a run of 1..128 frames like the one before. Otherwise its
// low two bits say how the frame's length changed (the window's lengths wander by a unit or so)
// and the next bits what else follows.
constexpr uint8_t kRunBit = 0x80;
// The explicit mark is both low bits together, so the field has to be compared as a whole under
// kDtMask; testing kDtUp alone would also match an explicit length.
constexpr uint8_t kDtMask = 0x03, kDtUp = 0x01, kDtDown = 0x02, kDtExplicit = 0x03;
constexpr uint8_t kDriveChanged = 0x04, kKeysChanged = 0x08, kPresses = 0x10;
// Bits 0x20 and 0x40 belong to no flag, so the decoder refuses a frame byte that sets them.
constexpr uint8_t kFrameFlags = kDtMask | kDriveChanged | kKeysChanged | kPresses;
// What changed in the pedals and wheel.
constexpr uint8_t kDrivingToggled = 0x01, kThrottle = 0x02, kBrake = 0x04, kSteer = 0x08, kHandbrakeToggled = 0x10;
constexpr uint8_t kDriveFlags = kDrivingToggled | kThrottle | kBrake | kSteer | kHandbrakeToggled;
// Unlike the driving and handbrake bits, which toggle, these hold the full key state, so a change
// of one key rewrites all three.
constexpr uint8_t kFocusLost = 0x01, kKeyView = 0x02, kKeyHorn = 0x04;

// Seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC
// 0x02.
void put_varint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>(static_cast<uint8_t>(v) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

// Folds the sign into the lowest bit so that small changes either way stay short as varints: 0,
// -1, 1, -2, 2 become 0, 1, 2, 3, 4.
uint64_t zigzag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
int64_t unzigzag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

template <class T>
void put_le(std::string& out, T v) {
  // Shifting the value out byte by byte gives the same file whatever the machine's own byte order.
  for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xff));
}

void put_text(std::string& out, std::string_view s) {
  put_varint(out, s.size());
  out.append(s);
}

uint8_t key_bits(const ReplayFrame& f) {
  return static_cast<uint8_t>((f.focus_lost ? kFocusLost : 0) | (f.key_view ? kKeyView : 0) | (f.key_horn ? kKeyHorn : 0));
}

// Has to compare the same five fields that add() turns into pedal marks; a field missing here
// could change without ending a run.
bool same_drive(const ReplayFrame& a, const ReplayFrame& b) {
  return a.driving == b.driving && a.throttle == b.throttle && a.brake == b.brake && a.steer == b.steer &&
         a.handbrake == b.handbrake;
}

/// Reads the bytes in order; the first thing that does not fit stops it and says why.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  size_t left() const { return bytes_.size() - at_; }
  size_t at() const { return at_; }
  // Keeps the first reason: later reads fail because of it and would only hide the cause.
  void fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
  }
  // Past the end it returns 0 and sets the error, so callers may read on and ask ok() once, before
  // they use the values.
  uint8_t byte() {
    if (at_ >= bytes_.size()) {
      fail("it ends early");
      return 0;
    }
    return static_cast<uint8_t>(bytes_[at_++]);
  }
  uint64_t varint() {
    uint64_t v = 0;
    // Ten groups of seven bits are enough for 64 bits; a continuation bit on the tenth byte is an
    // error.
    for (int shift = 0; shift < 64; shift += 7) {
      const uint8_t b = byte();
      if (!ok()) return 0;
      v |= static_cast<uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) {
        // One form per number: no padding bytes.
        if (b == 0 && shift > 0) fail("a number is written in a long form");
        return v;
      }
    }
    fail("a number is too long");
    return 0;
  }
  template <class T>
  T le() {
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<uint64_t>(byte()) << (8 * i);
    return static_cast<T>(v);
  }
  double f64() { return bits_as<double>(le<uint64_t>()); }
  float f32() { return bits_as<float>(le<uint32_t>()); }
  std::string text() {
    const uint64_t n = varint();
    if (!ok()) return {};
    // Both limits are checked before the copy, so a damaged length can neither ask for a huge
    // string nor run past the bytes.
    if (n > kMaxText || n > left()) {
      fail("a name is too long");
      return {};
    }
    std::string s(bytes_.substr(at_, n));
    at_ += n;
    return s;
  }
  std::string_view take(size_t n) {
    if (n > left()) {
      fail("it ends early");
      return {};
    }
    std::string_view s = bytes_.substr(at_, n);
    at_ += n;
    return s;
  }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
  std::string error_;
};

void put_keys(std::string& out, const std::vector<std::pair<std::string, int32_t>>& keys) {
  put_varint(out, keys.size());
  for (const auto& [k, v] : keys) {
    put_text(out, k);
    put_varint(out, zigzag(v));
  }
}

std::vector<std::pair<std::string, int32_t>> read_keys(Reader& r) {
  std::vector<std::pair<std::string, int32_t>> keys;
  const uint64_t n = r.varint();
  if (n > kMaxEntries) r.fail("it lists too many saved keys");
  // The loop also ends on the first error, including the one for too many entries just above, so a
  // bad count adds no keys from that point.
  for (uint64_t i = 0; i < n && r.ok(); ++i) {
    std::string k = r.text();
    const int64_t v = unzigzag(r.varint());
    if (v < INT32_MIN || v > INT32_MAX) r.fail("a saved value is out of range");
    keys.emplace_back(std::move(k), static_cast<int32_t>(v));
  }
  return keys;
}

}  // namespace

// Rounds a frame's length to whole units and carries the remainder over, so the sum follows real
// time. Frames of 2.4 units each come out as 2, 3, 2, 3, 2: 12 units for five frames, with nothing
// left over.
uint32_t FrameUnits::units(double seconds) {
  const double want = std::max(0.0, seconds + carry_);
  const double n = std::min(std::floor(want / kReplayTimeUnit + 0.5), 65535.0);
  // The clamp matters when the 65535 cap cut a very long frame: at most one unit of the excess is
  // carried, so the following frames are not stretched to make up for it.
  carry_ = std::clamp(want - n * kReplayTimeUnit, -kReplayTimeUnit, kReplayTimeUnit);
  return static_cast<uint32_t>(n);
}

// Puts throttle, brake and steer on the grid of 1/kDriveInputSteps that a recorded frame counts
// in; the other inputs pass unchanged. The lower limit is 0 for the pedals and -1 for the wheel,
// so -0.2 becomes 0 on the throttle but stays a left-of-centre value on steer.
DriveInput drive_input_quantized(const DriveInput& input) {
  auto q = [](float v, float low) {
    // Tested before the clamp, which would let a NaN through and turn an infinity into full
    // deflection.
    if (!std::isfinite(v)) return 0.0f;
    v = std::clamp(v, low, 1.0f);
    return std::nearbyint(v * kDriveInputSteps) / kDriveInputSteps;
  };
  DriveInput out = input;
  out.throttle = q(input.throttle, 0);
  out.brake = q(input.brake, 0);
  out.steer = q(input.steer, -1);
  return out;
}

void ReplayEncoder::clear() { *this = ReplayEncoder(); }

// Writes the counted repeats in pieces of at most 128, each stored as its length less one: 300
// frames become 0xFF, 0xFF, 0xAB for 128, 128 and 44.
void ReplayEncoder::flush_run() {
  while (run_ > 0) {
    const uint32_t n = std::min<uint32_t>(run_, 128);
    bytes_.push_back(static_cast<char>(kRunBit | (n - 1)));
    run_ -= n;
  }
}

// `presses` points at this frame's own f.presses entries and is not read when there are none. A
// frame equal to the last one and without presses only lengthens the run and writes nothing yet.
void ReplayEncoder::add(const ReplayFrame& f, const ReplayPress* presses) {
  ++frames_;
  uint8_t flags = 0;
  if (f.dt_units == last_.dt_units + 1) flags |= kDtUp;
  else if (f.dt_units + 1 == last_.dt_units) flags |= kDtDown;
  else if (f.dt_units != last_.dt_units) flags |= kDtExplicit;
  if (!same_drive(f, last_)) flags |= kDriveChanged;
  if (key_bits(f) != key_bits(last_)) flags |= kKeysChanged;
  if (f.presses > 0) flags |= kPresses;
  if (flags == 0) {
    ++run_;
    return;
  }
  // The waiting run repeats the previous frame, so its bytes have to come before this frame's.
  flush_run();
  bytes_.push_back(static_cast<char>(flags));
  // Widened before subtracting, because the lengths are unsigned and a shorter frame gives a
  // negative difference.
  if ((flags & kDtMask) == kDtExplicit) put_varint(bytes_, zigzag(static_cast<int64_t>(f.dt_units) - last_.dt_units));
  if (flags & kDriveChanged) {
    uint8_t d = 0;
    if (f.driving != last_.driving) d |= kDrivingToggled;
    if (f.throttle != last_.throttle) d |= kThrottle;
    if (f.brake != last_.brake) d |= kBrake;
    if (f.steer != last_.steer) d |= kSteer;
    if (f.handbrake != last_.handbrake) d |= kHandbrakeToggled;
    bytes_.push_back(static_cast<char>(d));
    if (d & kThrottle) put_varint(bytes_, zigzag(f.throttle - last_.throttle));
    if (d & kBrake) put_varint(bytes_, zigzag(f.brake - last_.brake));
    if (d & kSteer) put_varint(bytes_, zigzag(f.steer - last_.steer));
  }
  if (flags & kKeysChanged) bytes_.push_back(static_cast<char>(key_bits(f)));
  if (flags & kPresses) {
    put_varint(bytes_, f.presses);
    for (uint32_t i = 0; i < f.presses; ++i)
      put_varint(bytes_, (static_cast<uint64_t>(presses[i].button) << 2) | presses[i].phase);
  }
  last_ = f;
  // Presses happen once: with them dropped here, a run after this frame repeats its inputs but not
  // its presses. The decoder does the same.
  last_.presses = 0;
}

// Replays the encoder's differences onto a running last frame. The decoder begins with a
// value-initialised ReplayFrame, so the encoder's first last_ has to equal that. On failure the
// two vectors may hold the frames read so far and are not to be used.
bool decode_replay_frames(std::string_view bytes, uint32_t frame_count, std::vector<ReplayFrame>& frames,
                          std::vector<ReplayPress>& presses, std::string* error) {
  frames.clear();
  presses.clear();
  frames.reserve(frame_count);
  Reader r(bytes);
  ReplayFrame last{};
  auto bad = [&](const std::string& why) {
    if (error) *error = "its frames are damaged: " + why;
    return false;
  };
  while (r.ok() && r.left() > 0) {
    const uint8_t b = r.byte();
    if (b & kRunBit) {
      const uint32_t n = (b & 0x7f) + 1u;
      if (frames.size() + n > frame_count) return bad("more frames than it says");
      frames.insert(frames.end(), n, last);
      continue;
    }
    // A frame with no change is written as a run, so a zero byte is not something the encoder
    // produces.
    if (b == 0 || (b & ~kFrameFlags)) return bad("an unknown frame mark");
    if (frames.size() + 1 > frame_count) return bad("more frames than it says");
    ReplayFrame f = last;
    if (b & kDtMask) {
      const uint8_t how = b & kDtMask;
      const int64_t dt = static_cast<int64_t>(last.dt_units) +
                         (how == kDtUp ? 1 : how == kDtDown ? -1 : unzigzag(r.varint()));
      // A change of less than two units has its own short form, which keeps one spelling for each
      // frame length.
      if (how == kDtExplicit && std::llabs(dt - static_cast<int64_t>(last.dt_units)) < 2)
        return bad("a frame length written in a long form");
      if (dt < 0 || dt > 65535) return bad("a frame length out of range");
      f.dt_units = static_cast<uint32_t>(dt);
    }
    if (b & kDriveChanged) {
      const uint8_t d = r.byte();
      if (d == 0 || (d & ~kDriveFlags)) return bad("an unknown pedal mark");
      if (d & kDrivingToggled) f.driving = !f.driving;
      if (d & kHandbrakeToggled) f.handbrake = !f.handbrake;
      auto axis = [&](uint8_t bit, int16_t& v, int low) {
        if (!(d & bit)) return true;
        const int64_t next = v + unzigzag(r.varint());
        // The range is checked on the wide sum, before it is narrowed to 16 bits where a bad value
        // could wrap into range.
        if (next < low || next > static_cast<int>(kDriveInputSteps)) return false;
        v = static_cast<int16_t>(next);
        return true;
      };
      const int steps = static_cast<int>(kDriveInputSteps);
      if (!axis(kThrottle, f.throttle, 0) || !axis(kBrake, f.brake, 0) || !axis(kSteer, f.steer, -steps))
        return bad("a pedal or wheel value out of range");
    }
    if (b & kKeysChanged) {
      const uint8_t k = r.byte();
      if (k & ~(kFocusLost | kKeyView | kKeyHorn)) return bad("an unknown key mark");
      f.focus_lost = k & kFocusLost;
      f.key_view = k & kKeyView;
      f.key_horn = k & kKeyHorn;
    }
    f.presses = 0;
    if (b & kPresses) {
      const uint64_t n = r.varint();
      // Each press takes at least one byte, so a count above the bytes left cannot be true.
      if (n == 0 || n > r.left()) return bad("a press count out of range");
      for (uint64_t i = 0; i < n && r.ok(); ++i) {
        const uint64_t v = r.varint();
        // Undoes the encoder's packing of button and phase: button 5 in phase 1 is stored as 21,
        // and 21 >> 2 is 5, 21 & 3 is 1.
        if ((v & 3) > ReplayPress::input_hook || (v >> 2) > 1'000'000) return bad("an unknown press");
        presses.push_back({static_cast<uint32_t>(v >> 2), static_cast<ReplayPress::Phase>(v & 3)});
      }
      f.presses = static_cast<uint32_t>(n);
    }
    // A frame cut off in the middle is not added; the reader's reason is reported after the loop.
    if (!r.ok()) break;
    frames.push_back(f);
    last = f;
    last.presses = 0;
  }
  if (!r.ok()) return bad(r.error());
  if (frames.size() != frame_count) return bad("fewer frames than it says");
  return true;
}

double Replay::seconds() const {
  // Adding whole units and converting once keeps rounding errors from building up over a long run.
  uint64_t units = 0;
  for (const ReplayFrame& f : frames) units += f.dt_units;
  return static_cast<double>(units) * kReplayTimeUnit;
}

// The order and widths here are the format: parse_replay reads the same fields in the same
// sequence, so a change to one needs the same change in the other and a new kReplayFormat.
std::string serialize_replay(const Replay& r) {
  std::string out(kMagic);
  put_le<uint16_t>(out, kReplayFormat);
  put_text(out, r.game_version);
  put_le<uint32_t>(out, r.fingerprint);
  put_text(out, r.scene);
  put_le<uint32_t>(out, r.seed);
  put_le<uint16_t>(out, r.level);
  out.push_back(r.starts_at_load ? 1 : 0);
  put_le<uint64_t>(out, bits_as<uint64_t>(r.time));
  put_le<uint64_t>(out, bits_as<uint64_t>(r.real_time));
  put_le<uint64_t>(out, bits_as<uint64_t>(r.step_accumulator));
  put_le<uint64_t>(out, bits_as<uint64_t>(r.time_scale));
  put_le<uint64_t>(out, static_cast<uint64_t>(r.frame));
  put_keys(out, r.start_keys);
  put_varint(out, r.start_flags.size());
  for (const std::string& f : r.start_flags) put_text(out, f);
  out.push_back(static_cast<char>(r.outcome));
  out.push_back(static_cast<char>(r.stars));
  for (float p : r.final_position) put_le<uint32_t>(out, bits_as<uint32_t>(p));
  out.push_back(r.position_known ? 1 : 0);
  put_keys(out, r.end_keys);
  ReplayEncoder enc;
  size_t press = 0;
  for (const ReplayFrame& f : r.frames) {
    // r.presses is one flat list for the whole run; each frame owns the next f.presses entries, so
    // the counts have to add up to no more than the list holds.
    enc.add(f, r.presses.data() + press);
    press += f.presses;
  }
  // Repeats at the end may still be only a count in the encoder, so this comes before its size and
  // bytes are read.
  enc.finish();
  put_varint(out, enc.frames());
  put_varint(out, enc.bytes().size());
  out += enc.bytes();
  // Covers everything written so far, the magic included, and has to stay last.
  put_le<uint32_t>(out, prefs_checksum(out));
  return out;
}

std::optional<Replay> parse_replay(std::string_view bytes, std::string_view game_version, std::string* error) {
  auto refuse = [error](std::string why) -> std::optional<Replay> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (bytes.size() > kMaxReplayFileBytes)
    return refuse("it is too large (" + std::to_string(bytes.size()) + " bytes, at most " +
                  std::to_string(kMaxReplayFileBytes) + ")");
  if (bytes.substr(0, kMagic.size()) != kMagic) return refuse("it is not a Busline replay");
  Reader r(bytes.substr(kMagic.size()));
  const uint16_t format = r.le<uint16_t>();
  // Checked ahead of the checksum, so a file in another format is reported as that and not as
  // damaged.
  if (r.ok() && format != kReplayFormat)
    return refuse("it is in replay format " + std::to_string(format) + ", which this version (format " +
                  std::to_string(kReplayFormat) + ") does not read");
  // Six bytes are the format number and the checksum, the least that lets the last four be split
  // off without cutting into the format.
  if (bytes.size() < kMagic.size() + 6) return refuse("it is damaged: it ends early");
  // The checksum first: a cut or changed file is told as such, not by whatever field broke.
  const std::string_view body = bytes.substr(0, bytes.size() - 4);
  Reader tail(bytes.substr(bytes.size() - 4));
  if (tail.le<uint32_t>() != prefs_checksum(body))
    return refuse("it is damaged: its checksum does not match (cut short or changed)");
  Replay rp;
  rp.game_version = r.text();
  // The version has to match exactly, and is compared before the remaining fields are read.
  if (r.ok() && rp.game_version != game_version)
    return refuse("it was recorded by Busline " + rp.game_version + " and this is Busline " + std::string(game_version) +
                  ": it would play a different run, so it is not played");
  rp.fingerprint = r.le<uint32_t>();
  rp.scene = r.text();
  rp.seed = r.le<uint32_t>();
  rp.level = r.le<uint16_t>();
  rp.starts_at_load = r.byte() != 0;
  rp.time = r.f64();
  rp.real_time = r.f64();
  rp.step_accumulator = r.f64();
  rp.time_scale = r.f64();
  rp.frame = static_cast<int64_t>(r.le<uint64_t>());
  rp.start_keys = read_keys(r);
  const uint64_t flags = r.varint();
  if (flags > kMaxEntries) r.fail("it lists too many flags");
  for (uint64_t i = 0; i < flags && r.ok(); ++i) rp.start_flags.push_back(r.text());
  const uint8_t outcome = r.byte();
  if (outcome > Replay::failed) r.fail("an unknown outcome");
  rp.outcome = static_cast<Replay::Outcome>(outcome);
  rp.stars = r.byte();
  if (rp.stars > 3) r.fail("more than three stars");
  for (float& p : rp.final_position) p = r.f32();
  rp.position_known = r.byte() != 0;
  rp.end_keys = read_keys(r);
  const uint64_t frames = r.varint();
  if (frames > kMaxFrames) r.fail("too many frames");
  const uint64_t size = r.varint();
  std::string_view frame_bytes = r.take(size);
  // The reader's range still includes the checksum, so exactly its four bytes should remain.
  if (r.ok() && r.left() != 4) r.fail("bytes after its frames");
  // One test covers all the fields above: after an error the reader keeps its first reason, and
  // what was read since is thrown away with rp.
  if (!r.ok()) return refuse("it is damaged: " + r.error());
  std::string why;
  if (!decode_replay_frames(frame_bytes, static_cast<uint32_t>(frames), rp.frames, rp.presses, &why))
    return refuse("it is damaged: " + why);
  // Written as a negated comparison so that a NaN time scale is refused along with a negative one.
  if (std::isnan(rp.time) || std::isnan(rp.real_time) || std::isnan(rp.step_accumulator) || !(rp.time_scale >= 0))
    return refuse("it is damaged: its clocks are not numbers");
  return rp;
}

std::optional<Replay> load_replay_file(const std::string& path, std::string_view game_version, std::string* error) {
  std::string bytes;
  if (read_regular_file(path, bytes, kMaxReplayFileBytes, false) != 0) {
    // Taken at once, since building the message could change errno.
    const int e = errno;
    if (error) *error = path + ": " + (e == ENOENT ? std::string("no such file") : describe_read_error(e, kMaxReplayFileBytes));
    return std::nullopt;
  }
  std::string why;
  auto replay = parse_replay(bytes, game_version, &why);
  if (!replay && error) *error = path + ": " + why;
  return replay;
}

// Writes a temporary file beside the target, syncs it and renames it over the target, so a failed
// save leaves an earlier replay of that name as it was. Every failure after the temporary file is
// created also removes it.
bool save_replay_file(const std::string& path, const Replay& replay, std::string* error) {
  static std::atomic<unsigned> counter{0};
  const std::string bytes = serialize_replay(replay);
  auto fail = [&](const std::string& what, int e) {
    if (error) *error = path + ": " + what + ": " + std::strerror(e);
    return false;
  };
  const std::filesystem::path file(path);
  // A bare file name has an empty parent path, which could not be opened as a folder for the sync
  // at the end.
  const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  FileOps& ops = *real_file_ops();
  if (ops.make_directories(dir) != 0) return fail("cannot make its folder", errno);
  // The process id and counter keep saves running at the same time on separate names; O_EXCL below
  // refuses a name that already exists.
  const std::string tmp = path + ".tmp." + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  const int fd = ops.open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
  if (fd < 0) return fail("cannot create " + tmp, errno);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ops.write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      // A write that returns 0 sets no errno, so an I/O error stands in for it. A short write is
      // not a failure: the loop goes on with the rest.
      const int e = n < 0 ? errno : EIO;
      ops.close(fd);
      ops.unlink(tmp);
      return fail("write", e);
    }
    done += static_cast<size_t>(n);
  }
  const bool synced = ops.fsync(fd) == 0;
  // Saved before close(), which may overwrite errno; a failed sync is reported ahead of a failed
  // close.
  const int sync_error = errno;
  if (ops.close(fd) != 0 || !synced) {
    const int e = synced ? errno : sync_error;
    ops.unlink(tmp);
    return fail("sync", e);
  }
  if (ops.rename(tmp, file) != 0) {
    const int e = errno;
    ops.unlink(tmp);
    return fail("rename", e);
  }
  // Syncing the folder makes the rename itself durable. Its result does not count, as the complete
  // replay is already at its name.
  if (const int dir_fd = ops.open_directory(dir); dir_fd >= 0) {
    ops.fsync(dir_fd);
    ops.close(dir_fd);
  }
  return true;
}

}  // namespace busline
