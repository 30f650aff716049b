// The sound player component: plays a WAV file named by its path. Playing
// never blocks the caller and never fails it: a missing file, a file that
// cannot be decoded or a machine without audio output simply stay silent.
#pragma once

#include <string>

namespace quarro {

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  virtual void Play(const std::string& wavPath) = 0;
};

}  // namespace quarro
