// A sound player for tests: it plays nothing and remembers every path.
#pragma once

#include <string>
#include <vector>

#include "platform/api/sound_player.h"

namespace quarro {

class RecordingSoundPlayer final : public SoundPlayer {
 public:
  void Play(const std::string& wavPath) override { played.push_back(wavPath); }
  std::vector<std::string> played;
};

}  // namespace quarro
