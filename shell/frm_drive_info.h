// The main window: Find Changes and Exit, the option boxes, the run's
// indicator in the corner and the status line, and in the body the preview
// pane or one of the two drive panels, composed with layouts at the sizes
// and proportions they were designed in. It owns the settings record, the
// sound and View Info Only choices, the current report and the work state,
// and starts what the buttons and menus ask for; the panels and the hosts of
// a run (window_run_host.h) do the rest through their own interfaces.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/twips.h"
#include "runs/run_state.h"
#include "runs/scan_run.h"
#include "settings/settings.h"
#include "shell/services.h"
#include "shell/window_actions.h"

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;

namespace quarro {

class DriveLists;
class OptionBoxes;
class PreviewModel;
class PreviewPane;
class ReportCommands;
class RunIndicator;
class ScanDrivePanel;
class ScanStart;
class SpaceWindow;
class TreeDrivePanel;
class TreeLaunch;
class TreeWindowFactory;
class WindowRunHost;
class WindowScanStartHost;
class WindowTreeLaunchHost;
class frmAbout;

inline constexpr const char* kMainCaption = "Quarro 95 version 2.0";
inline constexpr const char* kHelpFileName = "quarro.hlp";
inline constexpr int kMainHelpContext = 1;
inline constexpr const char* kCaptionSoundOff = "Turn Off &Sounds";  // shown while sounds are on
inline constexpr const char* kCaptionSoundOn = "Turn &Sounds On";    // shown while sounds are off
inline constexpr const char* kExitCaption = "Exit Quarro";

class frmDriveInfo final : public QMainWindow, private WindowActions {
  Q_OBJECT

 public:
  explicit frmDriveInfo(ShellServices services, QWidget* parent = nullptr);
  ~frmDriveInfo() override;

  // The window as the host of a run: the preview, the status line, the
  // clock and the outcome word.
  RunHost& Host();
  // Whether work is under way, and so what a click on Exit does.
  const WorkState& Work() const { return workState_; }
  const SettingsRec& Settings() const { return settings_; }
  // The drives the lists offer now.
  const std::vector<Drive>& Drives() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // WindowActions
  void ShowView(MainView view) override;
  MainView CurrentView() const override { return view_; }
  void SetRunControlsEnabled(bool enabled) override;
  void SetStartersEnabled(bool enabled) override;
  void SetBusyLook(bool busy) override;
  void SetWaitPointer(bool wait) override;
  void PlayCue(std::string_view wavName) override;
  void EndIntro() override;
  void PublishPreview(bool now) override;
  void RepaintWindow() override { repaint(); }
  void SetCurrentReport(std::string path, std::string title) override;
  void EnableCurrentReport() override;
  bool InfoOnly() const override { return infoOnly_; }
  void EndInfoOnly() override;
  void ShowFailed(std::string_view message) override;
  void AfterRun() override;
  void LetEventsRun() override;
  void Message(std::string_view text) override;
  bool AskYesNoDefaultNo(std::string_view question) override;

  // Building the window.
  void SetUpWindow();
  void BuildMenus();
  void BuildBody();
  void ConnectControls();
  void LoadStartUpState();
  // The window's size, position and maximised state, from the last run and
  // for the next; a remembered place is fitted to the screens there are now.
  void RestorePlace();
  void RememberPlace();

  // Until the first run, a few words for a newcomer where the preview will be.
  void ShowIntroWhileNoRun();
  // The keyboard focus goes where a control being hidden or disabled would
  // otherwise hand it on to the next one, which may be Exit: the open
  // panel's drive list, else the window itself until Find Changes is
  // enabled again.
  void ParkFocus(bool disablingRunControls);
  void ShowCancelled(bool blankPreview);

  const Drive* ChosenScanDrive() const;
  ReportCommands Reports();

  // What the controls do.
  void OpenDrivePanel();
  // "Exclusions…": the chosen drive's list, in a dialog of its own.
  void EditExclusions();
  void StartScanOfChosenDrive();
  void CancelDrivePanel();
  void ExitPressed();
  void ExitClicked();
  // Exit ignores clicks while cancelled work unwinds and for a double-click
  // interval after, so the second click of a double-click on Stop does not
  // end the program; and a press that began while work ran counts only
  // while it still runs.
  bool ExitClickIgnored() const;
  void ToggleInfoOnly();
  void ToggleSounds();
  void OpenTreePanel();
  void ShowTreeOfChosenDrive();
  void CancelTreePanel();
  void OpenFindBar();
  void OpenFolderOfChange(std::string_view folder);
  void PrintCurrentReport();
  void PrintPreviousReport();
  void OpenPrinterOptions();
  // window_space.cpp: "Where Did the Space Go?", offered for the chosen
  // drive while it has history.
  void ShowSpaceWindow();
  void UpdateSpaceCommand();
  // An open "Where Did the Space Go?" shows what a run has just added.
  void RefreshSpaceWindow();
  void ShowHelpContents();
  void ShowHelpTopic();
  void ShowAbout();
  void EndProgram();
  void CloseWhenIdle();

  ShellServices services_;
  Twips twips_;
  SettingsRec settings_;
  std::string settingsPath_;
  std::string helpFile_;
  bool soundOn_ = false;
  bool infoOnly_ = false;
  std::string reportPath_;  // the current report, printed by "Current &Report"
  std::string reportTitle_;
  WorkState workState_;
  MainView view_ = MainView::Blank;
  bool ending_ = false;            // the program has been told to end
  bool runStarted_ = false;        // a run has started since start-up
  bool cancelUnwinding_ = false;   // a cancel was clicked; the work has not unwound yet
  bool pressedWhileBusy_ = false;  // the state the last press on Exit began on
  QElapsedTimer unwoundAt_;        // when the last cancelled work had unwound

  PreviewModel* previewModel_;
  std::unique_ptr<WindowRunHost> runHost_;
  std::unique_ptr<WindowScanStartHost> scanHost_;
  std::unique_ptr<WindowTreeLaunchHost> treeHost_;
  std::unique_ptr<ScanStart> scanStart_;
  std::unique_ptr<TreeWindowFactory> treeWindows_;
  std::unique_ptr<TreeLaunch> treeLaunch_;
  QPointer<frmAbout> about_;
  QPointer<SpaceWindow> space_;
  DriveLists* driveLists_ = nullptr;

  // The parts; their object names are the design names in comments.
  QToolButton* findChangesButton_;  // cmdUpdate
  QToolButton* exitButton_;         // QuitBut
  OptionBoxes* boxes_;
  RunIndicator* indicator_;
  PreviewPane* preview_;
  QLabel* intro_;                  // lblIntro
  ScanDrivePanel* scanPanel_;      // DrvSelBox
  TreeDrivePanel* treePanel_;      // picTreeSel
  QMenu* printMenu_;               // mnuPrint
  QAction* printCurrentAction_;    // mnuCurRep
  QAction* printPreviousAction_;   // mnuPrevRep
  QAction* printerOptionsAction_;  // mnuSetup
  QMenu* optionsMenu_;             // mnuOptions
  QAction* treeAction_;            // mnuTree
  QAction* spaceAction_;           // mnuSpace
  QAction* soundAction_;           // mnuSound
  QAction* infoOnlyAction_;        // mneInfoOnly
  QMenu* helpMenu_;                // mnuHelp
  QAction* helpContentsAction_;    // hlpCont
  QAction* aboutAction_;           // hlpAbout
};

}  // namespace quarro
