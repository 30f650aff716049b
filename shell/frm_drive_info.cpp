#include "shell/frm_drive_info.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include "engine/drive_names.h"
#include "platform/system_error.h"
#include "shell/form_resources.h"
#include "shell/frm_about.h"
#include "shell/preview_model.h"
#include "shell/ui_fonts.h"
#include "shell/window_run_host.h"
#include "shell/window_tree_host.h"
#include "report/frm_sel_print.h"
#include "report/print_commands.h"
#include "tree/frm_tree.h"

namespace quarro {
namespace {

constexpr QColor kWindowGrey{192, 192, 192};
constexpr QColor kDisabledGrey{128, 128, 128};
constexpr QColor kCancelRed{255, 0, 0};
constexpr int kPublishIntervalMs = 150;

QString Text(std::string_view s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }

// The main window's arrow-with-hourglass pointer for as long as a run lasts;
// dialogs and message boxes keep their own pointer.
class BusyPointer {
 public:
  explicit BusyPointer(QWidget* window) : window_(window) { window_->setCursor(Qt::BusyCursor); }
  ~BusyPointer() { window_->unsetCursor(); }
  BusyPointer(const BusyPointer&) = delete;
  BusyPointer& operator=(const BusyPointer&) = delete;

 private:
  QWidget* window_;
};

// The pictures were drawn on the window's grey; where that grey shows, the
// button's own face shows instead, whatever the style paints it with.
QPixmap OnButtonFace(const QPixmap& picture) {
  if (picture.isNull()) return picture;
  QPixmap p = picture;
  p.setMask(p.createMaskFromColor(kWindowGrey, Qt::MaskInColor));
  return p;
}

QIcon ButtonIcon(const QString& path) { return QIcon(OnButtonFace(QPixmap(path))); }

// A picture button: a picture of its own, with or without a caption below it.
QToolButton* PictureButton(QWidget* parent, const char* name, const QString& tooltip) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setToolTip(tooltip);
  b->setAutoRaise(false);
  b->setFocusPolicy(Qt::StrongFocus);
  return b;
}

QCheckBox* OptionBox(QWidget* parent, const char* name, const char* caption, const char* tooltip, bool checked) {
  auto* c = new QCheckBox(QString::fromLatin1(caption), parent);
  c->setObjectName(name);
  c->setToolTip(QString::fromLatin1(tooltip));
  c->setChecked(checked);
  return c;
}

QAction* MenuItem(QMenu* menu, const char* name, const char* caption) {
  QAction* a = menu->addAction(QString::fromLatin1(caption));
  a->setObjectName(name);
  return a;
}

// The drive whose root holds the current folder: the longest root that
// begins the current folder's path.
int CurrentDriveIndex(const std::vector<Drive>& drives) {
  const std::string cwd = QDir::currentPath().toLocal8Bit().toStdString() + "/";
  int best = drives.empty() ? -1 : 0;
  std::size_t bestLength = 0;
  for (std::size_t i = 0; i < drives.size(); ++i) {
    std::string root = drives[i].root;
    if (root.empty() || root.back() != '/') root += '/';
    if (cwd.rfind(root, 0) == 0 && root.size() > bestLength) {
      best = static_cast<int>(i);
      bestLength = root.size();
    }
  }
  return best;
}

}  // namespace

frmDriveInfo::frmDriveInfo(ShellServices services, QWidget* parent)
    : QMainWindow(parent),
      services_(std::move(services)),
      twips_(QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInch() : 96.0),
      preview_(new PreviewModel(this)),
      host_(std::make_unique<WindowRunHost>(*this)) {
  InitFormResources();
  runs_ = std::make_unique<ScanRuns>(*services_.fs, *services_.regional, files_, values_, *host_, services_.HomePath);
  setObjectName("frmDriveInfo");
  setWindowTitle(QString::fromLatin1(kMainCaption));
  setWindowIcon(QIcon(QStringLiteral(":/form/quarro.ico")));
  setFont(UiFont(kArialFamilies, 9.75, false));

  QPalette grey = palette();
  grey.setColor(QPalette::Window, kWindowGrey);
  grey.setColor(QPalette::Button, kWindowGrey);
  // On this grey the style's pale disabled text would vanish; disabled
  // captions are the darker grey they always were on such windows.
  for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
    grey.setColor(QPalette::Disabled, role, kDisabledGrey);
  }
  setPalette(grey);
  setAutoFillBackground(true);

  BuildMenus();
  BuildControls();
  BuildTreeLaunch();

  // The outer size, centred on the screen.
  resize(twips_.Px(8460), twips_.Px(6225));
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - rect().center());
  }

  Form_Load();
}

