// The main window: the owner of the program folder, the settings record, the
// sound and view-info-only flags, the current report, the run state and the
// run values, and the host of the scan runs. Its controls carry the names
// they were designed under, as members and as Qt object names.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "engine/open_files.h"
#include "runs/run_state.h"
#include "runs/scan_runs.h"
#include "shell/settings.h"
#include "shell/shell_services.h"
#include "shell/window_geometry.h"
#include "tree/tree_launch.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListView;
class QMenu;
class QStatusBar;
class QTimer;
class QToolButton;

namespace quarro {

class PreviewModel;
class WindowRunHost;
class WindowTreeHost;
class frmAbout;

inline constexpr const char* kMainCaption = "Quarro 95 version 2.0";
inline constexpr const char* kHelpFileName = "quarro.hlp";
inline constexpr int kMainHelpContext = 1;
inline constexpr const char* kCaptionSoundOff = "Turn Off &Sounds";  // shown while sounds are on
inline constexpr const char* kCaptionSoundOn = "Turn &Sounds On";    // shown while sounds are off
inline constexpr const char* kExitCaption = "Exit Quarro";
inline constexpr const char* kReportFilter = "Quarro Report Files|*.rpt";

class frmDriveInfo final : public QMainWindow {
  Q_OBJECT

 public:
  explicit frmDriveInfo(ShellServices services, QWidget* parent = nullptr);
  ~frmDriveInfo() override;

  // Controls, under their design names.
  QToolButton* cmdUpdate;
  QToolButton* QuitBut;
  QCheckBox* chkAddDel;
  QCheckBox* chkSizeDate;
  QCheckBox* chkInitialize;
  QLabel* lblAction;
  QLabel* imgClock;
  QListView* lstPreview;
  QFrame* DrvSelBox;
  QLabel* Label1;
  QComboBox* Drive1;
  QToolButton* OkSelBut;
  QToolButton* CxlSelBut;
  QFrame* picTreeSel;
  QLabel* Label2;
  QComboBox* drvTree;
  QToolButton* butTreeOK;
  QToolButton* butTreeCxl;
  QStatusBar* Stat2;
  QTimer* Timer1;
  QMenu* mnuPrint;
  QAction* mnuCurRep;
  QAction* mnuPrevRep;
  QAction* mnuSetup;
  QMenu* mnuOptions;
  QAction* mnuTree;
  QAction* mnuSound;
  QAction* mneInfoOnly;
  QMenu* mnuHelp;
  QAction* hlpCont;
  QAction* hlpAbout;

  // State shared with the rest of the program.
  const std::string& HomePath() const { return services_.HomePath; }
  bool SoundOn() const { return SoundOn_; }
  bool InfoOnly() const { return InfoOnly_; }
  const std::string& RepFile() const { return RepFile_; }
  const std::string& RepTitle() const { return RepTitle_; }
  void SetCurrentReport(std::string path, std::string title);
  SettingsRec& Settings() { return settings_; }
  const std::string& SettingsPath() const { return SettingsPath_; }
  RunState& QuitButState() { return runState_; }
  OpenFiles& Files() { return files_; }
  RunValues& Values() { return values_; }
  const std::array<QPixmap, 4>& ClockFrames() const { return ClockFrames_; }
  const std::string& HelpFile() const { return helpFile_; }
  const ShellServices& Services() const { return services_; }
  PreviewModel& Preview() { return *preview_; }
  RunHost& Host();

  // The drive chosen in Drive1 (nullptr when there is no drive at all), and
  // choosing one there.
  const Drive* SelectedDrive() const;
  bool SelectDrive(char letter);

  // The status line: its whole text is replaced.
  void SetStatus(std::string_view text);
  QString StatusText() const;  // as the line shows it
  // The same for the walk's folder texts, shown at most a few times a second;
  // the newest is shown at the walk's next pause and when the run ends.
  void SetWalkStatus(std::string_view text);

  void PlayCue(std::string_view wavName);

  // Busy, stop and cancel.
  void EnableControls();
  void DisableControls();
  void CancelInProgress();
  void CancelTree();
  void ShowQuitButBusy();  // picture from "cxl.bmp", no caption
  void ShowQuitButIdle();  // picture from "stop.ico", "Exit Quarro"
  void ShowClock();        // the clock turns where the action label was
  void ShowOutcome();      // the action label returns, the clock goes
  void SetOutcome(std::string_view word, QColor colour);
  void SetClockTimer(bool on);
  // True once the Exit click has ended the program: a task still running
  // treats it as a cancel and unwinds.
  bool Ending() const { return ending_; }

  // The scan runs for the drive chosen in Drive1.
  void InitializeNewDrive();
  void UpdateInfo();

  // Shows the preview lines appended so far (and the newest status text);
  // with `now` false at most every few tenths of a second, so that a long
  // list is laid out seldom.
  void PublishPreview(bool now);
  void ScrollPreviewToLast();

  // The text colour of the action label for "Idle", "Done" and "Finished".
  QColor TitleBarColour() const;

 signals:
  // The Exit click cancelled a tree build: the tree window must close.
  void treeCancelRequested();

 public slots:
  void cmdUpdate_Click();
  void QuitBut_Click();
  void OkSelBut_Click();
  void CxlSelBut_Click();
  void chkInitialize_Click();
  void chkAddDel_Click();
  void chkSizeDate_Click();
  void mneInfoOnly_Click();
  void mnuSound_Click();
  void mnuTree_Click();
  void butTreeOK_Click();
  void butTreeCxl_Click();
  void mnuCurRep_Click();
  void mnuPrevRep_Click();
  void mnuSetup_Click();
  void hlpCont_Click();
  void hlpAbout_Click();
  void ShowHelpTopic();  // F1
  void Timer1_Timer();
  void Form_Resize();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class WindowTreeHost;
  void BuildControls();
  void BuildTreeLaunch();
  void SetRunControlsEnabled(bool enabled);
  void BuildMenus();
  void Form_Load();
  void EndProgram();
  void ShowCancelled(bool blankPreview);
  void CloseWhenIdle();
  CompareOptions Options() const;
  bool Busy() const;
  void RunFailed(const std::string& message);
  void ShowPendingStatus();
  void Place(QWidget* w, int left, int top, int width, int height);
  QPixmap LoadPicture(const char* fileName) const;

  ShellServices services_;
  Twips twips_;
  SettingsRec settings_;
  std::string SettingsPath_;
  std::string helpFile_;
  bool SoundOn_ = false;
  bool InfoOnly_ = false;
  std::string RepFile_;
  std::string RepTitle_;
  std::array<QPixmap, 4> ClockFrames_;
  int ClockStep_ = 0;
  RunState runState_;
  OpenFiles files_;
  RunValues values_;
  SnapshotLookup lookup_;
  PreviewModel* preview_;
  std::unique_ptr<WindowRunHost> host_;
  std::unique_ptr<ScanRuns> runs_;
  std::unique_ptr<WindowTreeHost> treeHost_;
  std::unique_ptr<TreeWindowFactory> treeWindows_;
  std::unique_ptr<TreeLaunch> treeLaunch_;
  QPointer<frmAbout> about_;
  QElapsedTimer lastPublish_;
  QLabel* statusLabel_ = nullptr;
  std::string statusText_;
  bool statusPending_ = false;
  QElapsedTimer lastStatus_;
  bool scrollPending_ = false;
  bool ending_ = false;
  bool firstShow_ = true;
};

}  // namespace quarro
