/*
 * Builds a dialog that turns a drive's recorded runs into a summary, a chart, a folder tree,
 * change lines and a coloured map. Reload is the centre: it collects the period's changes files in
 * files_, adds them up and hands the sums to ShowFigures, which fills the summary, chart and tree
 * and then updates the map. The drive, period and size-on-disk controls lead back to Reload
 * through their signals. The change lines and the map's colours are read from the same files_, so
 * they match the sums shown. The controls must exist before the first ShowDrive, since it fills
 * them.
 */
#include "shell/space_window.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cstdlib>

#include "engine/drive_names.h"
#include "engine/engine_host.h"
#include "platform/api/error.h"
#include "runs/scan_run.h"
#include "shell/guarded_application.h"
#include "shell/preview_model.h"
#include "shell/space_colours.h"
#include "shell/space_model.h"
#include "tree/folder_path.h"
#include "tree/map_disk.h"
#include "tree/map_view.h"

namespace quarro {
namespace {

// Reads bytes in the system's 8-bit encoding, the one CurrentFolder converts back to. The length
// is passed along because a string_view need not end in a zero.
QString Text(std::string_view s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }

QPushButton* Button(QWidget* parent, const char* name, const char* caption, const char* tooltip) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(name);
  b->setToolTip(QString::fromUtf8(tooltip));
  // Enter belongs to the tree, where it shows a folder's changes.
  b->setAutoDefault(false);
  return b;
}

// The chart's unit: K, or MB or GB once the figures run to five digits.
struct ChartUnit {
  double bytes;
  const char* name;
};

// Each threshold is ten of the larger unit. 10 MB is 10,485,760 bytes or 10,240 K and is the first
// figure charted in MB; one byte less stays in K. The figure must be an absolute one, or a large
// shrink would be charted in K.
ChartUnit UnitFor(std::int64_t largest) {
  constexpr double kK = 1024.0;
  if (static_cast<double>(largest) >= 10 * kK * kK * kK) return {kK * kK * kK, "GB"};
  if (static_cast<double>(largest) >= 10 * kK * kK) return {kK * kK, "MB"};
  return {kK, "K"};
}

// Each run's place on the chart: its start in local time, to the minute, or
// to the second where two runs share a minute. Labels must differ, or the
// axis would merge their runs.
QStringList RunLabels(const std::vector<RunNet>& runs) {
  const QLocale locale;
  QStringList labels;
  // The shorter format wins if it gives each run a label of its own, which also holds for no runs
  // at all. If both formats repeat a label, the list keeps the labels with seconds for the
  // numbering below.
  for (const QString& format : {QStringLiteral("MMM d HH:mm"), QStringLiteral("MMM d HH:mm:ss")}) {
    labels.clear();
    for (const RunNet& run : runs) {
      labels << locale.toString(QDateTime::fromSecsSinceEpoch(run.started).toLocalTime(), format);
    }
    if (QSet<QString>(labels.begin(), labels.end()).size() == labels.size()) return labels;
  }
  // Runs that started in the same second are numbered.
  for (qsizetype i = 1; i < labels.size(); ++i) {
    const QString label = labels[i];
    // Only the labels before this one are searched, and those already differ. Three equal labels X
    // end as X, X (2) and X (3): the third tries (2), finds it taken and goes on to (3).
    for (int n = 2; labels.first(i).contains(labels[i]); ++n) labels[i] = label + QStringLiteral(" (%1)").arg(n);
  }
  return labels;
}

// With 17 runs or more FillChart hides the labels, but still sets them, as they are the axis's
// categories.
constexpr int kMaxLabelledRuns = 16;

// The hourglass over the window while a long history is read.
class WaitPointer {
 public:
  // The destructor restores the pointer on an early return or an exception too. Uses are not
  // counted: an inner one that ends clears the pointer for the outer one as well. Under Reload the
  // map update, which has its own, is therefore the last step.
  explicit WaitPointer(QWidget& window) : window_(window) { window_.setCursor(Qt::WaitCursor); }
  ~WaitPointer() { window_.unsetCursor(); }
  WaitPointer(const WaitPointer&) = delete;
  WaitPointer& operator=(const WaitPointer&) = delete;