frmDriveInfo::~frmDriveInfo() { files_.CloseAllQuietly(); }

void frmDriveInfo::BuildTreeLaunch() {
  treeHost_ = std::make_unique<WindowTreeHost>(*this);
  if (services_.launcher == nullptr || services_.dialogs == nullptr) return;
  treeWindows_ = std::make_unique<FrmTreeFactory>(this, *services_.launcher, *services_.dialogs);
  TreeLaunchServices s{runState_, files_, *services_.fs, *services_.regional, *services_.dialogs, services_.HomePath};
  treeLaunch_ = std::make_unique<TreeLaunch>(std::move(s), *treeHost_, *treeWindows_, lookup_.names);
}

void frmDriveInfo::Place(QWidget* w, int left, int top, int width, int height) {
  w->setGeometry(twips_.Px(left), twips_.Px(top), twips_.Px(width), twips_.Px(height));
}

QPixmap frmDriveInfo::LoadPicture(const char* fileName) const {
  // A picture missing from the program folder leaves the control without
  // one; the program goes on.
  return QPixmap(Text(services_.HomePath + fileName));
}

void frmDriveInfo::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("menuBar");

  mnuPrint = bar->addMenu(QStringLiteral("&Print"));
  mnuPrint->setObjectName("mnuPrint");
  mnuCurRep = MenuItem(mnuPrint, "mnuCurRep", "Current &Report");
  mnuCurRep->setEnabled(false);
  mnuPrevRep = MenuItem(mnuPrint, "mnuPrevRep", "&Previous Report");
  mnuSetup = MenuItem(mnuPrint, "mnuSetup", "Printer &Options");

  mnuOptions = bar->addMenu(QStringLiteral("&Options"));
  mnuOptions->setObjectName("mnuOptions");
  mnuTree = MenuItem(mnuOptions, "mnuTree", "Show &Directory Space Tree");
  mnuSound = MenuItem(mnuOptions, "mnuSound", kCaptionSoundOn);
  mneInfoOnly = MenuItem(mnuOptions, "mneInfoOnly", "Next Run is &View Info Only (Please See Help Topic)");
  mneInfoOnly->setCheckable(true);
  mneInfoOnly->setChecked(false);

  mnuHelp = bar->addMenu(QStringLiteral("&Help"));
  mnuHelp->setObjectName("mnuHelp");
  hlpCont = MenuItem(mnuHelp, "hlpCont", "&Contents");
  hlpAbout = MenuItem(mnuHelp, "hlpAbout", "&About");

  connect(mnuSound, &QAction::triggered, this, &frmDriveInfo::mnuSound_Click);
  connect(mneInfoOnly, &QAction::triggered, this, &frmDriveInfo::mneInfoOnly_Click);
  connect(mnuTree, &QAction::triggered, this, &frmDriveInfo::mnuTree_Click);
  connect(mnuCurRep, &QAction::triggered, this, &frmDriveInfo::mnuCurRep_Click);
  connect(mnuPrevRep, &QAction::triggered, this, &frmDriveInfo::mnuPrevRep_Click);
  connect(mnuSetup, &QAction::triggered, this, &frmDriveInfo::mnuSetup_Click);
  connect(hlpCont, &QAction::triggered, this, &frmDriveInfo::hlpCont_Click);
  connect(hlpAbout, &QAction::triggered, this, &frmDriveInfo::hlpAbout_Click);

  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
  f1->setObjectName("helpKey");
  f1->setContext(Qt::WindowShortcut);
  connect(f1, &QShortcut::activated, this, &frmDriveInfo::ShowHelpTopic);
}

