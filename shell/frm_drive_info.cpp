/*
 * Builds the main window and turns its clicks, menu commands and close requests into scans, tree
 * views, prints and dialogs. ScanStart and TreeLaunch do the long work and reach the window
 * through host objects built on WindowActions. The shared workState_ says whether work runs; the
 * handlers for Exit, closing, the find bar and the exclusions ask it before they act. view_ says
 * what the body shows, and ShowView keeps visibility and focus in step with it. Events are let run
 * during work, so a handler can be entered while a run is still on the stack.
 */
#include "shell/frm_drive_info.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/api/error.h"
#include "platform/drives.h"
#include "report/frm_sel_print.h"
#include "report/print_commands.h"
#include "report/qt_print_progress.h"
#include "runs/scan_start.h"
#include "shell/drive_lists.h"
#include "shell/drive_panels.h"
#include "shell/exclusions_dialog.h"
#include "shell/form_resources.h"
#include "shell/frm_about.h"
#include "shell/guarded_application.h"
#include "shell/option_boxes.h"
#include "shell/preview_model.h"
#include "shell/preview_pane.h"
#include "shell/run_indicator.h"
#include "shell/ui_fonts.h"
#include "shell/ui_parts.h"
#include "shell/window_memory.h"
#include "shell/window_run_host.h"
#include "tree/folder_path.h"
#include "tree/frm_tree.h"
#include "tree/tree_launch.h"

namespace quarro {
namespace {

// Takes the length from the view, which need not end in a null character, and reads the bytes in
// the system's local encoding.
QString Text(std::string_view s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }

PictureButton* BigButton(QWidget* parent, const char* name, const char* tooltip, const char* caption, int iconSide) {
  auto* b = new PictureButton(parent, name, QString::fromLatin1(tooltip));
  b->setText(QString::fromLatin1(caption));
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  b->setIconSize(QSize(iconSide, iconSide));
  return b;
}

}  // namespace

// The order matters: the pictures are registered before the first icon is loaded, the widgets
// exist before they are connected, and the hosts come after the body because they hold references
// to its parts.
frmDriveInfo::frmDriveInfo(ShellServices services, QWidget* parent)
    : QMainWindow(parent),
      services_(std::move(services)),
      twips_(QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInch() : 96.0),
      previewModel_(new PreviewModel(this)) {
  InitFormResources();
  SetUpWindow();
  BuildMenus();
  BuildBody();
  ConnectControls();

  // The parameter was moved from in the initialiser list, so the services are read from the member
  // from here on.
  const ShellServices& s = services_;
  WindowActions& actions = *this;
  runHost_ = std::make_unique<WindowRunHost>(actions, *indicator_, *preview_, *boxes_);
  scanHost_ = std::make_unique<WindowScanStartHost>(actions, *runHost_, *indicator_, *preview_, *boxes_);
  scanStart_ = std::make_unique<ScanStart>(ScanStartServices{*s.fs, *s.regional, *s.dialogs, workState_, s.dataFolder},
                                           *scanHost_);
  // scanStart_ must exist by now: the tree's host refers to it, and TreeLaunch below takes the
  // names it holds.
  treeHost_ = std::make_unique<WindowTreeLaunchHost>(actions, *indicator_, *scanPanel_, *treePanel_, *scanStart_);
  treeWindows_ = std::make_unique<FrmTreeFactory>(this, *s.launcher, *s.dialogs);
  treeLaunch_ = std::make_unique<TreeLaunch>(
      TreeLaunchServices{workState_, *s.fs, *s.regional, *s.dialogs, s.dataFolder, s.AssetPath}, *treeHost_,
      *treeWindows_, scanStart_->Names());
  driveLists_ = new DriveLists(services_, *scanPanel_, *treePanel_,
                               DriveLists::Callbacks{[this] { return workState_.Busy(); },
                                                     [this](std::string_view text) { indicator_->SetStatus(text); },
                                                     [this] {
                                                       // A call that comes while DriveLists is still being
                                                       // constructed finds driveLists_ not yet assigned and
                                                       // is skipped; the UpdateSpaceCommand right after the
                                                       // construction makes up for it.
                                                       if (driveLists_ != nullptr) UpdateSpaceCommand();
                                                     }},
                               this);
  UpdateSpaceCommand();
  RestorePlace();
  LoadStartUpState();
}

// Defined here, where the types held by the unique_ptr members are complete, as deleting them
// requires.
frmDriveInfo::~frmDriveInfo() = default;

// ---- Building the window ---------------------------------------------------------

void frmDriveInfo::SetUpWindow() {
  setObjectName("frmDriveInfo");
  setWindowTitle(QString::fromLatin1(kMainCaption));
  setWindowIcon(QIcon(QStringLiteral(":/form/quarro.ico")));
  setFont(UiFont(kArialFamilies, 9.75, false));
  setPalette(GreyPalette(palette()));
  setAutoFillBackground(true);
}

void frmDriveInfo::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("menuBar");