 private:
  QWidget& window_;
};

}  // namespace

// The folder model takes its regional settings from services_, not from the parameter, which has
// been moved from by then. This relies on services_ being declared before folders_ in the class.
SpaceWindow::SpaceWindow(SpaceWindowServices services, Drive drive, QWidget* parent)
    : QDialog(parent),
      services_(std::move(services)),
      drive_(std::move(drive)),
      folders_(new SpaceTreeModel(*services_.regional, this)),
      lines_(new PreviewModel(this)),
      chart_(new QChart) {
  setObjectName("frmSpace");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
  BuildControls();
  ShowDrive(drive_);
}

SpaceWindow::~SpaceWindow() = default;

void SpaceWindow::BuildControls() {
  auto* driveCaption = new QLabel(QStringLiteral("&Drive:"), this);
  driveList_ = new QComboBox(this);
  driveList_->setObjectName("SpaceDrive");
  driveList_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  driveCaption->setBuddy(driveList_);
  auto* periodCaption = new QLabel(QStringLiteral("&Period:"), this);
  periodList_ = new QComboBox(this);
  periodList_->setObjectName("SpacePeriod");
  // The period's number is kept as the item's data, so Period and SetPeriod work by value and not
  // by the order of the list.
  for (const SpacePeriod period : kSpacePeriods) {
    periodList_->addItem(Text(PeriodName(period)), static_cast<int>(period));
  }
  periodCaption->setBuddy(periodList_);
  diskBox_ = new QCheckBox(QStringLiteral("Si&ze on disk"), this);
  diskBox_->setObjectName("SpaceOnDisk");
  diskBox_->setToolTip(QStringLiteral(
      "Sums the space the folders take on the disk: a sparse file counts what it holds, a file with more names once"));
  summary_ = new QLabel(this);
  summary_->setObjectName("SpaceSummary");

  BuildChart();
  // The view takes ownership of the chart, which was created without a parent. The chart gets its
  // series and axes first, in BuildChart.
  chartView_ = new QChartView(chart_, this);
  chartView_->setObjectName("SpaceChart");
  chartView_->setRenderHint(QPainter::Antialiasing);
  chartView_->setFocusPolicy(Qt::NoFocus);
  chartView_->setFixedHeight(180);

  tree_ = new QTreeView(this);
  tree_->setObjectName("SpaceTree");
  tree_->setModel(folders_);
  // A view does not own its delegates, so the tree is made the parent to have it deleted.
  tree_->setItemDelegateForColumn(SpaceTreeModel::kBarColumn, new SpaceBarDelegate(tree_));
  tree_->setUniformRowHeights(true);
  tree_->setExpandsOnDoubleClick(false);  // a double-click shows the folder's changes
  tree_->setAllColumnsShowFocus(true);
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  // Only the folder column may stretch. The other three are fixed at 220, 120 and 110 pixels, 450
  // together, and the folder names get whatever width is left.
  tree_->header()->setStretchLastSection(false);
  tree_->header()->setSectionResizeMode(SpaceTreeModel::kFolderColumn, QHeaderView::Stretch);
  tree_->setColumnWidth(SpaceTreeModel::kBarColumn, 220);
  tree_->setColumnWidth(SpaceTreeModel::kNetColumn, 120);
  tree_->setColumnWidth(SpaceTreeModel::kFilesColumn, 110);
  tree_->installEventFilter(this);
  // Setting a model gives the view a new selection model, so this connection has to follow
  // setModel.
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateButtons(); });

  auto* linesPane = new QWidget(this);
  auto* linesColumn = new QVBoxLayout(linesPane);
  linesColumn->setContentsMargins(0, 0, 0, 0);
  linesCaption_ = new QLabel(linesPane);
  linesCaption_->setObjectName("SpaceLinesCaption");
  lineList_ = NewPreviewList(lines_, linesPane, "SpaceLines");
  linesColumn->addWidget(linesCaption_);
  linesColumn->addWidget(lineList_, 1);
  // The pane stays hidden until ShowChangesOfCurrent has lines to show, and Reload hides it again.
  linesPane->hide();

  map_ = new TreeMapView(*services_.regional, this);
  map_->setObjectName("SpaceMap");
  map_->setToolTip(QString());
  map_->onOpenFolder = [this](const std::string& folder) { Guarded(this, &SpaceWindow::OpenFolder)(folder); };
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("SpaceTabs");
  tabs_->addTab(tree_, QStringLiteral("&Folders"));
  tabs_->addTab(map_, QStringLiteral("&Map"));
  tabs_->setTabToolTip(1, QStringLiteral("The drive as it is now, each file as large as it is: red grew, green shrank "
                                         "in the period"));
  // Connected after the tabs are added, because adding the first one already changes the current
  // tab.
  connect(tabs_, &QTabWidget::currentChanged, this, [this] { Guarded(this, &SpaceWindow::UpdateGrowthMap)(); });

  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(tabs_);
  split->addWidget(linesPane);
  split->setChildrenCollapsible(false);

  showButton_ = Button(this, "SpaceShowChanges", "&Show Changes",
                       "Lists the changes in the chosen folder and the folders below it (Enter or double-click)");
  openButton_ = Button(this, "SpaceOpenFolder", "&Open Folder", "Opens the chosen folder in the file manager");
  closeButton_ = Button(this, "SpaceClose", "Close", "Closes this window (Esc)");

  auto* top = new QHBoxLayout;
  top->addWidget(driveCaption);
  top->addWidget(driveList_);
  top->addSpacing(16);
  top->addWidget(periodCaption);
  top->addWidget(periodList_);
  top->addWidget(diskBox_);
  top->addSpacing(16);
  top->addWidget(summary_, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(showButton_);
  bottom->addWidget(openButton_);
  bottom->addStretch(1);
  bottom->addWidget(closeButton_);
  auto* column = new QVBoxLayout(this);
  column->addLayout(top);
  column->addWidget(chartView_);
  column->addWidget(split, 1);
  column->addLayout(bottom);

  setTabOrder(driveList_, periodList_);
  setTabOrder(periodList_, diskBox_);
  setTabOrder(diskBox_, tabs_);
  setTabOrder(tabs_, tree_);
  // The tab shown holds one of the two; Tab passes over the hidden one.
  setTabOrder(tree_, map_);
  setTabOrder(map_, lineList_);
  setTabOrder(lineList_, showButton_);
  setTabOrder(showButton_, openButton_);
  setTabOrder(openButton_, closeButton_);

  // These connections come after the period list is filled: its first item becomes the current one
  // at once, and that would start a Reload before the window is complete.
  connect(driveList_, &QComboBox::currentIndexChanged, this,
          [this] { Guarded(this, &SpaceWindow::ShowChosenDrive)(); });
  connect(periodList_, &QComboBox::currentIndexChanged, this, [this] { Guarded(this, &SpaceWindow::Reload)(); });
  connect(diskBox_, &QCheckBox::toggled, this, [this] { Guarded(this, &SpaceWindow::Reload)(); });
  connect(tree_, &QTreeView::doubleClicked, this, Guarded(this, &SpaceWindow::ShowChangesOfCurrent));
  connect(tree_, &QWidget::customContextMenuRequested, this, Guarded(this, &SpaceWindow::ShowFolderMenu));
  connect(showButton_, &QPushButton::clicked, this, Guarded(this, &SpaceWindow::ShowChangesOfCurrent));
  connect(openButton_, &QPushButton::clicked, this, Guarded(this, &SpaceWindow::OpenCurrentFolder));
  connect(closeButton_, &QPushButton::clicked, this, &QDialog::close);
  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
  f1->setObjectName("SpaceHelpKey");
  connect(f1, &QShortcut::activated, this,
          [this] { services_.help->ShowTopic(services_.helpFile, kSpaceHelpContext); });
  resize(820, 640);
}

