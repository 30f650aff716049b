// The main window: Find Changes and Exit, the option boxes, the action label
// and its clock, the preview list, the scan and tree drive panels, the status
// line and the menus. It owns the settings record, the sound and View Info
// Only flags, the current report and the Exit button's state. The scan start
// and the tree launch do their work through its hosts, each in a file of its
// own; the controls are built in main_window_layout.cpp. Every control keeps
// the name it was designed under as its Qt object name.
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/api/twips.h"
#include "runs/run_state.h"
#include "runs/scan_run.h"
#include "settings/settings.h"
#include "shell/live_display.h"
#include "shell/services.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QStatusBar;
class QTimer;
class QToolButton;

namespace quarro {

class PreviewModel;
class ReportCommands;
class ScanStart;
class SpaceWindow;
class TreeLaunch;
class TreeWindowFactory;
class frmAbout;

inline constexpr const char* kMainCaption = "Quarro 95 version 2.0";
inline constexpr const char* kHelpFileName = "quarro.hlp";
inline constexpr int kMainHelpContext = 1;
inline constexpr const char* kCaptionSoundOff = "Turn Off &Sounds";  // shown while sounds are on
inline constexpr const char* kCaptionSoundOn = "Turn &Sounds On";    // shown while sounds are off
inline constexpr const char* kExitCaption = "Exit Quarro";
inline constexpr QColor kOutcomeRed{255, 0, 0};            // "Canceled" and "Failed"
inline constexpr int kDriveFolderRole = Qt::UserRole + 1;  // a drive list entry's folder

class frmDriveInfo final : public QMainWindow {
  Q_OBJECT

 public:
  explicit frmDriveInfo(ShellServices services, QWidget* parent = nullptr);
  ~frmDriveInfo() override;

