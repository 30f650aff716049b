// The main window as the host of a scan run: what the walk and the run show
// goes to the window's controls, and the walk's pauses run the window's
// events.
#pragma once

#include "runs/scan_run.h"
#include "shell/frm_drive_info.h"

namespace quarro {

class frmDriveInfo::RunDisplay final : public RunHost {
 public:
  explicit RunDisplay(frmDriveInfo& window) : w_(window) {}

  void SetStatus(std::string_view text) override;
  void AddPreviewLine(std::string_view text, std::optional<Rgb> colour) override;
  std::size_t PreviewLineCount() const override;
  void ScrollPreviewToLast() override;
  void LetEventsRun() override;
  void ShowMessage(std::string_view text) override;
  void Warn(std::string_view text) override;

  void PlayCue(std::string_view wavName) override;
  void ShowClock() override;
  void SetClockTimer(bool on) override;
  void ShowPreview() override;
  void UncheckInitialize() override;
  void EnableCurrentReport() override;
  void EndInfoOnly() override;
  void SetOutcome(std::string_view word) override;
  void ShowOutcome() override;
  bool AllowEmptySnapshot(std::string_view situation) override;
  void ShowNotCommitted(std::string_view situation) override;

 private:
  frmDriveInfo& w_;
};

}  // namespace quarro
