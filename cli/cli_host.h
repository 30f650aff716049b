// The terminal stand-in for the main window during a run: preview lines go
// to stdout (coloured when asked), the status line to stderr as progress,
// and Ctrl-C acts as the Exit click at the walk's next pause. When stdout is
// closed (`| head -3`), the preview stops and the run goes on to its end.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/cli.h"
#include "runs/run_state.h"
#include "runs/scan_run.h"
#include "tree/folder_entries.h"

namespace quarro::cli {

// Installs the handler of Ctrl-C, SIGTERM and SIGHUP (a logout, a service
// stop, `timeout`): each stops the work at its next pause, as Ctrl-C does.
void WatchInterrupts();
bool Interrupted();
// The exit status of work so stopped: 128 + the signal's number.
ExitStatus CancelledExitStatus();

class CliHost final : public RunHost {
 public:
  CliHost(WorkState& state, bool progress, bool colour) : state_(state), progress_(progress), colour_(colour) {}
  ~CliHost() override;

  void SetStatus(std::string_view text) override;
  void AddPreviewLine(std::string_view text, std::optional<Rgb> colour) override;
  std::size_t PreviewLineCount() const override { return previewLines_; }
  void ScrollPreviewToLast() override {}
  void LetEventsRun() override;
  void ShowMessage(std::string_view text) override;
  bool AllowEmptySnapshot(std::string_view situation) override;
  void FinishPreview() override;

  // --allow-empty: a drive that shows no file, or is not mounted, may become
  // its snapshot.
  void AllowEmpty(bool allow) { allowEmpty_ = allow; }
  // The situation of the last refusal, for the message.
  const std::string& EmptySituation() const { return emptySituation_; }
  // The old snapshot's damage was shown already ("oops, read past end"
  // stays out of --quiet runs, whose one line says it all).
  void Quiet(bool quiet) { quiet_ = quiet; }
  void Warn(std::string_view text) override;

  // The preview's stream: stdout unless something else (the changes as
  // data) takes stdout; then stderr.
  void SendPreviewTo(std::FILE* stream) { preview_ = stream; }

  // Ends the progress line so that later output starts on a line of its own.
  void EndProgress();
  // Ctrl-C, seen at a pause, is the Exit click: the work under way is
  // cancelled and the cancel reported once.
  void HandleInterrupt();

 private:
  void PreviewFailed(int error);

  WorkState& state_;
  bool progress_;
  bool colour_;
  std::FILE* preview_ = stdout;
  std::size_t previewLines_ = 0;
  bool previewClosed_ = false;
  bool progressShown_ = false;
  bool allowEmpty_ = false;
  bool quiet_ = false;
  std::string emptySituation_;
  std::chrono::steady_clock::time_point lastProgress_{};
};

// The terminal's side of a read of a snapshot (the tree's, the map's):
// progress on stderr, and Ctrl-C as the Exit click at the read's next pause.
class CliTreeHost final : public TreeReadHost {
 public:
  CliTreeHost(const WorkState& state, CliHost& progress) : state_(state), progress_(progress) {}

  void SetStatus(std::string_view text) override { progress_.SetStatus(text); }
  void LetEventsRun() override { progress_.HandleInterrupt(); }
  bool CancelRequested() const override { return state_.Token().IsCancelled(); }

 private:
  const WorkState& state_;
  CliHost& progress_;
};

}  // namespace quarro::cli