void frmDriveInfo::BuildControls() {
  auto* client = new QWidget(this);
  client->setObjectName("client");
  setCentralWidget(client);

  cmdUpdate = PictureButton(client, "cmdUpdate", QStringLiteral("Begins the Search Process"));
  cmdUpdate->setText(QStringLiteral("Find Changes"));
  cmdUpdate->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  {
    QIcon icon = ButtonIcon(QStringLiteral(":/form/update.bmp"));
    icon.addPixmap(OnButtonFace(QPixmap(QStringLiteral(":/form/update_off.bmp"))), QIcon::Disabled);
    cmdUpdate->setIcon(icon);
  }
  cmdUpdate->setIconSize(QSize(32, 32));
  Place(cmdUpdate, 240, 120, 1575, 855);

  QuitBut = PictureButton(client, "QuitBut", QStringLiteral("Stops a Search OR Exits"));
  QuitBut->setText(QString::fromLatin1(kExitCaption));
  QuitBut->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  QuitBut->setIcon(ButtonIcon(QStringLiteral(":/form/exit.bmp")));
  QuitBut->setIconSize(QSize(44, 44));
  Place(QuitBut, 1920, 120, 1575, 855);

  chkAddDel = OptionBox(client, "chkAddDel", "Adds / Deletes", "Tells Quarro to Report any New or Deleted Files", true);
  Place(chkAddDel, 3960, 120, 2055, 240);
  chkSizeDate = OptionBox(client, "chkSizeDate", "Size / Timestaps",
                          "Tells Quarro to Check for any Time or Date Changes", true);
  Place(chkSizeDate, 3960, 360, 2055, 240);
  chkInitialize = OptionBox(client, "chkInitialize", "Initialize Info Only",
                            "Fastest Way to Update Quarro's Data Base - Current Changes will not be reported", false);
  Place(chkInitialize, 3960, 600, 2055, 240);

  lblAction = new QLabel(QStringLiteral("Idle"), client);
  lblAction->setObjectName("lblAction");
  lblAction->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  lblAction->setFont(UiFont(kArialFamilies, 18, true));
  Place(lblAction, 6180, 240, 2100, 495);

  imgClock = new QLabel(client);
  imgClock->setObjectName("imgClock");
  imgClock->setPixmap(QPixmap(QStringLiteral(":/form/clock.bmp")));
  imgClock->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  imgClock->setToolTip(QStringLiteral("Something to Watch While Quarro is \"On the Beat\""));
  Place(imgClock, 6480, 0, 1125, 1125);
  imgClock->hide();

  lstPreview = new QListView(client);
  lstPreview->setObjectName("lstPreview");
  lstPreview->setModel(preview_);
  lstPreview->setUniformItemSizes(true);
  lstPreview->setSelectionMode(QAbstractItemView::NoSelection);
  lstPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lstPreview->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  lstPreview->setTextElideMode(Qt::ElideNone);
  {
    QPalette white = lstPreview->palette();
    white.setColor(QPalette::Base, Qt::white);
    white.setColor(QPalette::Text, Qt::black);
    lstPreview->setPalette(white);
  }
  Place(lstPreview, 240, 1200, 8775, 4335);
  lstPreview->hide();

  DrvSelBox = new QFrame(client);
  DrvSelBox->setObjectName("DrvSelBox");
  DrvSelBox->setFrameStyle(QFrame::Panel | QFrame::Raised);
  DrvSelBox->setLineWidth(2);
  DrvSelBox->setAutoFillBackground(true);
  Place(DrvSelBox, 240, 1200, 4575, 2415);
  Label1 = new QLabel(QStringLiteral("Please Select a Drive to Update / Search"), DrvSelBox);
  Label1->setObjectName("Label1");
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setWordWrap(true);
  Label1->setFont(UiFont(kSansSerifFamilies, 13.5, false));
  Place(Label1, 600, 120, 3255, 735);
  Drive1 = new QComboBox(DrvSelBox);
  Drive1->setObjectName("Drive1");
  Place(Drive1, 360, 1080, 2775, 315);
  OkSelBut = PictureButton(DrvSelBox, "OkSelBut", QStringLiteral("Continue With Search"));
  OkSelBut->setIcon(ButtonIcon(QStringLiteral(":/form/ok.bmp")));
  OkSelBut->setIconSize(QSize(24, 24));
  Place(OkSelBut, 3360, 1080, 855, 495);
  CxlSelBut = PictureButton(DrvSelBox, "CxlSelBut", QStringLiteral("No Drive Be Selected / Cancel Search"));
  CxlSelBut->setIcon(ButtonIcon(QStringLiteral(":/form/cancel.bmp")));
  CxlSelBut->setIconSize(QSize(24, 24));
  Place(CxlSelBut, 3360, 1680, 855, 495);
  DrvSelBox->hide();

  picTreeSel = new QFrame(client);
  picTreeSel->setObjectName("picTreeSel");
  picTreeSel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  picTreeSel->setLineWidth(2);
  picTreeSel->setAutoFillBackground(true);
  Place(picTreeSel, 2280, 2760, 3975, 2415);
  Label2 = new QLabel(QStringLiteral("Select Drive to View it's Contents"), picTreeSel);
  Label2->setObjectName("Label2");
  Label2->setAlignment(Qt::AlignCenter);
  Label2->setWordWrap(true);
  Label2->setFont(UiFont(kArialFamilies, 12, true));
  Place(Label2, 480, 120, 2895, 615);
  drvTree = new QComboBox(picTreeSel);
  drvTree->setObjectName("drvTree");
  Place(drvTree, 480, 960, 2895, 360);
  butTreeOK = PictureButton(picTreeSel, "butTreeOK", QStringLiteral("Continue"));
  butTreeOK->setIcon(ButtonIcon(QStringLiteral(":/form/tree_ok.bmp")));
  butTreeOK->setIconSize(QSize(28, 28));
  Place(butTreeOK, 480, 1440, 1335, 615);
  butTreeCxl = PictureButton(picTreeSel, "butTreeCxl", QStringLiteral("Nevermind"));
  butTreeCxl->setIcon(ButtonIcon(QStringLiteral(":/form/tree_cxl.bmp")));
  butTreeCxl->setIconSize(QSize(28, 28));
  Place(butTreeCxl, 2160, 1440, 1215, 615);
  picTreeSel->hide();

  for (const Drive& d : services_.drives) {
    Drive1->addItem(Text(d.text), QChar(d.letter));
    drvTree->addItem(Text(d.text), QChar(d.letter));
  }
  const int current = CurrentDriveIndex(services_.drives);
  Drive1->setCurrentIndex(current);
  drvTree->setCurrentIndex(current);

  Stat2 = new QStatusBar(this);
  Stat2->setObjectName("Stat2");
  Stat2->setToolTip(QStringLiteral("Details Quarro's Acitivity"));
  Stat2->setFixedHeight(twips_.Px(375));
  statusLabel_ = new QLabel(Stat2);
  statusLabel_->setObjectName("Stat2Text");
  statusLabel_->setTextFormat(Qt::PlainText);
  Stat2->addWidget(statusLabel_, 1);
  setStatusBar(Stat2);

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(500);
  connect(Timer1, &QTimer::timeout, this, &frmDriveInfo::Timer1_Timer);

  connect(cmdUpdate, &QToolButton::clicked, this, &frmDriveInfo::cmdUpdate_Click);
  connect(QuitBut, &QToolButton::clicked, this, &frmDriveInfo::QuitBut_Click);
  connect(OkSelBut, &QToolButton::clicked, this, &frmDriveInfo::OkSelBut_Click);
  connect(CxlSelBut, &QToolButton::clicked, this, &frmDriveInfo::CxlSelBut_Click);
  connect(butTreeOK, &QToolButton::clicked, this, &frmDriveInfo::butTreeOK_Click);
  connect(butTreeCxl, &QToolButton::clicked, this, &frmDriveInfo::butTreeCxl_Click);
  // Each change of state counts, whether the user clicks or the program sets it.
  connect(chkInitialize, &QCheckBox::toggled, this, &frmDriveInfo::chkInitialize_Click);
  connect(chkAddDel, &QCheckBox::toggled, this, &frmDriveInfo::chkAddDel_Click);
  connect(chkSizeDate, &QCheckBox::toggled, this, &frmDriveInfo::chkSizeDate_Click);
}

