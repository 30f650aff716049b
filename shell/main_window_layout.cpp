// The main window's look, its menus and controls, placed in twips where they
// were designed, and what each of them is connected to.
#include "shell/main_window_layout.h"

#include <QAction>
#include <QCheckBox>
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
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>

#include "shell/frm_drive_info.h"
#include "shell/guarded_application.h"
#include "shell/preview_model.h"
#include "shell/ui_fonts.h"

namespace quarro {
namespace {

// This grey is both the window's background and the colour OnButtonFace makes transparent, so
// changing it also changes which parts of the button pictures are cut out.
constexpr QColor kWindowGrey{192, 192, 192};
constexpr QColor kDisabledGrey{128, 128, 128};

QIcon ButtonIcon(const QString& path) { return QIcon(OnButtonFace(QPixmap(path))); }

// A picture button: a picture of its own, with or without a caption below it.
QToolButton* PictureButton(QWidget* parent, const char* name, const QString& tooltip) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setToolTip(tooltip);
  b->setAutoRaise(false);
  // A tool button takes the focus by the Tab key only; StrongFocus lets a click give it the focus
  // too.
  b->setFocusPolicy(Qt::StrongFocus);
  return b;
}

// A panel's button: a picture of its own, drawn at `side` pixels square.
QToolButton* PanelButton(QWidget* panel, const char* name, const QString& tooltip, const QString& picture, int side) {
  QToolButton* b = PictureButton(panel, name, tooltip);
  b->setIcon(ButtonIcon(picture));
  b->setIconSize(QSize(side, side));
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

QFrame* Panel(QWidget* parent, const char* name) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(name);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setLineWidth(2);
  // The panels lie over other controls of the window, which would show through a panel that did
  // not fill its own background.
  panel->setAutoFillBackground(true);
  // A child hidden explicitly stays hidden when its window is shown, so the panel appears only
  // once it is shown itself.
  panel->hide();
  return panel;
}

QLabel* PanelCaption(QWidget* panel, const char* name, const char* text, const QFont& font) {
  auto* label = new QLabel(QString::fromLatin1(text), panel);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setFont(font);
  return label;
}

// The drive whose root holds the current folder: the longest root that
// begins the current folder's path.
int CurrentDriveIndex(const std::vector<Drive>& drives) {
  // The folder and the roots are all compared with a closing slash, so a match ends at a folder
  // boundary: the root /home/ann does not claim /home/annex, because "/home/annex/" does not begin
  // with "/home/ann/".
  const std::string cwd = QDir::currentPath().toLocal8Bit().toStdString() + "/";
  // With no drives the result is -1, which a combo box takes as no selection. When no root
  // matches, the first drive stands.
  int best = drives.empty() ? -1 : 0;
  std::size_t bestLength = 0;
  for (std::size_t i = 0; i < drives.size(); ++i) {
    std::string root = drives[i].root;
    // An empty root becomes "/" and so matches any absolute path, but only with length 1, so that
    // a longer root beats it.
    if (root.empty() || root.back() != '/') root += '/';
    // Only a strictly longer root replaces the best one: in /home/ann the root /home/ (6) wins
    // over / (1), and of two drives with the same root the first is kept.
    if (cwd.rfind(root, 0) == 0 && root.size() > bestLength) {
      best = static_cast<int>(i);
      bestLength = root.size();
    }
  }
  return best;
}

// The drive list's entries show each drive's folder beside its text.
class DriveItemDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  // The folder is added to what the delegate measures and paints in the open list. The item's own
  // text stays as it was, so the closed box shows the drive's text alone.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const QString folder = index.data(kDriveFolderRole).toString();
    if (!folder.isEmpty()) option->text += QStringLiteral("    ") + folder;
  }
};

QToolButton* TextButton(QWidget* parent, const char* name, const char* caption, const char* tooltip) {
  // Caption and tooltip are read as UTF-8, not as Latin-1 like those of the check boxes and menu
  // items, because a caption may hold an ellipsis.
  QToolButton* b = PictureButton(parent, name, QString::fromUtf8(tooltip));
  b->setText(QString::fromUtf8(caption));
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return b;
}

}  // namespace

