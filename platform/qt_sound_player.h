// The sound player of the window program, on Qt Multimedia. The cues play on
// a thread of their own, so a walk that keeps the window's thread busy
// between its pauses does not make them stutter.
#pragma once

#include <memory>
#include <string>

#include "platform/api/sound_player.h"

class QThread;

namespace quarro {

class CuePlayerWorker;

class QtSoundPlayer final : public SoundPlayer {
 public:
  QtSoundPlayer();
  ~QtSoundPlayer() override;
  QtSoundPlayer(const QtSoundPlayer&) = delete;
  QtSoundPlayer& operator=(const QtSoundPlayer&) = delete;

  void Play(const std::string& wavPath) override;

 private:
  std::unique_ptr<QThread> thread_;
  CuePlayerWorker* worker_ = nullptr;  // lives on thread_, deleted when it ends
};

}  // namespace quarro
