// The sound player component: plays a WAV file named by its path. Playing
// never blocks the caller and never fails it: a missing file, a file that
// cannot be decoded or a machine without audio output simply stay silent.
#pragma once

#include <string>
#include <string_view>

namespace quarro {

// The program's sound cues, WAV files beside the program: a run starts and
// ends, a question or a run is cancelled, the program starts.
inline constexpr std::string_view kCueStart = "start.wav";
inline constexpr std::string_view kCueDone = "done.wav";
inline constexpr std::string_view kCueCancel = "cxl.wav";
inline constexpr std::string_view kCueIntro = "intro.wav";

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  virtual void Play(const std::string& wavPath) = 0;
};

}  // namespace quarro