// drive_ is set first because both the drive list and Reload read it. For a drive with the text
// "d: [data]" the title becomes "Where Did the Space Go? — d: [data]".
void SpaceWindow::ShowDrive(Drive drive) {
  drive_ = std::move(drive);
  setWindowTitle(QString::fromLatin1(kSpaceCaption) + QStringLiteral(" \u2014 ") + Text(drive_.text));
  FillDriveList();
  Reload();
}

void SpaceWindow::FillDriveList() {
  // The first item added to an empty combo box becomes current. Unblocked, that signal would reach
  // ShowChosenDrive and switch the window to that drive in the middle of filling the list.
  const QSignalBlocker quiet(driveList_);
  driveList_->clear();
  const std::vector<Drive> alone{drive_};
  for (const Drive& drive : services_.drives != nullptr ? *services_.drives : alone) {
    // The shown drive is listed whether it has history or not. With c, d and e known, history on c
    // alone and d shown, the list holds c and d.
    bool has = drive.letter == drive_.letter;
    try {
      has = has || HasSpaceHistory(*services_.fs, services_.homePath, drive.letter);
    } catch (const SystemError&) {
      // A history that cannot be read has nothing to show.
    }
    if (has) driveList_->addItem(Text(drive.text), QString(QLatin1Char(drive.letter)));
  }
  int shown = driveList_->findData(QString(QLatin1Char(drive_.letter)));
  if (shown < 0) {  // a drive the program no longer lists keeps its place while it is shown
    driveList_->addItem(Text(drive_.text), QString(QLatin1Char(drive_.letter)));
    shown = driveList_->count() - 1;
  }
  driveList_->setCurrentIndex(shown);
}

