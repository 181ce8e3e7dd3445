#pragma once
// The reversing beeper: it sounds, on a voice of its own, while the driven bus backs up, and
// stops as soon as it goes forward or stands.
namespace busline {

class AudioMixer;
class Vehicle;

class ReverseBeeper {
 public:
  /// The mixer voice it plays on (sources count up from 1; the click, tune and engine are below 0).
  static constexpr int kVoice = -4;
  /// Backwards faster than this, km/h, beeps.
  static constexpr float kReversingKmh = 0.5f;

  /// `driven` reverses now.
  static bool reversing(const Vehicle* driven);
  /// Once a frame with the bus being driven (null: none).
  void update(AudioMixer& mixer, const Vehicle* driven);
  bool beeping() const { return beeping_; }

 private:
  bool beeping_ = false;
};

}  // namespace busline