// Rebuilds both lists from services_.drives. `chosen` is the letter to select in the scan panel's
// list; the tree panel's list goes to the drive of the current folder in any case.
void frmDriveInfo::FillDriveLists(std::optional<char> chosen) {
  // Clearing a list and adding its first item both change the current index. Unblocked, the scan
  // list would call ShowChosenDriveFolder while it is only half filled.
  const QSignalBlocker blockScan(driveList_);
  const QSignalBlocker blockTree(treeDriveList_);
  driveList_->clear();
  treeDriveList_->clear();
  for (const Drive& d : services_.drives) {
    const QString text = QString::fromLocal8Bit(d.text.data(), static_cast<qsizetype>(d.text.size()));
    // The letter is the item's data, which findData compares below; the folder goes under a role
    // of its own, where DriveItemDelegate reads it.
    driveList_->addItem(text, QChar(d.letter));
    driveList_->setItemData(driveList_->count() - 1,
                            QString::fromLocal8Bit(d.root.data(), static_cast<qsizetype>(d.root.size())),
                            kDriveFolderRole);
    treeDriveList_->addItem(text, QChar(d.letter));
  }
  // This index into services_.drives serves for both lists, because they are filled in the same
  // order with nothing left out.
  const int current = CurrentDriveIndex(services_.drives);
  const int chosenIndex = chosen ? driveList_->findData(QChar(*chosen)) : -1;
  // A letter that is no longer offered gives -1 from findData, and the selection falls back to the
  // current folder's drive.
  driveList_->setCurrentIndex(chosenIndex >= 0 ? chosenIndex : current);
  treeDriveList_->setCurrentIndex(current);
  // The open list is wide enough for the longest folder.
  driveList_->view()->setMinimumWidth(driveList_->view()->sizeHintForColumn(0) + 24);
  // The blocked signals told nobody of the new selection, so the folder line is brought up to date
  // by hand.
  ShowChosenDriveFolder();
}

// Cuts the background out of a button picture so that the button's face shows through. Only pixels
// of exactly 192, 192, 192 become transparent, wherever they are in the picture; a grey one step
// off stays visible. A null picture comes back unchanged.
QPixmap OnButtonFace(const QPixmap& picture) {
  if (picture.isNull()) return picture;
  // The mask is set on a copy, so the caller's picture keeps its background.
  QPixmap p = picture;
  p.setMask(p.createMaskFromColor(kWindowGrey, Qt::MaskInColor));
  return p;
}

void frmDriveInfo::SetUpWindow() {
  setObjectName("frmDriveInfo");
  setWindowTitle(QString::fromLatin1(kMainCaption));
  setWindowIcon(QIcon(QStringLiteral(":/form/quarro.ico")));
  setFont(UiFont(kArialFamilies, 9.75, false));

  // Starting from the present palette keeps the style's colours for the roles not set here. The
  // controls inherit the result from the window.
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
}

void frmDriveInfo::PlaceOnScreen() {
  // The outer size, centred on the screen.
  resize(twips_.Px(8460), twips_.Px(6225));
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // rect().center() is half the window's size, so subtracting it puts centre on centre: in an
    // area of 1920 by 1040 at the origin, a window of 564 by 415 goes to 959 - 281 = 678 and 519 -
    // 207 = 312.
    move(area.center() - rect().center());
  }
}

// Takes twips measured from the corner of the widget's parent, not of the window: a button at
// 3360, 1080 in a panel placed at 240, 1200 lies at 3600, 2280 in the client area.
void frmDriveInfo::Place(QWidget* w, int left, int top, int width, int height) {
  w->setGeometry(twips_.Px(left), twips_.Px(top), twips_.Px(width), twips_.Px(height));
}