  printMenu_ = bar->addMenu(QStringLiteral("&Print"));
  printMenu_->setObjectName("mnuPrint");
  printCurrentAction_ = MenuItem(printMenu_, "mnuCurRep", "Current &Report");
  // Stays grey until EnableCurrentReport, since there is no report of this session to print yet.
  printCurrentAction_->setEnabled(false);
  printPreviousAction_ = MenuItem(printMenu_, "mnuPrevRep", "&Previous Report");
  printerOptionsAction_ = MenuItem(printMenu_, "mnuSetup", "Printer &Options");

  optionsMenu_ = bar->addMenu(QStringLiteral("&Options"));
  optionsMenu_->setObjectName("mnuOptions");
  treeAction_ = MenuItem(optionsMenu_, "mnuTree", "Show &Directory Space Tree");
  spaceAction_ = MenuItem(optionsMenu_, "mnuSpace", "&Where Did the Space Go?");
  // The caption names what the command will do, not the present state: "on" is offered while the
  // sounds are off. LoadStartUpState sets it again once the settings are known.
  soundAction_ = MenuItem(optionsMenu_, "mnuSound", kCaptionSoundOn);
  infoOnlyAction_ = MenuItem(optionsMenu_, "mneInfoOnly", "Next Run is &View Info Only (Please See Help Topic)");
  infoOnlyAction_->setCheckable(true);
  infoOnlyAction_->setChecked(false);

  helpMenu_ = bar->addMenu(QStringLiteral("&Help"));
  helpMenu_->setObjectName("mnuHelp");
  helpContentsAction_ = MenuItem(helpMenu_, "hlpCont", "&Contents");
  aboutAction_ = MenuItem(helpMenu_, "hlpAbout", "&About");
}