// Runs when the user picks another drive. The item's data is the drive's letter, which is looked
// up in the program's list to get the full drive; a letter no longer found there changes nothing.
void SpaceWindow::ShowChosenDrive() {
  const QString letter = driveList_->currentData().toString();
  if (letter.isEmpty() || services_.drives == nullptr) return;
  const char chosen = letter.at(0).toLatin1();
  if (chosen == drive_.letter) return;
  for (const Drive& drive : *services_.drives) {
    if (drive.letter == chosen) {
      ShowDrive(drive);
      return;
    }
  }
}

SpacePeriod SpaceWindow::Period() const { return static_cast<SpacePeriod>(periodList_->currentData().toInt()); }

// A changed index reloads the figures through the list's signal; setting the period already chosen
// reads nothing again. SetOnDisk works the same way through its box.
void SpaceWindow::SetPeriod(SpacePeriod period) {
  periodList_->setCurrentIndex(periodList_->findData(static_cast<int>(period)));
}

void SpaceWindow::SetOnDisk(bool onDisk) { diskBox_->setChecked(onDisk); }

bool SpaceWindow::OnDisk() const { return diskBox_->isChecked(); }

// Reads the history afresh for the drive, period and measure now chosen. The change lines are
// dropped first, as they belong to the figures being replaced.
void SpaceWindow::Reload() {
  const WaitPointer wait(*this);
  lineList_->parentWidget()->hide();
  lines_->Clear();
  SpaceFigures figures;
  try {
    files_ = PeriodFiles(*services_.fs, services_.homePath, drive_.letter, Period(),
                         QDateTime::currentSecsSinceEpoch());
    figures = AddUpRuns(*services_.fs, files_, OnDisk() ? GrowthMeasure::Disk : GrowthMeasure::Sizes);
  } catch (const SystemError& e) {
    // AddUpRuns can fail after files_ has been filled, so both are emptied. The window then shows
    // no runs, rather than another drive's or period's figures under the new title.
    files_.clear();
    figures = SpaceFigures{};
    services_.dialogs->Message("Quarro cannot read the history of " + drive_.text + " (" + e.Message() + ").");
  }
  ShowFigures(std::move(figures));
}