void frmDriveInfo::Form_Load() {
  SettingsPath_ = services_.HomePath + kSettingsFileName;
  try {
    settings_ = LoadSettings(SettingsPath_);
  } catch (const SystemError& e) {
    // Quarro can run without its settings: sounds stay off, margins 0.
    settings_ = SettingsRec{};
    services_.dialogs->Message("Quarro cannot read or create its settings file " + SettingsPath_ + " (" +
                               e.Message() + "). Sounds stay off, and changed settings will not be kept.");
  }

  SoundOn_ = settings_.SoundFlag == 1;
  mnuSound->setText(QString::fromLatin1(SoundOn_ ? kCaptionSoundOff : kCaptionSoundOn));

  helpFile_ = services_.HomePath + kHelpFileName;

  // Column 0 of the preview is twice the list's width, so long lines can be
  // scrolled to; the widths are not changed by later resizing.
  const int columnTwips = 2 * twips_.FromPx(lstPreview->width());
  preview_->SetLineSize(QSize(twips_.Px(columnTwips), QFontMetrics(lstPreview->font()).height() + 2));

  if (SoundOn_) PlayCue(kCueIntro);

  static const char* const kClockFiles[4] = {"clock1.bmp", "clock2.bmp", "clock3.bmp", "clock4.bmp"};
  for (int i = 0; i < 4; ++i) ClockFrames_[static_cast<std::size_t>(i)] = LoadPicture(kClockFiles[i]);

  SetStatus("");
  SetOutcome("Idle", TitleBarColour());
  Timer1->start();
}

