#include "shell/frm_drive_info.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "platform/api/error.h"
#include "platform/drives.h"
#include "report/frm_sel_print.h"
#include "report/print_commands.h"
#include "report/qt_print_progress.h"
#include "runs/scan_start.h"
#include "shell/form_resources.h"
#include "shell/frm_about.h"
#include "shell/main_window_layout.h"
#include "shell/preview_model.h"
#include "shell/window_geometry.h"
#include "shell/window_memory.h"
#include "shell/window_run_host.h"
#include "shell/window_scan_start_host.h"
#include "shell/window_tree_host.h"
#include "tree/frm_tree.h"
#include "tree/tree_launch.h"

namespace quarro {
namespace {

QString Text(std::string_view s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

frmDriveInfo::frmDriveInfo(ShellServices services, QWidget* parent)
    : QMainWindow(parent),
      services_(std::move(services)),
      twips_(QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInch() : 96.0),
      preview_(new PreviewModel(this)),
      runDisplay_(std::make_unique<RunDisplay>(*this)),
      scanDisplay_(std::make_unique<ScanStartDisplay>(*this)),
      treeDisplay_(std::make_unique<TreeLaunchDisplay>(*this)) {
  InitFormResources();
  SetUpWindow();
  BuildMenus();
  BuildControls();
  ConnectControls();
  status_.emplace(*statusLabel_);
  feed_.emplace(*preview_, *previewList_);

  const ShellServices& s = services_;
  scanStart_ = std::make_unique<ScanStart>(ScanStartServices{*s.fs, *s.regional, *s.dialogs, workState_, s.dataFolder},
                                           *scanDisplay_);
  treeWindows_ = std::make_unique<FrmTreeFactory>(this, *s.launcher, *s.dialogs);
  treeLaunch_ = std::make_unique<TreeLaunch>(
      TreeLaunchServices{workState_, *s.fs, *s.regional, *s.dialogs, s.dataFolder, s.AssetPath}, *treeDisplay_,
      *treeWindows_, scanStart_->Names());
  PlaceOnScreen();
  RestorePlace();
  LoadStartUpState();
}

frmDriveInfo::~frmDriveInfo() = default;

void frmDriveInfo::LoadStartUpState() {
  settingsPath_ = services_.dataFolder + kSettingsFileName;
  try {
    std::string problem;
    settings_ = LoadSettings(*services_.fs, settingsPath_, &problem);
    if (!problem.empty()) services_.dialogs->Message(problem);
  } catch (const SystemError& e) {
    // Quarro can run without its settings: sounds stay off, margins 0.
    settings_ = SettingsRec{};
    services_.dialogs->Message("Quarro cannot read or create its settings file " + settingsPath_ + " (" + e.Message() +
                               "). Sounds stay off, and changed settings will not be kept.");
  }

  if (!services_.driveProblems.empty()) {
    std::string text = "Quarro leaves out these lines of its drive list:";
    for (const std::string& problem : services_.driveProblems) text += "\n" + problem;
    services_.dialogs->Message(text);
  }

  soundOn_ = settings_.soundOn == 1;
  soundAction_->setText(QString::fromLatin1(soundOn_ ? kCaptionSoundOff : kCaptionSoundOn));
  helpFile_ = services_.AssetPath + kHelpFileName;

  // Column 0 of the preview is twice the list's width, so long lines can be
  // scrolled to; the widths are not changed by later resizing.
  const int columnTwips = 2 * twips_.FromPx(previewList_->width());
  preview_->SetLineSize(QSize(twips_.Px(columnTwips), QFontMetrics(previewList_->font()).height() + 2));

  if (soundOn_) PlayCue(kCueIntro);

  static const char* const kClockFiles[4] = {"clock1.bmp", "clock2.bmp", "clock3.bmp", "clock4.bmp"};
  for (std::size_t i = 0; i < clockFrames_.size(); ++i) clockFrames_[i] = LoadPicture(kClockFiles[i]);

  SetStatus("");
  SetOutcome("Idle", TitleBarColour());
  ShowIntroWhileNoRun();
  clockTimer_->start();
}

QPixmap frmDriveInfo::LoadPicture(const char* fileName) const {
  // A missing picture leaves the control without one; the program goes on.
  return QPixmap(Text(services_.AssetPath + fileName));
}

RunHost& frmDriveInfo::Host() { return *runDisplay_; }

// ---- What the window shows ----------------------------------------------------

void frmDriveInfo::SetMode(WindowMode mode) {
  mode_ = mode;
  if (mode == WindowMode::DrivePanel) drivePanel_->show();
  if (mode == WindowMode::TreePanel) treePanel_->show();
  ParkFocus(false);
  previewList_->setVisible(mode == WindowMode::Preview);
  drivePanel_->setVisible(mode == WindowMode::DrivePanel);
  // The tree panel opens over the preview list, wherever it was designed.
  if (mode == WindowMode::TreePanel) Place(treePanel_, 240, 1200, 3975, 2415);
  treePanel_->setVisible(mode == WindowMode::TreePanel);
  if (mode == WindowMode::DrivePanel) drivePanel_->raise();
  if (mode == WindowMode::TreePanel) treePanel_->raise();
  ShowIntroWhileNoRun();
}

void frmDriveInfo::ShowIntroWhileNoRun() {
  const bool show = !runStarted_ && (mode_ == WindowMode::Blank || mode_ == WindowMode::Preview);
  intro_->setVisible(show);
  if (show) intro_->raise();
}

void frmDriveInfo::EndIntro() {
  runStarted_ = true;
  intro_->hide();
}

void frmDriveInfo::ParkFocus(bool disablingRunControls) {
  QWidget* focus = focusWidget();
  const bool inPanel = focus != nullptr && (drivePanel_->isAncestorOf(focus) || treePanel_->isAncestorOf(focus));
  const bool onRunControl = focus == findChangesButton_ || focus == addsDeletesBox_ || focus == sizeDateBox_ ||
                            focus == initializeBox_;
  if (mode_ == WindowMode::DrivePanel) {
    driveList_->setFocus();
  } else if (mode_ == WindowMode::TreePanel) {
    treeDriveList_->setFocus();
  } else if (focus == nullptr || inPanel || (disablingRunControls && onRunControl) || !focus->isEnabled()) {
    centralWidget()->setFocus();
  }
}

void frmDriveInfo::SetRunControlsEnabled(bool enabled) {
  if (!enabled) ParkFocus(true);
  for (QWidget* w : {static_cast<QWidget*>(addsDeletesBox_), static_cast<QWidget*>(initializeBox_),
                     static_cast<QWidget*>(sizeDateBox_), static_cast<QWidget*>(findChangesButton_)}) {
    w->setEnabled(enabled);
  }
  infoOnlyAction_->setEnabled(enabled);
  optionsMenu_->menuAction()->setEnabled(enabled);
  printMenu_->menuAction()->setEnabled(enabled);
  if (!enabled) return;
  UpdateSpaceCommand();  // a run may have left the drive's first history
  QWidget* focus = focusWidget();
  if (mode_ != WindowMode::DrivePanel && mode_ != WindowMode::TreePanel &&
      (focus == nullptr || focus == centralWidget())) {
    findChangesButton_->setFocus();
  }
  if (cancelUnwinding_ && !workState_.Busy()) {
    cancelUnwinding_ = false;
    unwoundAt_.start();
  }
}

void frmDriveInfo::SetExitButtonBusy(bool busy) {
  if (busy) {
    exitButton_->setIcon(QIcon(OnButtonFace(LoadPicture("cxl.bmp"))));
    exitButton_->setText(QString());
  } else {
    exitButton_->setIcon(QIcon(Text(services_.AssetPath + "stop.ico")));
    exitButton_->setText(QString::fromLatin1(kExitCaption));
  }
}

void frmDriveInfo::SetWaitPointer(bool wait) { wait ? setCursor(Qt::BusyCursor) : unsetCursor(); }

void frmDriveInfo::ShowClock() {
  actionLabel_->hide();
  busyClock_->show();
}

void frmDriveInfo::ShowOutcome() {
  actionLabel_->show();
  busyClock_->hide();
}

void frmDriveInfo::SetOutcome(std::string_view word, QColor colour) {
  QPalette p = actionLabel_->palette();
  p.setColor(QPalette::WindowText, colour);
  actionLabel_->setPalette(p);
  actionLabel_->setText(Text(word));
}

QColor frmDriveInfo::TitleBarColour() const {
  // The nearest the toolkit has to the active title bar: the highlight
  // colour, which follows the user's colour settings as well.
  return QApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

void frmDriveInfo::SetClockTimer(bool on) { on ? clockTimer_->start() : clockTimer_->stop(); }

void frmDriveInfo::TurnClock() {
  ++clockStep_;
  // A frame that could not be loaded shows as an empty picture.
  busyClock_->setPixmap(clockFrames_[static_cast<std::size_t>(clockStep_ - 1)]);
  if (clockStep_ > 3) clockStep_ = 0;
}

void frmDriveInfo::SetStatus(std::string_view text) { status_->Show(text); }

void frmDriveInfo::PublishPreview(bool now) {
  status_->ShowPending(now);
  feed_->Publish(now);
}

void frmDriveInfo::PlayCue(std::string_view wavName) {
  if (soundOn_) services_.sound->Play(services_.AssetPath + std::string(wavName));
}

void frmDriveInfo::ShowCancelled(bool blankPreview) {
  SetRunControlsEnabled(true);
  ShowOutcome();
  SetOutcome("Canceled", kOutcomeRed);
  PlayCue(kCueCancel);
  SetExitButtonBusy(false);
  if (blankPreview) {
    // The lines stay, blank, so the list keeps its length.
    preview_->Blank();
    PublishPreview(true);
  }
  SetStatus(kCancelledStatus);
}

void frmDriveInfo::ShowFailed(std::string_view message) {
  ShowOutcome();
  SetOutcome("Failed", kOutcomeRed);
  SetStatus(message.substr(0, message.find_first_of("\r\n")));
}

void frmDriveInfo::SetCurrentReport(std::string path, std::string title) {
  reportPath_ = std::move(path);
  reportTitle_ = std::move(title);
}

const Drive* frmDriveInfo::ChosenScanDrive() const {
  const int i = driveList_->currentIndex();
  if (i < 0 || static_cast<std::size_t>(i) >= services_.drives.size()) return nullptr;
  return &services_.drives[static_cast<std::size_t>(i)];
}

CompareOptions frmDriveInfo::Options() const {
  return CompareOptions{sizeDateBox_->isChecked(), addsDeletesBox_->isChecked()};
}

// ---- Find Changes and Exit ------------------------------------------------------

void frmDriveInfo::OpenDrivePanel() {
  SetMode(WindowMode::DrivePanel);
  SetRunControlsEnabled(false);
}

void frmDriveInfo::CancelDrivePanel() {
  PlayCue(kCueCancel);
  SetMode(WindowMode::Preview);
  SetRunControlsEnabled(true);
}

void frmDriveInfo::ShowChosenDriveFolder() {
  const Drive* drive = ChosenScanDrive();
  driveFolder_->SetFullText(drive ? Text(drive->root) : QString());
  const auto mapped = ReadDriveMap(services_.dataFolder).mappings;
  const bool isMapped = drive != nullptr && std::any_of(mapped.begin(), mapped.end(), [drive](const DriveMapping& m) {
                          return m.letter == drive->letter && m.folder == drive->root;
                        });
  removeDriveButton_->setEnabled(isMapped);
  UpdateSpaceCommand();
}

void frmDriveInfo::AddFolderAsDrive() {
  const std::optional<std::string> folder = services_.dialogs->ChooseFolder("Choose a Folder to Use as a Drive",
                                                                            services_.dataFolder);
  if (!folder) return;
  const std::optional<char> letter = NextFreeLetter(services_.drives);
  if (!letter) {
    services_.dialogs->Message("Every drive letter from d: to z: is in use. Remove a folder drive first.");
    return;
  }
  const std::string listFile = services_.dataFolder + kDriveMapFileName;
  try {
    AddDriveMapping(*services_.fs, services_.dataFolder, DriveMapping{*letter, *folder});
  } catch (const SystemError& e) {
    services_.dialogs->Message("Quarro cannot write its drive list " + listFile + " (" + e.Message() +
                               "). The folder was not added.");
    return;
  }
  Drive drive{*letter, DriveText(*letter, *folder), *folder};
  SetStatus(drive.text + " is the folder " + *folder);
  auto& drives = services_.drives;
  drives.insert(std::upper_bound(drives.begin(), drives.end(), drive,
                                 [](const Drive& a, const Drive& b) { return a.letter < b.letter; }),
                std::move(drive));
  FillDriveLists(*letter);
}

void frmDriveInfo::RemoveMappedDrive() {
  const Drive* drive = ChosenScanDrive();
  if (drive == nullptr) return;
  const char letter = drive->letter;
  const std::string text = drive->text;
  try {
    RemoveDriveMapping(*services_.fs, services_.dataFolder, letter);
  } catch (const SystemError& e) {
    services_.dialogs->Message("Quarro cannot write its drive list " + services_.dataFolder + kDriveMapFileName + " (" +
                               e.Message() + "). The drive was not removed.");
    return;
  }
  // Its snapshot and reports stay in the program folder.
  std::erase_if(services_.drives, [letter](const Drive& d) { return d.letter == letter; });
  SetStatus(text + " was removed from the drive list");
  FillDriveLists(std::nullopt);
}

void frmDriveInfo::StartScanOfChosenDrive() { scanStart_->Start(ChosenScanDrive()); }

bool frmDriveInfo::ExitClickIgnored() const {
  if (workState_.State() == RunState::Cancel) return true;
  // Only a click that would end the program waits: a new run can be
  // stopped at once.
  return !workState_.Busy() && unwoundAt_.isValid() && unwoundAt_.elapsed() < QApplication::doubleClickInterval();
}

void frmDriveInfo::ExitClicked() {
  if (ExitClickIgnored()) return;
  const QuitAction action = workState_.StopOrEnd();
  if (action != QuitAction::EndProgram) cancelUnwinding_ = true;
  switch (action) {
    case QuitAction::EndProgram: EndProgram(); break;
    case QuitAction::CancelTree:
      // The tree's load sees the token at its next pause and shows no window.
      ShowCancelled(false);
      SetMode(WindowMode::Preview);
      break;
    case QuitAction::CancelScan: ShowCancelled(true); break;
  }
}

void frmDriveInfo::EndProgram() {
  ending_ = true;
  RememberPlace();
  // Work still under way (an initialize run for the tree, which leaves Exit
  // as it is) unwinds at its next pause and closes its files.
  workState_.Ending();
  if (services_.endProgram) services_.endProgram();
}

void frmDriveInfo::closeEvent(QCloseEvent* event) {
  if (ending_) {
    event->accept();
    return;
  }
  if (workState_.Busy()) {
    // Closing the frame while work runs cancels it first, as the Exit button
    // does; the window closes once the work has unwound.
    event->ignore();
    if (workState_.State() != RunState::Cancel) ExitClicked();
    QTimer::singleShot(0, this, &frmDriveInfo::CloseWhenIdle);
    return;
  }
  EndProgram();
  event->accept();
}

void frmDriveInfo::CloseWhenIdle() {
  if (workState_.Busy()) {
    QTimer::singleShot(100, this, &frmDriveInfo::CloseWhenIdle);
    return;
  }
  close();
}

// ---- Options -----------------------------------------------------------------

void frmDriveInfo::ShowBoxesForInitialize() {
  const bool initialize = initializeBox_->isChecked();
  addsDeletesBox_->setVisible(!initialize);
  sizeDateBox_->setVisible(!initialize);
}

void frmDriveInfo::UncheckInitializeWhenChecked(bool checked) {
  if (checked) initializeBox_->setChecked(false);
}

void frmDriveInfo::ToggleInfoOnly() {
  infoOnly_ = !infoOnly_;
  infoOnlyAction_->setChecked(infoOnly_);
  if (infoOnly_) initializeBox_->setChecked(false);
  initializeBox_->setEnabled(!infoOnly_);
}

void frmDriveInfo::ToggleSounds() {
  const bool on = !soundOn_;
  try {
    StoreSoundSetting(*services_.fs, settingsPath_, on, settings_);
  } catch (const SystemError& e) {
    services_.dialogs->Message("Quarro cannot write its settings file " + settingsPath_ + " (" + e.Message() +
                               "). The sounds are turned " + (on ? "on" : "off") +
                               " until Quarro ends, but this will not be remembered.");
  }
  soundOn_ = on;
  soundAction_->setText(QString::fromLatin1(soundOn_ ? kCaptionSoundOff : kCaptionSoundOn));
}

// ---- The space tree ------------------------------------------------------------

void frmDriveInfo::OpenTreePanel() { treeLaunch_->ShowDrivePanel(); }

void frmDriveInfo::CancelTreePanel() { treeLaunch_->Nevermind(); }

void frmDriveInfo::ShowTreeOfChosenDrive() {
  const QString letter = treeDriveList_->currentData().toString();
  const Drive* drive = letter.isEmpty() ? nullptr : FindDrive(services_.drives, letter.at(0).toLatin1());
  if (drive != nullptr) treeLaunch_->Continue(*drive);
}

// ---- Printing and help ---------------------------------------------------------

ReportCommands frmDriveInfo::Reports() {
  ReportCommands commands(
      *services_.printers, *services_.dialogs, settings_, services_.dataFolder,
      [this](std::string_view text) { SetStatus(text); }, [this](std::string_view wav) { PlayCue(wav); });
  commands.ShowProgressWith([this] { return std::make_unique<QtPrintProgress>(this); });
  return commands;
}

void frmDriveInfo::PrintCurrentReport() { Reports().PrintCurrentReport(reportPath_, reportTitle_); }

void frmDriveInfo::PrintPreviousReport() { Reports().PrintPreviousReport(); }

void frmDriveInfo::OpenPrinterOptions() {
  ShowPrinterOptions(this, *services_.printers, settings_, *services_.regional, *services_.fs, settingsPath_,
                     *services_.dialogs, [this](std::string_view text) { SetStatus(text); });
}

void frmDriveInfo::ShowHelpContents() { services_.help->ShowContents(helpFile_); }

void frmDriveInfo::ShowHelpTopic() { services_.help->ShowTopic(helpFile_, kMainHelpContext); }

void frmDriveInfo::ShowAbout() {
  if (about_ == nullptr) about_ = new frmAbout(twips_, this);
  about_->show();
  about_->raise();
  about_->activateWindow();
}

// ---- The window's own events -----------------------------------------------------

void frmDriveInfo::FitPreviewToWindow() {
  const QRect frame = frameGeometry();
  const TwipSize outer{twips_.FromPx(frame.width()), twips_.FromPx(frame.height())};
  const TwipSize current{twips_.FromPx(previewList_->width()), twips_.FromPx(previewList_->height())};
  const TwipSize size = PreviewSizeForWindow(outer, current);
  if (size == current) return;
  previewList_->resize(twips_.Px(size.width), twips_.Px(size.height));
  PlaceFindBar();
}

void frmDriveInfo::RestorePlace() {
  const std::unique_ptr<QSettings> store = OpenWindowPlaceStore(services_.windowPlaceFile);
  const std::optional<WindowPlace> place = LoadWindowPlace(*store);
  if (!place) return;
  resize(place->normal.size().expandedTo(minimumSizeHint()));
  QList<QRect> screens;
  for (const QScreen* screen : QGuiApplication::screens()) screens.push_back(screen->availableGeometry());
  // Off every screen (a monitor since removed): the window stays centred.
  if (TopEdgeOnSomeScreen(QRect(place->normal.topLeft(), size()), screens)) move(place->normal.topLeft());
  if (place->maximised) setWindowState(windowState() | Qt::WindowMaximized);
}

void frmDriveInfo::RememberPlace() {
  const bool maximised = isMaximized();
  // The frame's corner as move() takes it, with the size of the window when
  // it is not maximised.
  const QRect normal = maximised ? normalGeometry() : geometry();
  const QPoint frameOffset = geometry().topLeft() - pos();
  const std::unique_ptr<QSettings> store = OpenWindowPlaceStore(services_.windowPlaceFile);
  StoreWindowPlace(*store, WindowPlace{QRect(normal.topLeft() - frameOffset, normal.size()), maximised});
}

void frmDriveInfo::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FitPreviewToWindow();
}

void frmDriveInfo::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (firstShow_) {
    firstShow_ = false;
    FitPreviewToWindow();
  }
}

void frmDriveInfo::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) update();
}

}  // namespace quarro