void frmDriveInfo::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("menuBar");

  printMenu_ = bar->addMenu(QStringLiteral("&Print"));
  printMenu_->setObjectName("mnuPrint");
  printCurrentAction_ = MenuItem(printMenu_, "mnuCurRep", "Current &Report");
  // reportPath_ starts out empty, so there is no current report to print yet.
  printCurrentAction_->setEnabled(false);
  printPreviousAction_ = MenuItem(printMenu_, "mnuPrevRep", "&Previous Report");
  printerOptionsAction_ = MenuItem(printMenu_, "mnuSetup", "Printer &Options");

  optionsMenu_ = bar->addMenu(QStringLiteral("&Options"));
  optionsMenu_->setObjectName("mnuOptions");
  treeAction_ = MenuItem(optionsMenu_, "mnuTree", "Show &Directory Space Tree");
  spaceAction_ = MenuItem(optionsMenu_, "mnuSpace", "&Where Did the Space Go?");
  // The caption names what a click will do, so it has to agree with soundOn_, which starts false.
  soundAction_ = MenuItem(optionsMenu_, "mnuSound", kCaptionSoundOn);
  infoOnlyAction_ = MenuItem(optionsMenu_, "mneInfoOnly", "Next Run is &View Info Only (Please See Help Topic)");
  // A checkable action changes its own mark before it sends triggered, so ToggleInfoOnly runs with
  // the new state already showing.
  infoOnlyAction_->setCheckable(true);
  infoOnlyAction_->setChecked(false);

  helpMenu_ = bar->addMenu(QStringLiteral("&Help"));
  helpMenu_->setObjectName("mnuHelp");
  helpContentsAction_ = MenuItem(helpMenu_, "hlpCont", "&Contents");
  aboutAction_ = MenuItem(helpMenu_, "hlpAbout", "&About");
}