RunHost& frmDriveInfo::Host() { return *host_; }

void frmDriveInfo::SetCurrentReport(std::string path, std::string title) {
  RepFile_ = std::move(path);
  RepTitle_ = std::move(title);
}

const Drive* frmDriveInfo::SelectedDrive() const {
  const int i = Drive1->currentIndex();
  if (i < 0 || static_cast<std::size_t>(i) >= services_.drives.size()) return nullptr;
  return &services_.drives[static_cast<std::size_t>(i)];
}

bool frmDriveInfo::SelectDrive(char letter) {
  for (std::size_t i = 0; i < services_.drives.size(); ++i) {
    if (services_.drives[i].letter == letter) {
      Drive1->setCurrentIndex(static_cast<int>(i));
      return true;
    }
  }
  return false;
}

void frmDriveInfo::SetStatus(std::string_view text) {
  statusText_.assign(text);
  statusPending_ = false;
  statusLabel_->setText(Text(statusText_));
  lastStatus_.restart();
}

void frmDriveInfo::SetWalkStatus(std::string_view text) {
  // The walk names every folder it enters; the line shows the newest name a
  // few times a second, which is all anyone can read, and costs the walk
  // nothing in the folders between.
  statusText_.assign(text);
  statusPending_ = true;
  if (!lastStatus_.isValid() || lastStatus_.elapsed() >= kPublishIntervalMs) ShowPendingStatus();
}

void frmDriveInfo::ShowPendingStatus() {
  if (!statusPending_) return;
  statusPending_ = false;
  statusLabel_->setText(Text(statusText_));
  lastStatus_.restart();
}

QString frmDriveInfo::StatusText() const { return statusLabel_->text(); }

void frmDriveInfo::PlayCue(std::string_view wavName) {
  if (SoundOn_) services_.sound->Play(services_.HomePath + std::string(wavName));
}