void frmDriveInfo::BuildBody() {
  auto* client = new QWidget(this);
  client->setObjectName("client");
  setCentralWidget(client);

  findChangesButton_ = BigButton(client, "cmdUpdate", "Begins the Search Process", "Find Changes", 32);
  QIcon update = ButtonIcon(QStringLiteral(":/form/update.bmp"));
  // The icon carries its own picture for the disabled state; otherwise Qt would derive a greyed
  // one from the normal picture.
  update.addPixmap(OnButtonFace(QPixmap(QStringLiteral(":/form/update_off.bmp"))), QIcon::Disabled);
  findChangesButton_->setIcon(update);
  exitButton_ = BigButton(client, "QuitBut", "Stops a Search OR Exits", kExitCaption, 44);
  exitButton_->setIcon(ButtonIcon(QStringLiteral(":/form/exit.bmp")));
  // The two buttons are of one size, the designed one or what their
  // captions need at the user's font size.
  const QSize buttonSize = findChangesButton_->sizeHint()
                               .expandedTo(exitButton_->sizeHint())
                               .expandedTo(QSize(twips_.Px(1575), twips_.Px(855)));
  // A minimum, not a fixed size: at 96 dpi at least 105 x 57 pixels, more with large fonts. It
  // also keeps Exit from shrinking when SetBusyLook takes its caption away.
  for (QToolButton* b : {findChangesButton_, exitButton_}) b->setMinimumSize(buttonSize);
  boxes_ = new OptionBoxes(client);
  indicator_ = new RunIndicator(twips_, client);
  setStatusBar(indicator_->StatusBar());

  preview_ = new PreviewPane(*previewModel_, client);
  preview_->SetShown(false);
  preview_->SetFolderOpener([this](std::string_view folder) { OpenFolderOfChange(folder); });

  intro_ = new QLabel(client);
  intro_->setObjectName("lblIntro");
  intro_->setWordWrap(true);
  intro_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  intro_->setTextFormat(Qt::PlainText);
  intro_->setContentsMargins(twips_.Px(240), twips_.Px(240), twips_.Px(240), 0);
  // The text holds curly quotes and an ellipsis as UTF-8, which the fromLatin1 used for the other
  // captions would garble.
  intro_->setText(QString::fromUtf8(
      "Find Changes walks a drive and lists every file that was added, deleted, grew, shrank or got a new date "
      "since that drive's last run, and writes the same lines to a report you name. The first run of a drive "
      "makes its snapshot, so it has nothing to compare yet and lists no changes. The drive list offers this "
      "computer's drives and the folders named in drives.txt in Quarro's data folder; \u201CAdd Folder as "
      "Drive\u2026\u201D "
      "in the drive panel adds one."));
  intro_->hide();

  scanPanel_ = new ScanDrivePanel(twips_, client);
  treePanel_ = new TreeDrivePanel(twips_, client);

  // The buttons, the boxes and the corner along the top; below them the
  // preview, or a drive panel in its top left corner.
  auto* top = new QHBoxLayout;
  top->setSpacing(twips_.Px(105));
  top->addWidget(findChangesButton_, 0, Qt::AlignTop);
  top->addWidget(exitButton_, 0, Qt::AlignTop);
  top->addSpacing(twips_.Px(360));
  top->addWidget(boxes_, 0, Qt::AlignTop);
  top->addStretch(1);
  top->addWidget(indicator_, 0, Qt::AlignTop);

  auto* body = new QGridLayout;
  // The preview, the intro and both drive panels share this one cell, so what is seen depends on
  // which are visible and which is on top. The first two fill the cell; the panels, being aligned,
  // keep their own size.
  body->addWidget(preview_, 0, 0);
  body->addWidget(intro_, 0, 0);
  body->addWidget(scanPanel_, 0, 0, Qt::AlignLeft | Qt::AlignTop);
  body->addWidget(treePanel_, 0, 0, Qt::AlignLeft | Qt::AlignTop);
  // The body keeps at least the room the panels were designed in.
  body->setRowMinimumHeight(0, twips_.Px(2895));
  // At 96 dpi this and the row height above reserve 384 x 193 pixels, so the window does not jump
  // when a panel takes the preview's place.
  body->setColumnMinimumWidth(0, twips_.Px(5760));

  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(twips_.Px(240), twips_.Px(120), twips_.Px(240), twips_.Px(120));
  column->setSpacing(twips_.Px(225));
  column->addLayout(top);
  // The stretch of 1 gives spare height to the body, while the row of buttons keeps its own.
  column->addLayout(body, 1);

  // The designed outer size, centred on the screen.
  resize(twips_.Px(8460), twips_.Px(6225));
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // On a screen smaller than the designed size the window shrinks to the available area, which
    // leaves out task bars. Centring must follow, because it uses the final size: a 564 x 415
    // window in an area of 1920 x 1040 at 0, 0 goes to 678, 312. RestorePlace may move it again.
    resize(size().boundedTo(area.size()));
    move(area.center() - rect().center());
  }
}