// Builds the body, the status line and the clock's timer. Siblings made later lie above earlier
// ones, so the two panels have to come after the preview list and the introduction they open over.
// Each control belongs to its parent widget, which deletes it.
void frmDriveInfo::BuildControls() {
  auto* client = new QWidget(this);
  client->setObjectName("client");
  setCentralWidget(client);
  // Room for the buttons, the option boxes and the drive panel; below that
  // the window would clip its controls.
  client->setMinimumSize(twips_.Px(6240), twips_.Px(4215));

  findChangesButton_ = PictureButton(client, "cmdUpdate", QStringLiteral("Begins the Search Process"));
  findChangesButton_->setText(QStringLiteral("Find Changes"));
  findChangesButton_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  {
    QIcon icon = ButtonIcon(QStringLiteral(":/form/update.bmp"));
    // Without a picture of its own for the disabled state, Qt would make a greyed one from the
    // enabled picture.
    icon.addPixmap(OnButtonFace(QPixmap(QStringLiteral(":/form/update_off.bmp"))), QIcon::Disabled);
    findChangesButton_->setIcon(icon);
  }
  findChangesButton_->setIconSize(QSize(32, 32));
  Place(findChangesButton_, 240, 120, 1575, 855);

  exitButton_ = PictureButton(client, "QuitBut", QStringLiteral("Stops a Search OR Exits"));
  exitButton_->setText(QString::fromLatin1(kExitCaption));
  exitButton_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  exitButton_->setIcon(ButtonIcon(QStringLiteral(":/form/exit.bmp")));
  exitButton_->setIconSize(QSize(44, 44));
  Place(exitButton_, 1920, 120, 1575, 855);

  addsDeletesBox_ = OptionBox(client, "chkAddDel", "Adds / Deletes", "Tells Quarro to Report any New or Deleted Files",
                              true);
  Place(addsDeletesBox_, 3960, 120, 2055, 240);
  sizeDateBox_ = OptionBox(client, "chkSizeDate", "Size / Timestaps",
                           "Tells Quarro to Check for any Time or Date Changes", true);
  Place(sizeDateBox_, 3960, 360, 2055, 240);
  initializeBox_ = OptionBox(client, "chkInitialize", "Initialize Info Only",
                             "Fastest Way to Update Quarro's Data Base - Current Changes will not be reported", false);
  Place(initializeBox_, 3960, 600, 2055, 240);

  actionLabel_ = new QLabel(QStringLiteral("Idle"), client);
  actionLabel_->setObjectName("lblAction");
  actionLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  actionLabel_->setFont(UiFont(kArialFamilies, 18, true));
  Place(actionLabel_, 6180, 240, 2100, 495);

  busyClock_ = new QLabel(client);
  busyClock_->setObjectName("imgClock");
  busyClock_->setPixmap(QPixmap(QStringLiteral(":/form/clock.bmp")));
  busyClock_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  busyClock_->setToolTip(QStringLiteral("Something to Watch While Quarro is \"On the Beat\""));
  // The clock covers part of the action word when both show: it spans 6480 to 7605 across, within
  // the word's 6180 to 8280, and being made later it lies on top.
  Place(busyClock_, 6480, 0, 1125, 1125);
  busyClock_->hide();

  previewList_ = NewPreviewList(preview_, client, "lstPreview");
  Place(previewList_, 240, 1200, 8775, 4335);
  previewList_->hide();
  BuildPreviewTools();

  intro_ = new QLabel(client);
  intro_->setObjectName("lblIntro");
  intro_->setWordWrap(true);
  intro_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  intro_->setTextFormat(Qt::PlainText);
  intro_->setText(QString::fromUtf8(
      "Find Changes walks a drive and lists every file that was added, deleted, grew, shrank or got a new date "
      "since that drive's last run, and writes the same lines to a report you name. The first run of a drive "
      "makes its snapshot, so it has nothing to compare yet and lists no changes. The drive list offers this "
      "computer's drives and the folders named in drives.txt in Quarro's data folder; \u201CAdd Folder as "
      "Drive\u2026\u201D "
      "in the drive panel adds one."));
  Place(intro_, 480, 1440, 7800, 1800);
  intro_->hide();

  // The panel's lower edge, 1200 + 2895 = 4095, has to stay within the client's minimum height of
  // 4215, or the smallest window would cut it off. Enlarging the panel means raising that minimum
  // as well.
  drivePanel_ = Panel(client, "DrvSelBox");
  // Taller than first designed: a row for the chosen drive's folder and one
  // for the buttons that map a folder as a drive.
  Place(drivePanel_, 240, 1200, 4575, 2895);
  Place(PanelCaption(drivePanel_, "Label1", "Please Select a Drive to Update / Search",
                     UiFont(kSansSerifFamilies, 13.5, false)),
        600, 120, 3255, 735);
  driveList_ = new QComboBox(drivePanel_);
  driveList_->setObjectName("Drive1");
  Place(driveList_, 360, 1080, 2775, 315);
  drivePanelOk_ = PanelButton(drivePanel_, "OkSelBut", QStringLiteral("Continue With Search"),
                              QStringLiteral(":/form/ok.bmp"), 24);
  Place(drivePanelOk_, 3360, 1080, 855, 495);
  drivePanelCancel_ = PanelButton(drivePanel_, "CxlSelBut", QStringLiteral("No Drive Be Selected / Cancel Search"),
                                  QStringLiteral(":/form/cancel.bmp"), 24);
  Place(drivePanelCancel_, 3360, 1680, 855, 495);
  // Only this list gets the delegate; the tree panel's list shows the drive texts without folders.
  driveList_->setItemDelegate(new DriveItemDelegate(driveList_));
  driveFolder_ = new ElidingLabel(drivePanel_);
  driveFolder_->setObjectName("DriveFolder");
  // The drive list ends at 1080 + 315 = 1395 and the row of folder buttons begins at 2280, so this
  // line, from 1440 to 1740, fits between them.
  Place(driveFolder_, 360, 1440, 2775, 300);
  addDriveButton_ = TextButton(drivePanel_, "AddDriveBut", "Add Folder as Drive\u2026",
                               "Offers a folder of your choice as a drive of its own, in every drive list");
  Place(addDriveButton_, 360, 2280, 2100, 420);
  removeDriveButton_ = TextButton(drivePanel_, "RemoveDriveBut", "Remove",
                                  "Takes the chosen folder drive off the drive list; its files are not touched");
  Place(removeDriveButton_, 2580, 2280, 1080, 420);

  // Designed below and to the right; it opens over the preview list.
  treePanel_ = Panel(client, "picTreeSel");
  Place(treePanel_, 2280, 2760, 3975, 2415);
  Place(PanelCaption(treePanel_, "Label2", "Select Drive to View it's Contents", UiFont(kArialFamilies, 12, true)), 480,
        120, 2895, 615);
  treeDriveList_ = new QComboBox(treePanel_);
  treeDriveList_->setObjectName("drvTree");
  Place(treeDriveList_, 480, 960, 2895, 360);
  treePanelOk_ = PanelButton(treePanel_, "butTreeOK", QStringLiteral("Continue"), QStringLiteral(":/form/tree_ok.bmp"),
                             28);
  Place(treePanelOk_, 480, 1440, 1335, 615);
  treePanelCancel_ = PanelButton(treePanel_, "butTreeCxl", QStringLiteral("Nevermind"),
                                 QStringLiteral(":/form/tree_cxl.bmp"), 28);
  Place(treePanelCancel_, 2160, 1440, 1215, 615);

  // Filling uses both lists and ends in ShowChosenDriveFolder, so it waits until both panels are
  // built. No letter is given, so the current folder's drive is selected.
  FillDriveLists(std::nullopt);

  statusLine_ = new QStatusBar(this);
  statusLine_->setObjectName("Stat2");
  statusLine_->setToolTip(QStringLiteral("Details Quarro's Acitivity"));
  statusLine_->setFixedHeight(twips_.Px(375));
  statusLabel_ = new ElidingLabel(statusLine_);
  statusLabel_->setObjectName("Stat2Text");
  // The stretch gives the label the line's width. It is needed because an ElidingLabel asks for a
  // width of 0 and would otherwise get no room for its text.
  statusLine_->addWidget(statusLabel_, 1);
  setStatusBar(statusLine_);

  clockTimer_ = new QTimer(this);
  clockTimer_->setObjectName("Timer1");
  // The timer is only prepared here, not started; while it runs, TurnClock is called twice a
  // second.
  clockTimer_->setInterval(500);
}