  // The window as the host of a run: the preview list, the status line, the
  // clock and the action label.
  RunHost& Host();
  // Whether work is under way, and so what a click on Exit does.
  const WorkState& Work() const { return workState_; }
  const SettingsRec& Settings() const { return settings_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  class RunDisplay;
  class ScanStartDisplay;
  class TreeLaunchDisplay;

  // Which of the preview list and the two drive panels is in view; they take
  // the same place, so at most one is.
  enum class WindowMode { Blank, Preview, DrivePanel, TreePanel };

  // main_window_layout.cpp
  void SetUpWindow();
  void PlaceOnScreen();
  void BuildMenus();
  void BuildControls();
  void ConnectControls();
  void Place(QWidget* w, int left, int top, int width, int height);
  // Both drive lists from the window's drives; the scan list keeps
  // `chosen` when given, else the drive of the current folder.
  void FillDriveLists(std::optional<char> chosen);

  void LoadStartUpState();
  QPixmap LoadPicture(const char* fileName) const;

  // What the window shows.
  void SetMode(WindowMode mode);
  // Until the first run, a few words for a newcomer where the preview will be.
  void ShowIntroWhileNoRun();
  void EndIntro();
  void SetRunControlsEnabled(bool enabled);
  // The keyboard focus goes where a control being hidden or disabled would
  // otherwise hand it on to the next one, which may be Exit: the open
  // panel's drive list, else the window itself until Find Changes is
  // enabled again.
  void ParkFocus(bool disablingRunControls);
  void SetExitButtonBusy(bool busy);
  // The arrow with the hourglass, over the main window only: dialogs and
  // message boxes keep their own pointer.
  void SetWaitPointer(bool wait);
  void ShowClock();    // the clock turns where the action label was
  void ShowOutcome();  // the action label returns, the clock goes
  void SetOutcome(std::string_view word, QColor colour);
  QColor TitleBarColour() const;
  void SetClockTimer(bool on);
  void SetStatus(std::string_view text);
  // The newest status text and the preview lines appended so far are shown;
  // with `now` false only once their interval has passed.
  void PublishPreview(bool now);
  void PlayCue(std::string_view wavName);
  void ShowCancelled(bool blankPreview);
  // A failed run: "Failed" in the corner, the message's first line below.
  void ShowFailed(std::string_view message);
  // Exit ignores clicks while cancelled work unwinds and for a double-click
  // interval after, so the second click of a double-click on Stop does not
  // end the program.
  bool ExitClickIgnored() const;
  void SetCurrentReport(std::string path, std::string title);
  const Drive* ChosenScanDrive() const;
  CompareOptions Options() const;
  ReportCommands Reports();

  // What the controls do.
  void OpenDrivePanel();
  void StartScanOfChosenDrive();
  void CancelDrivePanel();
  // The chosen drive's folder under the drive list; Remove only for a
  // folder mapped in the drive list file.
  void ShowChosenDriveFolder();
  void AddFolderAsDrive();
  void RemoveMappedDrive();
  void ExitClicked();
  void ShowBoxesForInitialize();
  void UncheckInitializeWhenChecked(bool checked);
  void ToggleInfoOnly();
  void ToggleSounds();
  void OpenTreePanel();
  void ShowTreeOfChosenDrive();
  void CancelTreePanel();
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
  void TurnClock();
  void FitPreviewToWindow();

  // window_preview_tools.cpp: the preview's find bar, copy and menu.
  void BuildPreviewTools();
  void OpenFindBar();
  void CloseFindBar();
  void ApplyFind();
  void PlaceFindBar();
  void CopySelectedLines();
  void ShowPreviewMenu(const QPoint& at);
  void OpenFolderOfLine(std::size_t line);
  void EndProgram();
  // The window's size, position and maximised state, from the last run and
  // for the next.
  void RestorePlace();
  void RememberPlace();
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
  std::array<QPixmap, 4> clockFrames_;
  int clockStep_ = 0;
  WorkState workState_;
  WindowMode mode_ = WindowMode::Blank;
  bool ending_ = false;  // the program has been told to end
  bool firstShow_ = true;
  bool runStarted_ = false;       // a run has started since start-up
  bool cancelUnwinding_ = false;  // a cancel was clicked; the work has not unwound yet
  QElapsedTimer unwoundAt_;       // when the last cancelled work had unwound

  PreviewModel* preview_;
  std::optional<StatusLine> status_;
  std::optional<PreviewFeed> feed_;

  std::unique_ptr<RunDisplay> runDisplay_;
  std::unique_ptr<ScanStartDisplay> scanDisplay_;
  std::unique_ptr<TreeLaunchDisplay> treeDisplay_;
  std::unique_ptr<ScanStart> scanStart_;
  std::unique_ptr<TreeWindowFactory> treeWindows_;
  std::unique_ptr<TreeLaunch> treeLaunch_;
  QPointer<frmAbout> about_;
  QPointer<SpaceWindow> space_;

  // Controls; their object names are the design names in comments.
  QToolButton* findChangesButton_;  // cmdUpdate
  QToolButton* exitButton_;         // QuitBut
  QCheckBox* addsDeletesBox_;       // chkAddDel
  QCheckBox* sizeDateBox_;          // chkSizeDate
  QCheckBox* initializeBox_;        // chkInitialize
  QLabel* actionLabel_;             // lblAction
  QLabel* busyClock_;               // imgClock
  QListView* previewList_;          // lstPreview
  QLabel* intro_;                   // lblIntro
  QFrame* findBar_;                 // FindBar
  QLineEdit* findText_;             // FindText
  QLabel* findCount_;               // FindCount
  QAction* copyAction_;             // PreviewCopy
  QFrame* drivePanel_;              // DrvSelBox
  QComboBox* driveList_;            // Drive1
  QToolButton* drivePanelOk_;       // OkSelBut
  QToolButton* drivePanelCancel_;   // CxlSelBut
  ElidingLabel* driveFolder_;       // DriveFolder
  QToolButton* addDriveButton_;     // AddDriveBut
  QToolButton* removeDriveButton_;  // RemoveDriveBut
  QFrame* treePanel_;               // picTreeSel
  QComboBox* treeDriveList_;        // drvTree
  QToolButton* treePanelOk_;        // butTreeOK
  QToolButton* treePanelCancel_;    // butTreeCxl
  QStatusBar* statusLine_;          // Stat2
  ElidingLabel* statusLabel_;       // Stat2Text
  QTimer* clockTimer_;              // Timer1
  QMenu* printMenu_;                // mnuPrint
  QAction* printCurrentAction_;     // mnuCurRep
  QAction* printPreviousAction_;    // mnuPrevRep
  QAction* printerOptionsAction_;   // mnuSetup
  QMenu* optionsMenu_;              // mnuOptions
  QAction* treeAction_;             // mnuTree
  QAction* spaceAction_;            // mnuSpace
  QAction* soundAction_;            // mnuSound
  QAction* infoOnlyAction_;         // mneInfoOnly
  QMenu* helpMenu_;                 // mnuHelp
  QAction* helpContentsAction_;     // hlpCont
  QAction* aboutAction_;            // hlpAbout
};

}  // namespace quarro