QColor frmDriveInfo::TitleBarColour() const {
  // The nearest the toolkit has to the active title bar: the highlight
  // colour, which follows the user's colour settings as well.
  return QApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

// ---- Busy, stop and cancel ------------------------------------------------

void frmDriveInfo::EnableControls() { SetRunControlsEnabled(true); }

void frmDriveInfo::DisableControls() { SetRunControlsEnabled(false); }

void frmDriveInfo::SetRunControlsEnabled(bool enabled) {
  for (QWidget* w : {static_cast<QWidget*>(chkAddDel), static_cast<QWidget*>(chkInitialize),
                     static_cast<QWidget*>(chkSizeDate), static_cast<QWidget*>(cmdUpdate)}) {
    w->setEnabled(enabled);
  }
  mneInfoOnly->setEnabled(enabled);
  mnuOptions->menuAction()->setEnabled(enabled);
  mnuPrint->menuAction()->setEnabled(enabled);
}

void frmDriveInfo::CancelInProgress() { ShowCancelled(true); }

void frmDriveInfo::CancelTree() { ShowCancelled(false); }

void frmDriveInfo::ShowCancelled(bool blankPreview) {
  EnableControls();
  ShowOutcome();
  SetOutcome("Canceled", kCancelRed);
  PlayCue(kCueCancel);
  ShowQuitButIdle();
  if (blankPreview) {
    // The lines stay, blank, so the list keeps its length.
    preview_->Blank();
    PublishPreview(true);
  }
  SetStatus(kCancelledStatus);
}

void frmDriveInfo::ShowQuitButBusy() {
  QuitBut->setIcon(QIcon(OnButtonFace(LoadPicture("cxl.bmp"))));
  QuitBut->setText(QString());
}

void frmDriveInfo::ShowQuitButIdle() {
  QuitBut->setIcon(QIcon(Text(services_.HomePath + "stop.ico")));
  QuitBut->setText(QString::fromLatin1(kExitCaption));
}

void frmDriveInfo::ShowClock() {
  lblAction->hide();
  imgClock->show();
}

void frmDriveInfo::ShowOutcome() {
  lblAction->show();
  imgClock->hide();
}

void frmDriveInfo::SetOutcome(std::string_view word, QColor colour) {
  QPalette p = lblAction->palette();
  p.setColor(QPalette::WindowText, colour);
  lblAction->setPalette(p);
  lblAction->setText(Text(word));
}

void frmDriveInfo::SetClockTimer(bool on) {
  if (on) {
    Timer1->start();
  } else {
    Timer1->stop();
  }
}

void frmDriveInfo::Timer1_Timer() {
  ++ClockStep_;
  // A frame that could not be loaded shows as an empty picture.
  imgClock->setPixmap(ClockFrames_[static_cast<std::size_t>(ClockStep_ - 1)]);
  if (ClockStep_ > 3) ClockStep_ = 0;
}

bool frmDriveInfo::Busy() const {
  return runState_.Is(kTagGoing) || runState_.Is(kTagTree) || runState_.Is(kTagCancel);
}

void frmDriveInfo::QuitBut_Click() {
  switch (QuitClicked(runState_, files_)) {
    case QuitAction::EndProgram:
      EndProgram();
      break;
    case QuitAction::CancelTree:
      emit treeCancelRequested();
      CancelTree();
      lstPreview->show();
      break;
    case QuitAction::CancelScan:
      CancelInProgress();
      MarkScanCancelled(runState_, values_);
      break;
  }
}

void frmDriveInfo::EndProgram() {
  ending_ = true;
  files_.CloseAllQuietly();
  if (services_.endProgram) services_.endProgram();
}

void frmDriveInfo::closeEvent(QCloseEvent* event) {
  if (ending_) {
    event->accept();
    return;
  }
  if (Busy()) {
    // Closing the frame while work runs cancels it first, as the Exit button
    // does; the window closes once the work has unwound.
    event->ignore();
    if (!runState_.Is(kTagCancel)) QuitBut_Click();
    QTimer::singleShot(0, this, &frmDriveInfo::CloseWhenIdle);
    return;
  }
  EndProgram();
  event->accept();
}

void frmDriveInfo::CloseWhenIdle() {
  if (Busy()) {
    QTimer::singleShot(100, this, &frmDriveInfo::CloseWhenIdle);
    return;
  }
  close();
}

// ---- The scan runs --------------------------------------------------------

CompareOptions frmDriveInfo::Options() const {
  CompareOptions options;
  options.sizeDate = chkSizeDate->isChecked();
  options.addsDeletes = chkAddDel->isChecked();
  return options;
}

void frmDriveInfo::cmdUpdate_Click() {
  lstPreview->hide();
  DrvSelBox->show();
  DrvSelBox->raise();
  DisableControls();
}

void frmDriveInfo::CxlSelBut_Click() {
  PlayCue(kCueCancel);
  DrvSelBox->hide();
  lstPreview->show();
  EnableControls();
}

void frmDriveInfo::OkSelBut_Click() {
  const Drive* drive = SelectedDrive();
  if (drive == nullptr) {
    CxlSelBut_Click();
    return;
  }
  lookup_ = LookUpSnapshot(*drive, services_.HomePath, *services_.fs);
  DrvSelBox->hide();
  if (!lookup_.error.empty()) services_.dialogs->Message(lookup_.error);
  preview_->Clear();
  DisableControls();
  ShowQuitButBusy();
  runState_.SetTag(kTagGoing);

  if (lookup_.fileExists) {
    BusyPointer pointer(this);
    if (chkInitialize->isChecked()) {
      InitializeNewDrive();
    } else {
      UpdateInfo();
    }
  } else if (services_.dialogs->AskYesNo(NoDataFileText(drive->text) + " Create New Data File Now?") == Answer::Yes) {
    BusyPointer pointer(this);
    InitializeNewDrive();
  }

  ShowQuitButIdle();
  runState_.SetTag(kTagIdle);
  EnableControls();
}

void frmDriveInfo::RunFailed(const std::string& message) {
  // A failed run leaves no file open and the window idle, so the next run
  // can start afresh.
  files_.CloseAllQuietly();
  SetClockTimer(false);
  PublishPreview(true);
  services_.dialogs->Message(message);
  ShowOutcome();
}

void frmDriveInfo::InitializeNewDrive() {
  const Drive* drive = SelectedDrive();
  if (drive == nullptr) return;
  const DriveNames names = GetDrvName(drive->text, services_.HomePath);
  try {
    runs_->InitializeNewDrive(*drive, names, Options());
  } catch (const SystemError& e) {
    RunFailed(e.Message());
  } catch (const std::exception& e) {
    RunFailed(e.what());
  }
  PublishPreview(true);
}

void frmDriveInfo::UpdateInfo() {
  const Drive* drive = SelectedDrive();
  if (drive == nullptr) return;

  FileDialogRequest request;
  request.title = "Please Name the Update Report";
  request.filter = kReportFilter;
  request.defaultExtension = "rpt";
  request.initialName = DefaultReportName(lookup_.names);
  request.initialFolder = services_.HomePath;
  const std::optional<FileChoice> choice = services_.dialogs->SaveFile(request);
  repaint();
  if (!choice) {
    lstPreview->show();
    PlayCue(kCueCancel);
    return;
  }
  SetCurrentReport(choice->path, choice->title);

  const UpdateRequest update{RepFile_, lookup_.timeStamp.value_or(0), InfoOnly_};
  try {
    runs_->UpdateInfo(*drive, lookup_.names, update, Options());
  } catch (const SystemError& e) {
    RunFailed(e.Message());
  } catch (const std::exception& e) {
    RunFailed(e.what());
  }
  PublishPreview(true);
}

void frmDriveInfo::PublishPreview(bool now) {
  if (now || lastStatus_.elapsed() >= kPublishIntervalMs) ShowPendingStatus();
  if (!now && lastPublish_.isValid() && lastPublish_.elapsed() < kPublishIntervalMs) return;
  preview_->Publish();
  lastPublish_.restart();
  if (scrollPending_ && preview_->PublishedCount() > 0) {
    scrollPending_ = false;
    const QModelIndex last = preview_->index(static_cast<int>(preview_->PublishedCount() - 1));
    lstPreview->setCurrentIndex(last);
    lstPreview->scrollTo(last, QAbstractItemView::PositionAtTop);
  }
}

void frmDriveInfo::ScrollPreviewToLast() {
  // The list is scrolled when its new lines are shown, at the next pause.
  scrollPending_ = true;
}

// ---- Options, help and the window's own events ----------------------------

void frmDriveInfo::chkInitialize_Click() {
  const bool initialize = chkInitialize->isChecked();
  chkAddDel->setVisible(!initialize);
  chkSizeDate->setVisible(!initialize);
}

void frmDriveInfo::chkAddDel_Click() {
  if (chkAddDel->isChecked()) chkInitialize->setChecked(false);
}

void frmDriveInfo::chkSizeDate_Click() {
  if (chkSizeDate->isChecked()) chkInitialize->setChecked(false);
}

void frmDriveInfo::mneInfoOnly_Click() {
  if (InfoOnly_) {
    InfoOnly_ = false;
    mneInfoOnly->setChecked(false);
    chkInitialize->setEnabled(true);
  } else {
    InfoOnly_ = true;
    mneInfoOnly->setChecked(true);
    chkInitialize->setChecked(false);
    chkInitialize->setEnabled(false);
  }
}

void frmDriveInfo::mnuSound_Click() {
  const bool on = !SoundOn_;
  try {
    StoreSoundFlag(SettingsPath_, on, settings_);
  } catch (const SystemError& e) {
    services_.dialogs->Message("Quarro cannot write its settings file " + SettingsPath_ + " (" + e.Message() +
                               "). The sounds are turned " + (on ? "on" : "off") +
                               " until Quarro ends, but this will not be remembered.");
  }
  // Only files a failed run left open can be open besides the settings file.
  files_.CloseAllQuietly();
  SoundOn_ = on;
  mnuSound->setText(QString::fromLatin1(SoundOn_ ? kCaptionSoundOff : kCaptionSoundOn));
}

// ---- The space tree --------------------------------------------------------

void frmDriveInfo::mnuTree_Click() {
  if (treeLaunch_) treeLaunch_->ShowDrivePanel();
}

void frmDriveInfo::butTreeCxl_Click() {
  if (treeLaunch_) treeLaunch_->Nevermind();
}

void frmDriveInfo::butTreeOK_Click() {
  if (!treeLaunch_) return;
  const QString letter = drvTree->currentData().toString();
  const Drive* drive = letter.isEmpty() ? nullptr : FindDrive(services_.drives, letter.at(0).toLatin1());
  if (drive == nullptr) return;
  treeLaunch_->Continue(*drive);
}

// ---- Printing ---------------------------------------------------------------

void frmDriveInfo::mnuCurRep_Click() {
  if (services_.printers == nullptr) return;
  ReportCommands(*services_.printers, *services_.dialogs, files_, settings_, services_.HomePath,
                 [this](std::string_view text) { SetStatus(text); },
                 [this](std::string_view wav) { PlayCue(wav); })
      .PrintCurrentReport(RepFile_, RepTitle_);
}

void frmDriveInfo::mnuPrevRep_Click() {
  if (services_.printers == nullptr) return;
  ReportCommands(*services_.printers, *services_.dialogs, files_, settings_, services_.HomePath,
                 [this](std::string_view text) { SetStatus(text); },
                 [this](std::string_view wav) { PlayCue(wav); })
      .PrintPreviousReport();
}

void frmDriveInfo::mnuSetup_Click() {
  if (services_.printers == nullptr) return;
  ShowPrinterOptions(this, *services_.printers, settings_, *services_.regional, SettingsPath_, *services_.dialogs,
                     [this](std::string_view text) { SetStatus(text); });
}

// ---- Help -------------------------------------------------------------------

void frmDriveInfo::hlpCont_Click() { services_.help->ShowContents(helpFile_); }

void frmDriveInfo::ShowHelpTopic() { services_.help->ShowTopic(helpFile_, kMainHelpContext); }

void frmDriveInfo::hlpAbout_Click() {
  if (about_ == nullptr) about_ = new frmAbout(twips_, this);
  about_->show();
  about_->raise();
  about_->activateWindow();
}

void frmDriveInfo::Form_Resize() {
  const QRect frame = frameGeometry();
  const TwipSize outer{twips_.FromPx(frame.width()), twips_.FromPx(frame.height())};
  const TwipSize current{twips_.FromPx(lstPreview->width()), twips_.FromPx(lstPreview->height())};
  const TwipSize size = PreviewSizeForWindow(outer, current);
  if (size == current) return;
  lstPreview->resize(twips_.Px(size.width), twips_.Px(size.height));
}

void frmDriveInfo::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  Form_Resize();
}

void frmDriveInfo::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (firstShow_) {
    firstShow_ = false;
    Form_Resize();
  }
}

void frmDriveInfo::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) update();
}

}  // namespace quarro