// Puts one set of sums into the whole window. The runs and totals are used before the tree is
// moved into the model, and the model is filled before its root row is asked for.
void SpaceWindow::ShowFigures(SpaceFigures figures) {
  const GrowthFigures total = figures.tree.Root().figures;
  const std::size_t runs = figures.runs.size();
  if (runs == 0) {
    summary_->setText(QStringLiteral("No runs in this period."));
  } else {
    const std::string files = FileCountsText(total);
    summary_->setText(QStringLiteral("%1 %2, %3 %4%5")
                          .arg(runs)
                          .arg(runs == 1 ? QStringLiteral("run") : QStringLiteral("runs"))
                          .arg(OnDisk() ? QStringLiteral("change on disk") : QStringLiteral("net change"))
                          .arg(QString::fromStdString(SignedK(total.NetBytes(), services_.regional->Numbers())))
                          .arg(files.empty() ? QString() : QStringLiteral(", files ") + Text(files)));
  }
  // What the figures leave out, and why: runs that cannot be trusted, files
  // that could not be read.
  QStringList leftOut;
  for (const std::string& why : LeftOutTexts(figures.leftOut)) leftOut << Text(why);
  for (const std::string& why : figures.leftOut.unreadable) leftOut << Text(why + "; left out");
  if (!leftOut.isEmpty())
    summary_->setText(summary_->text() + QStringLiteral("\n") + leftOut.join(QStringLiteral("\n")));
  FillChart(figures.runs);
  folders_->SetTree(std::move(figures.tree), Text(drive_.text));
  const QModelIndex root = folders_->index(0, 0);
  // Opening the root shows the first level of folders, and making it current gives Enter and the
  // buttons a folder to work on.
  tree_->expand(root);
  tree_->setCurrentIndex(root);
  if (tabs_->currentWidget() == tree_) tree_->setFocus();  // arrows and Enter work at once
  // Called even though a new current row already does so: the Show Changes button also depends on
  // files_, which can change while the row does not.
  UpdateButtons();
  UpdateGrowthMap();
}

void SpaceWindow::ShowGrowthMap() { tabs_->setCurrentWidget(map_); }

// Runs after each Reload and each change of tab, and does nothing while the map is hidden, so its
// files are read only once it is looked at. Picking another period renews just the colours;
// another drive or measure builds the map again, and so does coming back to one that failed or was
// stopped.
void SpaceWindow::UpdateGrowthMap() {
  if (tabs_->currentWidget() != map_) return;
  // The snapshot is read once a drive and measure; the colours follow the
  // period, and stay the files' changes on the disk too.
  if (mapDrive_ != drive_.letter || mapOnDisk_ != OnDisk() || map_->State() == MapState::Failed ||
      map_->State() == MapState::Stopped) {
    mapDrive_ = drive_.letter;
    mapOnDisk_ = OnDisk();
    const std::string snapshot = DriveNamesOf(drive_.text, services_.homePath).snapshotPath;
    try {
      // Without a snapshot there is nothing to open, and the map says so itself instead of a
      // message box.
      if (!services_.fs->ModifiedTime(snapshot)) {
        map_->Fail(NoDataFileText(drive_.text));
      } else if (!mapOnDisk_) {
        map_->Build(services_.fs->OpenFile(snapshot, FileUse::ReadOwn), snapshot);
      } else {
        // The callback holds its own copies of the file system pointer and the path, so it does
        // not depend on this function's locals.
        map_->Build(
            services_.fs->OpenFile(snapshot, FileUse::ReadOwn), snapshot,
            [fs = services_.fs, snapshot](const FileFingerprint& read) {
              return ReadMapDiskTotals(*fs, snapshot, read);
            },
            NoDiskFiguresText(drive_.letter));
      }
    } catch (const SystemError& e) {
      map_->Fail(e.Description());
    }
  }
  // Equal lists alone are not enough: both may be empty while the map is not yet coloured by
  // growth.
  if (mapFiles_ == files_ && map_->Colouring() == MapColouring::Growth) return;
  const WaitPointer wait(*this);
  auto changes = std::make_shared<MapChanges>();
  LeftOutRuns leftOut;  // the summary above says what the sums leave out
  for (const std::string& file : files_) AddMapRun(*changes, ChangesSource(*services_.fs, file), leftOut);
  map_->SetColouring(MapColouring::Growth, std::move(changes));
  // Noted last, so that if reading the changes throws, the next call tries again.
  mapFiles_ = files_;
}

