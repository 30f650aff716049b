// A run host that records everything a run shows, and can "click" the Exit
// button at a chosen pause of the walk.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runs/run_state.h"
#include "runs/scan_run.h"

namespace quarro::test {

struct PreviewLine {
  std::string text;
  std::optional<Rgb> colour;
  friend bool operator==(const PreviewLine&, const PreviewLine&) = default;
};

class RecordingHost final : public RunHost {
 public:
  explicit RecordingHost(WorkState& state) : state_(state) {}

  void SetStatus(std::string_view text) override { statuses.emplace_back(text); }
  void AddPreviewLine(std::string_view text, std::optional<Rgb> colour) override {
    preview.push_back({std::string(text), colour});
  }
  std::size_t PreviewLineCount() const override { return preview.size(); }
  void ScrollPreviewToLast() override { ++scrolls; }
  void LetEventsRun() override;
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  void Warn(std::string_view text) override { warnings.emplace_back(text); }

  void PlayCue(std::string_view wav) override { cues.emplace_back(wav); }
  void EnableCurrentReport() override { currentReportEnabled = true; }
  void EndInfoOnly() override { infoOnlyEnded = true; }
  void SetOutcome(std::string_view word) override { outcome = word; }
  bool AllowEmptySnapshot(std::string_view situation) override {
    emptyQuestions.emplace_back(situation);
    return allowEmpty;
  }

  // The Exit click happens at this pause (counting from 1); 0 for never.
  int cancelAtPause = 0;
  // The answer when a drive shows no file (or is not mounted).
  bool allowEmpty = false;
  std::vector<std::string> emptyQuestions;

  std::vector<std::string> statuses;
  std::vector<PreviewLine> preview;
  std::vector<std::string> messages;
  std::vector<std::string> warnings;
  std::vector<std::string> cues;
  std::string outcome;
  int pauses = 0;
  int scrolls = 0;
  bool currentReportEnabled = false;
  bool infoOnlyEnded = false;

  std::vector<std::string> PreviewTexts() const;

 private:
  WorkState& state_;
};

}  // namespace quarro::test