// Has to run after BuildMenus and BuildControls, which make the controls connected here. The
// states set while building, such as the checked option boxes, therefore reach no handler.
void frmDriveInfo::ConnectControls() {
  // Guarded returns a function with the handler's own parameters, and Qt drops the signal's
  // surplus arguments, so clicked(bool) can serve a handler that takes none. Passing the window as
  // context ends the connection when the window is destroyed.
  connect(findChangesButton_, &QToolButton::clicked, this, Guarded(this, &frmDriveInfo::OpenDrivePanel));
  connect(exitButton_, &QToolButton::clicked, this, Guarded(this, &frmDriveInfo::ExitClicked));
  connect(drivePanelOk_, &QToolButton::clicked, this, Guarded(this, &frmDriveInfo::StartScanOfChosenDrive));
  connect(drivePanelCancel_, &QToolButton::clicked, this, Guarded(this, &frmDriveInfo::CancelDrivePanel));
  connect(addDriveButton_, &QToolButton::clicked, this, Guarded(this, &frmDriveInfo::AddFolderAsDrive));
  connect(removeDriveButton_, &QToolButton::clicked, this, Guarded(this, &frmDriveInfo::RemoveMappedDrive));
  // FillDriveLists blocks this signal while it works and calls the handler once itself.
  connect(driveList_, &QComboBox::currentIndexChanged, this, Guarded(this, &frmDriveInfo::ShowChosenDriveFolder));
  connect(treePanelOk_, &QToolButton::clicked, this, Guarded(this, &frmDriveInfo::ShowTreeOfChosenDrive));
  connect(treePanelCancel_, &QToolButton::clicked, this, Guarded(this, &frmDriveInfo::CancelTreePanel));
  // Each change of state counts, whether the user clicks or the program sets it.
  connect(initializeBox_, &QCheckBox::toggled, this, Guarded(this, &frmDriveInfo::ShowBoxesForInitialize));
  connect(addsDeletesBox_, &QCheckBox::toggled, this, Guarded(this, &frmDriveInfo::UncheckInitializeWhenChecked));
  connect(sizeDateBox_, &QCheckBox::toggled, this, Guarded(this, &frmDriveInfo::UncheckInitializeWhenChecked));
  connect(clockTimer_, &QTimer::timeout, this, Guarded(this, &frmDriveInfo::TurnClock));

  connect(soundAction_, &QAction::triggered, this, Guarded(this, &frmDriveInfo::ToggleSounds));
  // triggered follows a user's choice but not setChecked, so the program can change the mark
  // without running ToggleInfoOnly; toggled would be sent for both.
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
  // F1 works whichever control of this window has the focus, but not while another window is the
  // active one.
  f1->setContext(Qt::WindowShortcut);
  connect(f1, &QShortcut::activated, this, Guarded(this, &frmDriveInfo::ShowHelpTopic));
}

}  // namespace quarro