void SpaceWindow::BuildChart() {
  chart_->legend()->hide();
  chart_->setMargins(QMargins(4, 4, 4, 4));
  chart_->setBackgroundRoundness(0);
  // One set for the runs that grew and one for those that shrank, stacked,
  // so that each run has one bar in its own colour.
  grewBars_ = new QBarSet(QStringLiteral("Grew"));
  shrankBars_ = new QBarSet(QStringLiteral("Shrank"));
  for (auto [bars, colour] : {std::pair{grewBars_, kGrowthColour}, std::pair{shrankBars_, kShrinkColour}}) {
    bars->setColor(colour);
    bars->setBorderColor(colour);
  }
  // The series owns both bar sets and the chart owns the series and axes, so the members kept for
  // FillChart are plain pointers into the chart.
  auto* series = new QStackedBarSeries;
  series->setObjectName("SpaceNetPerRun");
  series->append(grewBars_);
  series->append(shrankBars_);
  chart_->addSeries(series);
  runAxis_ = new QBarCategoryAxis;
  runAxis_->setGridLineVisible(false);
  netAxis_ = new QValueAxis;
  netAxis_->setLabelFormat(QStringLiteral("%g"));
  chart_->addAxis(runAxis_, Qt::AlignBottom);
  chart_->addAxis(netAxis_, Qt::AlignLeft);
  // An axis can be attached only once the chart holds both it and the series.
  series->attachAxis(runAxis_);
  series->attachAxis(netAxis_);
}

// Replaces the bars, labels and range. The largest absolute change sets one unit for the entire
// chart, so the bars can be compared with each other.
void SpaceWindow::FillChart(const std::vector<RunNet>& runs) {
  std::int64_t largest = 0;
  for (const RunNet& run : runs) largest = std::max(largest, std::abs(run.netBytes));
  const ChartUnit unit = UnitFor(largest);

  grewBars_->remove(0, grewBars_->count());
  shrankBars_->remove(0, shrankBars_->count());
  double top = 0;
  double bottom = 0;
  for (const RunNet& run : runs) {
    const double value = static_cast<double>(run.netBytes) / unit.bytes;
    // Both sets get an entry for each run, or the bars would slip against their labels. With K as
    // the unit, a run of -3,145,728 bytes adds 0 to the first set and -3072 to the second.
    grewBars_->append(run.netBytes > 0 ? value : 0.0);
    shrankBars_->append(run.netBytes < 0 ? value : 0.0);
    top = std::max(top, value);
    bottom = std::min(bottom, value);
  }
  // The cast holds because BuildChart adds this one series only. The width is a share of each
  // run's slot; up to three runs get narrow bars, as their slots are wide.
  static_cast<QStackedBarSeries*>(chart_->series().front())->setBarWidth(runs.size() < 4 ? 0.3 : 0.7);

  runAxis_->clear();
  runAxis_->append(RunLabels(runs));
  runAxis_->setLabelsVisible(runs.size() <= kMaxLabelledRuns);
  runAxis_->setLabelsAngle(runs.size() > 5 ? -30 : 0);
  netAxis_->setTitleText((OnDisk() ? QStringLiteral("Disk change (%1)") : QStringLiteral("Net change (%1)"))
                             .arg(QString::fromLatin1(unit.name)));
  // Both limits start at 0, so the zero line is always in range. They are equal when there are no
  // runs or none changed the size, and the axis needs a range that is not empty.
  if (top == bottom) top = 1;
  netAxis_->setRange(bottom, top);
  netAxis_->applyNiceNumbers();
}