void frmDriveInfo::ConnectControls() {
  connect(findChangesButton_, &QToolButton::clicked, this, Guarded(this, &frmDriveInfo::OpenDrivePanel));
  // Exit needs both signals: the press notes whether work was running, and the click, which comes
  // on release, acts on that note.
  connect(exitButton_, &QToolButton::pressed, this, Guarded(this, &frmDriveInfo::ExitPressed));
  connect(exitButton_, &QToolButton::clicked, this, Guarded(this, &frmDriveInfo::ExitClicked));
  connect(scanPanel_, &ScanDrivePanel::continued, this, Guarded(this, &frmDriveInfo::StartScanOfChosenDrive));
  connect(scanPanel_, &ScanDrivePanel::cancelled, this, Guarded(this, &frmDriveInfo::CancelDrivePanel));
  connect(scanPanel_, &ScanDrivePanel::exclusionsAsked, this, Guarded(this, &frmDriveInfo::EditExclusions));
  connect(treePanel_, &TreeDrivePanel::continued, this, Guarded(this, &frmDriveInfo::ShowTreeOfChosenDrive));
  connect(treePanel_, &TreeDrivePanel::cancelled, this, Guarded(this, &frmDriveInfo::CancelTreePanel));

  connect(soundAction_, &QAction::triggered, this, Guarded(this, &frmDriveInfo::ToggleSounds));
  connect(infoOnlyAction_, &QAction::triggered, this, Guarded(this, &frmDriveInfo::ToggleInfoOnly));
  connect(treeAction_, &QAction::triggered, this, Guarded(this, &frmDriveInfo::OpenTreePanel));
  connect(spaceAction_, &QAction::triggered, this, Guarded(this, &frmDriveInfo::ShowSpaceWindow));
  connect(printCurrentAction_, &QAction::triggered, this, Guarded(this, &frmDriveInfo::PrintCurrentReport));
  connect(printPreviousAction_, &QAction::triggered, this, Guarded(this, &frmDriveInfo::PrintPreviousReport));
  connect(printerOptionsAction_, &QAction::triggered, this, Guarded(this, &frmDriveInfo::OpenPrinterOptions));
  connect(helpContentsAction_, &QAction::triggered, this, Guarded(this, &frmDriveInfo::ShowHelpContents));
  connect(aboutAction_, &QAction::triggered, this, Guarded(this, &frmDriveInfo::ShowAbout));

  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
  f1->setObjectName("helpKey");
  // The key works wherever the focus is in this window, but not while another window is active.
  f1->setContext(Qt::WindowShortcut);
  connect(f1, &QShortcut::activated, this, Guarded(this, &frmDriveInfo::ShowHelpTopic));
  auto* find = new QShortcut(QKeySequence::Find, this);
  find->setObjectName("findKey");
  find->setContext(Qt::WindowShortcut);
  connect(find, &QShortcut::activated, this, Guarded(this, &frmDriveInfo::OpenFindBar));
}

