#include "tests/support/recording_host.h"

namespace quarro::test {

void RecordingHost::LetEventsRun() {
  ++pauses;
  if (pauses != cancelAtPause) return;
  if (state_.StopOrEnd() == QuitAction::CancelScan) {
    // What the window's cancel shows: every preview line blanked, the count kept.
    for (PreviewLine& line : preview) line = PreviewLine{};
    SetStatus(kCancelledStatus);
  }
}

std::vector<std::string> RecordingHost::PreviewTexts() const {
  std::vector<std::string> texts;
  for (const PreviewLine& line : preview) texts.push_back(line.text);
  return texts;
}

}  // namespace quarro::test