// The current cell may be in any column, so the folder is asked of the row's first one. The result
// is the recorded text, not the name displayed.
std::string SpaceWindow::CurrentFolder() const {
  const QModelIndex current = tree_->currentIndex();
  if (!current.isValid()) return {};
  return current.siblingAtColumn(0).data(SpaceTreeModel::kFolderRole).toString().toLocal8Bit().toStdString();
}

// A folder can be opened without any runs in the period, but its changes cannot be listed.
void SpaceWindow::UpdateButtons() {
  const bool chosen = !CurrentFolder().empty();
  showButton_->setEnabled(chosen && !files_.empty());
  openButton_->setEnabled(chosen);
}

void SpaceWindow::ShowChangesOfCurrent() {
  const std::string folder = CurrentFolder();
  if (folder.empty()) return;
  const WaitPointer wait(*this);
  // Read before the old lines are cleared, so a failure here leaves the list as it was. Enter and
  // double-click get here even with no files, and the caption then says there are no changes.
  const std::vector<ChangeLine> lines = FolderChangeLines(*services_.fs, files_, folder, *services_.regional);
  lines_->Clear();
  int widest = 0;
  const QFontMetrics metrics(lineList_->font());
  for (const ChangeLine& line : lines) {
    lines_->Append(line.text, line.kind ? std::optional(ChangeLineColour(*line.kind)) : std::nullopt);
    widest = std::max(widest, metrics.horizontalAdvance(Text(line.text)));
  }
  // All lines share one size, taken from the widest text plus 8 pixels, so the list can be
  // scrolled to the end of the longest line.
  lines_->SetLineSize(QSize(widest + 8, metrics.height() + 2));
  lines_->Publish();
  const QString where = Text(folder);
  linesCaption_->setText(lines.empty() ? QStringLiteral("No changes in %1 or below it.").arg(where)
                                       : QStringLiteral("Changes in %1 and the folders below it:").arg(where));
  lineList_->parentWidget()->show();
  lineList_->scrollToTop();
}

void SpaceWindow::OpenCurrentFolder() { OpenFolder(CurrentFolder()); }

// Shared by the button, the folder menu and the map. The recorded folder is joined with the
// drive's root to get a path the system knows; a failed start is reported with the launcher's own
// text.
void SpaceWindow::OpenFolder(const std::string& folder) {
  if (folder.empty()) return;
  const LaunchResult launched = services_.launcher->OpenFolder(NativeFolderPath(drive_.root, folder));
  if (!launched.started) services_.dialogs->Message(launched.problem);
}

// The position is in the viewport's coordinates, which suits indexAt and is why the viewport maps
// it to the screen. A click below the last row opens no menu.
void SpaceWindow::ShowFolderMenu(const QPoint& at) {
  const QModelIndex row = tree_->indexAt(at);
  if (!row.isValid()) return;
  // Both actions work on the current folder, so the clicked row must become current first. That
  // also updates the Show Changes button, whose state the menu copies.
  tree_->setCurrentIndex(row);
  QMenu menu(this);
  menu.setObjectName("SpaceFolderMenu");
  QAction* show = menu.addAction(QStringLiteral("Show &Changes"));
  show->setEnabled(showButton_->isEnabled());
  QAction* open = menu.addAction(QStringLiteral("Open &Folder"));
  connect(show, &QAction::triggered, this, Guarded(this, &SpaceWindow::ShowChangesOfCurrent));
  connect(open, &QAction::triggered, this, Guarded(this, &SpaceWindow::OpenCurrentFolder));
  menu.exec(tree_->viewport()->mapToGlobal(at));
}

// Takes Enter from the tree before the tree or the dialog can act on it, and returns true to end
// its handling. All other keys go on as usual.
bool SpaceWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tree_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Guarded(this, &SpaceWindow::ShowChangesOfCurrent)();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace quarro