void frmDriveInfo::LoadStartUpState() {
  settingsPath_ = services_.dataFolder + kSettingsFileName;
  try {
    std::string problem;
    settings_ = LoadSettings(*services_.fs, settingsPath_, &problem);
    // A problem reported this way still leaves usable settings, unlike the SystemError below,
    // which leaves none.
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

  // Just the value 1 turns the sounds on; any other number in the file counts as off.
  soundOn_ = settings_.soundOn == 1;
  soundAction_->setText(QString::fromLatin1(soundOn_ ? kCaptionSoundOff : kCaptionSoundOn));
  helpFile_ = services_.AssetPath + kHelpFileName;
  if (soundOn_) PlayCue(kCueIntro);

  indicator_->LoadClockFrames(services_.AssetPath);
  indicator_->SetStatus("");
  indicator_->SetOutcome("Idle", RunIndicator::TitleBarColour());
  ShowIntroWhileNoRun();
  indicator_->SetClockTurning(true);
}

RunHost& frmDriveInfo::Host() { return *runHost_; }

const std::vector<Drive>& frmDriveInfo::Drives() const { return driveLists_->Drives(); }

// ---- What the window shows ----------------------------------------------------

void frmDriveInfo::ShowView(MainView view) {
  // view_ is set first because ParkFocus reads it. A panel about to open is shown before the focus
  // moves, as a hidden list cannot take it, and the old view is hidden last; hiding a widget that
  // has the focus would make Qt pass it to a neighbour of its own choice.
  view_ = view;
  if (view == MainView::DrivePanel) scanPanel_->show();
  if (view == MainView::TreePanel) treePanel_->show();
  ParkFocus(false);
  preview_->SetShown(view == MainView::Preview);
  scanPanel_->setVisible(view == MainView::DrivePanel);
  treePanel_->setVisible(view == MainView::TreePanel);
  ShowIntroWhileNoRun();
}

void frmDriveInfo::ShowIntroWhileNoRun() {
  // The preview counts as well as the blank view: cancelling the drive panel before the first run
  // leads to the empty preview, and the intro has to come back over it.
  const bool show = !runStarted_ && (view_ == MainView::Blank || view_ == MainView::Preview);
  intro_->setVisible(show);
  if (show) intro_->raise();
}

void frmDriveInfo::EndIntro() {
  // With this set, later calls of ShowView keep the intro hidden too; hiding the label alone would
  // not last.
  runStarted_ = true;
  intro_->hide();
}

// Moves the focus off a widget that is about to be hidden or disabled. An open panel's list comes
// first; otherwise the focus moves just when it is nowhere, in a panel, on a disabled widget, or
// on a run control about to be disabled. With the focus on Find Changes and no panel open, false
// leaves it there and true moves it away.
void frmDriveInfo::ParkFocus(bool disablingRunControls) {
  // This is the window's own focus widget, which is known even while another window is active.
  QWidget* focus = focusWidget();
  const bool inPanel = focus != nullptr && (scanPanel_->isAncestorOf(focus) || treePanel_->isAncestorOf(focus));
  const bool onRunControl = focus == findChangesButton_ || boxes_->HasFocusedBox();
  if (view_ == MainView::DrivePanel) {
    scanPanel_->List().setFocus();
  } else if (view_ == MainView::TreePanel) {
    treePanel_->List().setFocus();
  } else if (focus == nullptr || inPanel || (disablingRunControls && onRunControl) || !focus->isEnabled()) {
    // The client area serves as a parking place: SetRunControlsEnabled recognises the focus there
    // and hands it on to Find Changes.
    centralWidget()->setFocus();
  }
}

// Disabling just parks the focus and greys the controls. Enabling does more, since it also marks
// the end of work: it updates the space command, brings the focus back and tells the drive lists.
// It can be called while cancelled work is still unwinding, so the last steps ask workState_
// again.
void frmDriveInfo::SetRunControlsEnabled(bool enabled) {
  if (!enabled) ParkFocus(true);
  boxes_->SetBoxesEnabled(enabled);
  findChangesButton_->setEnabled(enabled);
  infoOnlyAction_->setEnabled(enabled);
  optionsMenu_->menuAction()->setEnabled(enabled);
  printMenu_->menuAction()->setEnabled(enabled);
  if (!enabled) return;
  UpdateSpaceCommand();  // a run may have left the drive's first history
  QWidget* focus = focusWidget();
  if (view_ != MainView::DrivePanel && view_ != MainView::TreePanel && (focus == nullptr || focus == centralWidget())) {
    findChangesButton_->setFocus();
  }
  // Starts the clock that ExitClickIgnored reads, once for each stop. If the work is still busy
  // the flag stays set, and the next enabling call after it has unwound starts the clock.
  if (cancelUnwinding_ && !workState_.Busy()) {
    cancelUnwinding_ = false;
    unwoundAt_.start();
  }
  // Skipped while cancelled work still unwinds; the enabling call that finds the window idle does
  // it.
  if (!workState_.Busy()) driveLists_->WorkEnded();
}

void frmDriveInfo::SetStartersEnabled(bool enabled) {
  // Narrower than SetRunControlsEnabled: the option boxes and the focus stay as they are, and no
  // end-of-work steps follow.
  findChangesButton_->setEnabled(enabled);
  optionsMenu_->menuAction()->setEnabled(enabled);
  printMenu_->menuAction()->setEnabled(enabled);
}

void frmDriveInfo::SetBusyLook(bool busy) {
  // A run reads the list as it starts: no change of it may come in between.
  scanPanel_->SetExclusionsEnabled(!busy);
  if (busy) {
    // The file name is joined to AssetPath as it is, so AssetPath must end with a separator. The
    // look decides nothing: what a click does depends on workState_.
    exitButton_->setIcon(QIcon(OnButtonFace(QPixmap(Text(services_.AssetPath + "cxl.bmp")))));
    exitButton_->setText(QString());
  } else {
    exitButton_->setIcon(QIcon(Text(services_.AssetPath + "stop.ico")));
    exitButton_->setText(QString::fromLatin1(kExitCaption));
  }
}

// Calls are not counted: one false brings the normal pointer back, however many times true was
// passed before.
void frmDriveInfo::SetWaitPointer(bool wait) { wait ? setCursor(Qt::BusyCursor) : unsetCursor(); }

void frmDriveInfo::PublishPreview(bool now) {
  indicator_->ShowPendingStatus(now);
  preview_->Publish(now);
}

void frmDriveInfo::PlayCue(std::string_view wavName) {
  if (soundOn_) services_.sound->Play(services_.AssetPath + std::string(wavName));
}

// ExitClicked calls this as soon as the user stops work, so the window looks idle again although
// the work may still be unwinding.
void frmDriveInfo::ShowCancelled(bool blankPreview) {
  SetRunControlsEnabled(true);
  indicator_->ShowOutcome();
  indicator_->SetOutcome("Canceled", kOutcomeRed);
  PlayCue(kCueCancel);
  SetBusyLook(false);
  if (blankPreview) {
    // The lines stay, blank, so the list keeps its length.
    previewModel_->Blank();
    PublishPreview(true);
  }
  // Set last, after PublishPreview has had the indicator bring out its pending status.
  indicator_->SetStatus(kCancelledStatus);
}

void frmDriveInfo::ShowFailed(std::string_view message) {
  indicator_->ShowOutcome();
  indicator_->SetOutcome("Failed", kOutcomeRed);
  // The status line has room for one line, so the message is cut at its first line break: "Disk
  // full\r\nTry again" shows "Disk full". Without a break find_first_of gives npos and the whole
  // message is kept.
  indicator_->SetStatus(message.substr(0, message.find_first_of("\r\n")));
}

void frmDriveInfo::SetCurrentReport(std::string path, std::string title) {
  reportPath_ = std::move(path);
  reportTitle_ = std::move(title);
}

void frmDriveInfo::EnableCurrentReport() { printCurrentAction_->setEnabled(true); }

// The test is needed because the command is a toggle: called with the mode off, it would turn it
// on.
void frmDriveInfo::EndInfoOnly() {
  // The View Info Only command itself takes its check mark off and enables
  // "Initialize Info Only" again.
  if (infoOnly_) ToggleInfoOnly();
}

void frmDriveInfo::AfterRun() { RefreshSpaceWindow(); }

// Clicks and close requests are handled inside this call, so on return the work may have been
// cancelled and must check for that.
void frmDriveInfo::LetEventsRun() { services_.pump->LetEventsRun(); }

void frmDriveInfo::Message(std::string_view text) { services_.dialogs->Message(text); }

bool frmDriveInfo::AskYesNoDefaultNo(std::string_view question) {
  // Just an explicit Yes counts; any other answer is taken as No.
  return services_.dialogs->AskYesNo(question, Answer::No) == Answer::Yes;
}

// ---- Find Changes and Exit ------------------------------------------------------

void frmDriveInfo::OpenDrivePanel() {
  // The view changes first, so that disabling the controls puts the focus in the panel's list and
  // not on the client area.
  ShowView(MainView::DrivePanel);
  SetRunControlsEnabled(false);
}

void frmDriveInfo::CancelDrivePanel() {
  PlayCue(kCueCancel);
  // Leaving the panel parks the focus on the client area, and the enabling call then passes it to
  // Find Changes. In the other order view_ would still name the panel and the focus would not be
  // passed on.
  ShowView(MainView::Preview);
  SetRunControlsEnabled(true);
}

const Drive* frmDriveInfo::ChosenScanDrive() const { return driveLists_->ChosenScanDrive(); }

void frmDriveInfo::EditExclusions() {
  const Drive* drive = ChosenScanDrive();
  // Checked here as well as by the disabled button, so the list cannot change under a run that is
  // reading it.
  if (drive == nullptr || workState_.Busy()) return;
  ExclusionsDialog dialog(*services_.fs, services_.dataFolder, *drive, twips_, this);
  dialog.exec();
  scanPanel_->List().setFocus();
}

// Without a chosen drive this passes null, so Start has to handle that.
void frmDriveInfo::StartScanOfChosenDrive() { scanStart_->Start(ChosenScanDrive()); }

// Noted at the press because the work can end before the button is let go.
void frmDriveInfo::ExitPressed() { pressedWhileBusy_ = workState_.Busy(); }

// Decides whether a click on Exit does nothing. It changes no state, so ExitClicked must ask
// before it clears pressedWhileBusy_. The wait at the end catches the second click of a double
// click on Stop: with an interval of 400 ms, a click 250 ms after the work has unwound is dropped
// and one after 500 ms ends the program.
bool frmDriveInfo::ExitClickIgnored() const {
  // The stop is already under way; a second one would add nothing.
  if (workState_.State() == RunState::Cancel) return true;
  // A Stop pressed while work ran and let go after it ended stops nothing,
  // and must not end the program either.
  if (pressedWhileBusy_ && !workState_.Busy()) return true;
  // Only a click that would end the program waits: a new run can be
  // stopped at once.
  return !workState_.Busy() && unwoundAt_.isValid() && unwoundAt_.elapsed() < QApplication::doubleClickInterval();
}

void frmDriveInfo::ExitClicked() {
  const bool ignored = ExitClickIgnored();
  pressedWhileBusy_ = false;
  if (ignored) return;
  const QuitAction action = workState_.StopOrEnd();
  // Set before the switch, because ShowCancelled enables the controls and that call already looks
  // at this flag.
  if (action != QuitAction::EndProgram) cancelUnwinding_ = true;
  switch (action) {
    case QuitAction::EndProgram: EndProgram(); break;
    case QuitAction::CancelTree:
      // The tree's load sees the token at its next pause and shows no window.
      ShowCancelled(false);
      ShowView(MainView::Preview);
      break;
    // A cancelled scan blanks its half-made lines, while a cancelled tree leaves the preview of an
    // earlier run as it was.
    case QuitAction::CancelScan: ShowCancelled(true); break;
  }
}

void frmDriveInfo::EndProgram() {
  // Set first, so that a close event caused by ending the program is accepted at once and does not
  // come back here.
  ending_ = true;
  RememberPlace();
  // Work still under way (an initialize run for the tree, which leaves Exit
  // as it is) unwinds at its next pause and closes its files.
  workState_.Ending();
  // The callback is optional; calling an empty std::function would throw.
  if (services_.endProgram) services_.endProgram();
}

void frmDriveInfo::closeEvent(QCloseEvent* event) {
  if (ending_) {
    event->accept();
    return;
  }
  if (workState_.Busy()) {
    // Closing the frame while work runs cancels it first, as the Stop button
    // does; the window closes once the work has unwound.
    event->ignore();
    // A second close request during the unwinding does not stop the work again, but still leads to
    // the waiting below.
    if (workState_.State() != RunState::Cancel) {
      // Stands in for the press of the button that ExitClicked expects to have come before it.
      pressedWhileBusy_ = true;
      ExitClicked();
    }
    // Runs once this event has returned to the event loop. The window is the timer's context, so
    // nothing is called if it has been destroyed by then.
    QTimer::singleShot(0, this, &frmDriveInfo::CloseWhenIdle);
    return;
  }
  EndProgram();
  event->accept();
}

void frmDriveInfo::CloseWhenIdle() {
  if (workState_.Busy()) {
    // Looks again every 100 ms instead of blocking, as the work needs the event loop free to
    // unwind.
    QTimer::singleShot(100, this, &frmDriveInfo::CloseWhenIdle);
    return;
  }
  // Comes back to closeEvent, which now finds the window idle or already ending and accepts. This
  // path does not pass ExitClickIgnored, so the double-click wait does not hold it up.
  close();
}

// ---- Options -----------------------------------------------------------------

void frmDriveInfo::ToggleInfoOnly() {
  infoOnly_ = !infoOnly_;
  // A click has already flipped the check mark, but EndInfoOnly calls this without one, so the
  // mark is set to match in both cases. setChecked does not emit triggered, so this does not call
  // itself.
  infoOnlyAction_->setChecked(infoOnly_);
  boxes_->SetInitializeAllowed(!infoOnly_);
}

void frmDriveInfo::ToggleSounds() {
  const bool on = !soundOn_;
  try {
    // Writing comes before soundOn_ changes, but a failed write does not stop the change: the
    // handler tells the user and the code below goes on.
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
  // With no drive chosen nothing happens and the panel stays open.
  if (const Drive* drive = driveLists_->ChosenTreeDrive()) treeLaunch_->Continue(*drive);
}

// ---- The preview -----------------------------------------------------------------

void frmDriveInfo::OpenFindBar() {
  // Only over a finished preview: while a run adds lines the bar stays shut.
  if (view_ != MainView::Preview || workState_.Busy()) return;
  preview_->OpenFindBar();
}

void frmDriveInfo::OpenFolderOfChange(std::string_view folder) {
  // front() on an empty folder is undefined, hence the test. The first character picks the drive,
  // so D:\Work is looked up as D; the result is null if that drive has left the list since the
  // run.
  const Drive* drive = folder.empty() ? nullptr : FindDrive(driveLists_->Drives(), folder.front());
  if (drive == nullptr) {
    services_.dialogs->Message("Quarro no longer knows the drive of " + std::string(folder) + ".");
    return;
  }
  const LaunchResult launched = services_.launcher->OpenFolder(NativeFolderPath(drive->root, folder));
  if (!launched.started) services_.dialogs->Message(launched.problem);
}

// ---- Printing and help ---------------------------------------------------------

ReportCommands frmDriveInfo::Reports() {
  // Made anew for each print command. The callbacks capture the window and no locals, so they stay
  // valid in the returned object.
  ReportCommands commands(
      *services_.printers, *services_.dialogs, settings_, services_.dataFolder,
      [this](std::string_view text) { indicator_->SetStatus(text); }, [this](std::string_view wav) { PlayCue(wav); });
  commands.ShowProgressWith([this] { return std::make_unique<QtPrintProgress>(this); });
  return commands;
}

void frmDriveInfo::PrintCurrentReport() { Reports().PrintCurrentReport(reportPath_, reportTitle_); }

void frmDriveInfo::PrintPreviousReport() { Reports().PrintPreviousReport(); }

void frmDriveInfo::OpenPrinterOptions() {
  ShowPrinterOptions(this, *services_.printers, settings_, *services_.regional, *services_.fs, settingsPath_,
                     *services_.dialogs, [this](std::string_view text) { indicator_->SetStatus(text); });
}

void frmDriveInfo::ShowHelpContents() { services_.help->ShowContents(helpFile_); }

void frmDriveInfo::ShowHelpTopic() { services_.help->ShowTopic(helpFile_, kMainHelpContext); }

void frmDriveInfo::ShowAbout() {
  // A box that is still open is brought to the front instead of a second one being made.
  if (about_ == nullptr) about_ = new frmAbout(twips_, this);
  about_->show();
  about_->raise();
  about_->activateWindow();
}

// ---- The window's own events -----------------------------------------------------

void frmDriveInfo::RestorePlace() {
  const std::unique_ptr<QSettings> store = OpenWindowPlaceStore(services_.windowPlaceFile);
  const std::optional<WindowPlace> place = LoadWindowPlace(*store);
  // With nothing stored, the centred place from BuildBody stands.
  if (!place) return;
  QList<QRect> screens;
  for (const QScreen* screen : QGuiApplication::screens()) screens.push_back(screen->availableGeometry());
  const QRect placed = PlaceOnScreens(
      QRect(place->normal.topLeft(), place->normal.size().expandedTo(minimumSizeHint())), geometry(), screens);
  resize(placed.size());
  move(placed.topLeft());
  // Maximising comes last, so that the normal size and place set above are what the window returns
  // to when it is restored.
  if (place->maximised) setWindowState(windowState() | Qt::WindowMaximized);
}

void frmDriveInfo::RememberPlace() {
  const bool maximised = isMaximized();
  // The frame's corner as move() takes it, with the size of the window when
  // it is not maximised.
  const QRect normal = maximised ? normalGeometry() : geometry();
  // geometry() leaves out the frame and pos() includes it. With the frame at 100, 100 and the
  // contents at 108, 131 the offset is 8, 31, and 100, 100 is stored. Storing 108, 131 would shift
  // the window by the frame's width at each start.
  const QPoint frameOffset = geometry().topLeft() - pos();
  const std::unique_ptr<QSettings> store = OpenWindowPlaceStore(services_.windowPlaceFile);
  StoreWindowPlace(*store, WindowPlace{QRect(normal.topLeft() - frameOffset, normal.size()), maximised});
}

void frmDriveInfo::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Repaints on gaining activation and not on losing it.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) update();
}

}  // namespace quarro
