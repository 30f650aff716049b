// "Where Did the Space Go?" on drive d: of a temporary program folder: the
// command offered only while the drive has history, the folders' figures and
// their order, the periods with the chart's runs, a folder's change lines as
// the preview words them after a real update run, and opening the folder.
#include <QBarSet>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <chrono>
#include <optional>

#include "changes/history.h"
#include "platform/system_file_system.h"
#include "shell/space_history.h"
#include "shell/space_model.h"
#include "shell/space_window.h"
#include "tests/shell/window_fixture.h"
#include "tree/map_painter.h"
#include "tree/map_view.h"

namespace quarro::test {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kDay = std::int64_t{24} * 60 * 60;

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A change as a changes file holds it; the folder as recorded ("d:\a\").
struct Change {
  const char* kind;
  std::string folder;
  std::string name;
  std::int64_t oldSize;
  std::int64_t newSize;
  std::string oldTime;
  std::string newTime;
};

Change C(const char* kind, std::string folder, std::string name, std::int64_t oldSize, std::int64_t newSize,
         std::string oldTime = {}, std::string newTime = {}) {
  return Change{kind, std::move(folder), std::move(name), oldSize, newSize, std::move(oldTime), std::move(newTime)};
}

std::string Json(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + '"';
}

// A folder's change on the disk, as a changes file holds it.
struct DiskLine {
  std::string folder;
  std::int64_t oldBytes;
  std::int64_t newBytes;
};

// A changes file written by hand in the documented format; with `disk`, the
// run has folder lines of the space on the disk.
void WriteRun(const std::string& path, const std::vector<Change>& changes, std::int64_t started,
              const char* runKind = "update", bool baselineDamaged = false,
              const std::optional<std::vector<DiskLine>>& disk = std::nullopt) {
  std::string text;
  std::int64_t net = 0;
  std::int64_t diskNet = 0;
  for (const Change& c : changes) {
    text += "{\"kind\":" + Json(c.kind) + ",\"folder\":" + Json(c.folder) + ",\"name\":" + Json(c.name) +
            ",\"path\":\"\",\"old_size\":" + std::to_string(c.oldSize) + ",\"new_size\":" + std::to_string(c.newSize) +
            ",\"old_time\":" + Json(c.oldTime) + ",\"new_time\":" + Json(c.newTime) + "}\n";
    net += c.newSize - c.oldSize;
  }
  for (const DiskLine& d : disk.value_or(std::vector<DiskLine>{})) {
    text += "{\"kind\":\"disk\",\"folder\":" + Json(d.folder) + ",\"old_disk_bytes\":" + std::to_string(d.oldBytes) +
            ",\"new_disk_bytes\":" + std::to_string(d.newBytes) + "}\n";
    diskNet += d.newBytes - d.oldBytes;
  }
  text += "{\"summary\":{\"drive\":\"d:\",\"root\":\"/d\",\"run\":" + Json(runKind) +
          ",\"snapshot_before\":null,\"snapshot_after\":null,\"started\":" + Json(IsoUtc(started)) +
          ",\"duration_seconds\":1,\"complete\":true,\"baseline_damaged\":" +
          std::string(baselineDamaged ? "true" : "false") +
          ",\"added_bytes\":0,\"deleted_bytes\":0,\"changed_bytes\":0,"
          "\"net_bytes\":" +
          std::to_string(net) +
          ",\"added_files\":0,\"deleted_files\":0,\"grew_files\":0,\"shrunk_files\":0,\"retimed_files\":0" +
          (disk ? ",\"disk_figures\":true,\"disk_net_bytes\":" + std::to_string(diskNet) : std::string()) + "}}\n";
  WriteFileBytes(path, text);
}

class SpaceWindowTest : public WindowTest {
 protected:
  std::string HistoryFolderMade() {
    SystemFileSystem files;
    HistoryStore history(files, Home(), 'd');
    history.BeginRun();
    return history.Folder();
  }
  std::string HistoryFile(std::int64_t started) { return HistoryFolderMade() + HistoryFileName(started); }
  std::string LastRunFile() { return HistoryFolderMade() + std::string(kLastRunFileName); }

  // Options, "Where Did the Space Go?" for d:.
  SpaceWindow& OpenSpaceWindow() {
    ChooseDrive('d');
    Action("mnuSpace").trigger();
    SpaceWindow& w = Child<SpaceWindow>("frmSpace");
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    return w;
  }

  static QTreeView& Tree(SpaceWindow& w) { return *w.findChild<QTreeView*>("SpaceTree"); }

  // The rows below a node as "name | net | files", in the order shown.
  static std::vector<std::string> Rows(const SpaceTreeModel& m, const QModelIndex& parent) {
    std::vector<std::string> rows;
    for (int r = 0; r < m.rowCount(parent); ++r) {
      auto text = [&](int column) { return m.index(r, column, parent).data().toString().toStdString(); };
      rows.push_back(text(SpaceTreeModel::kFolderColumn) + " | " + text(SpaceTreeModel::kNetColumn) + " | " +
                     text(SpaceTreeModel::kFilesColumn));
    }
    return rows;
  }
  static QModelIndex Root(const SpaceTreeModel& m) { return m.index(0, 0); }
  static QModelIndex FolderRow(const SpaceTreeModel& m, std::string_view folder) {
    return m.IndexOfNode(m.Tree().Find(folder));
  }

  // The chart's runs: the grown and the shrunk bar of each, in K.
  static std::vector<std::pair<double, double>> ChartRuns(SpaceWindow& w) {
    const QList<QAbstractSeries*> all = w.Chart().series();
    EXPECT_EQ(all.size(), 1);
    auto* series = qobject_cast<QStackedBarSeries*>(all.value(0));
    std::vector<std::pair<double, double>> runs;
    if (series == nullptr || series->count() != 2) return runs;
    for (int i = 0; i < series->barSets()[0]->count(); ++i) {
      runs.emplace_back(series->barSets()[0]->at(i), series->barSets()[1]->at(i));
    }
    return runs;
  }

  // The change lines shown below the tree.
  static std::vector<std::string> Lines(SpaceWindow& w) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < w.ChangeLines().LineCount(); ++i) lines.emplace_back(w.ChangeLines().TextAt(i));
    return lines;
  }
};

TEST_F(SpaceWindowTest, FoldersSumWhatIsBelowThemLargestChangeFirst) {
  const std::int64_t now = Now();
  WriteRun(HistoryFile(now - kDay),
           {C("added", "d:\\big\\sub\\", "new.bin", 0, 3072), C("grew", "d:\\big\\", "log.txt", 1024, 1536),
            C("shrunk", "d:\\big\\", "cut.txt", 2048, 1024), C("deleted", "d:\\gone\\", "a.iso", 4096, 0),
            C("deleted", "d:\\gone\\deep\\", "b.iso", 2048, 0),
            C("retimed", "d:\\small\\", "t.txt", 10, 10, "1/5/98 3:04:05 PM", "1/6/98 3:04:05 PM"),
            C("added", "d:\\small\\", "n.txt", 0, 100)},
           now - kDay);
  Open();
  SpaceWindow& w = OpenSpaceWindow();
  const SpaceTreeModel& m = w.Folders();

  EXPECT_EQ(Rows(m, {}), (std::vector<std::string>{"d: [test] | -3.40K | +2 -2 ~3"}));
  // A deleted folder is negative and comes first: 6K went, 2.5K came in big.
  EXPECT_EQ(Rows(m, Root(m)),
            (std::vector<std::string>{"gone | -6.00K | -2", "big | +2.50K | +1 ~2", "small | +0.10K | +1 ~1"}));
  EXPECT_EQ(Rows(m, FolderRow(m, "d:\\big\\")), (std::vector<std::string>{"sub | +3.00K | +1"}));
  // The bar shows both sides of big, not only its net change, against the
  // largest figure in the tree.
  const QModelIndex big = FolderRow(m, "d:\\big\\").siblingAtColumn(SpaceTreeModel::kBarColumn);
  EXPECT_EQ(big.data(SpaceTreeModel::kGrewRole).toLongLong(), 3072 + 512);
  EXPECT_EQ(big.data(SpaceTreeModel::kShrankRole).toLongLong(), 1024);
  EXPECT_EQ(big.data(SpaceTreeModel::kScaleRole).toLongLong(), 4096 + 2048 + 1024);
  // Opened at the drive's root folder with its subfolders in view.
  EXPECT_EQ(w.CurrentFolder(), "d:\\");
  EXPECT_TRUE(Tree(w).isExpanded(Root(m)));
}

// The window's own drive chooser offers the drives with history, read
// afresh as the window is shown, and follows the one chosen.
TEST_F(SpaceWindowTest, ItsDriveChooserOffersTheDrivesWithHistoryAndFollowsTheChoice) {
  const std::int64_t now = Now();
  WriteRun(HistoryFile(now - kDay), {C("added", "d:\\a\\", "x", 0, 2048)}, now - kDay);
  Open();
  SpaceWindow& w = OpenSpaceWindow();
  auto* drives = w.findChild<QComboBox*>("SpaceDrive");
  ASSERT_NE(drives, nullptr);
  auto offered = [drives] {
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(drives->count()));
    for (int i = 0; i < drives->count(); ++i) texts.push_back(drives->itemText(i).toStdString());
    return texts;
  };
  EXPECT_EQ(offered(), std::vector<std::string>{"d: [test]"});  // c: has no history yet

  SystemFileSystem files;
  HistoryStore other(files, Home(), 'c');
  other.BeginRun();
  WriteRun(other.Folder() + HistoryFileName(now - kDay), {C("deleted", "c:\\b\\", "y", 1024, 0)}, now - kDay);
  Action("mnuSpace").trigger();
  EXPECT_EQ(offered(), (std::vector<std::string>{"c: [other]", "d: [test]"}));
  EXPECT_EQ(drives->currentText(), "d: [test]");

  drives->setCurrentIndex(drives->findText(QStringLiteral("c: [other]")));
  EXPECT_EQ(w.ShownDrive().letter, 'c');
  EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral("c: [other]")));
  EXPECT_EQ(w.Folders().Tree().Root().figures.NetBytes(), -1024);
  EXPECT_EQ(Rows(w.Folders(), {}).at(0).rfind("c: [other] | -1.00K", 0), 0u);
  EXPECT_EQ(drives->currentText(), "c: [other]");
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(SpaceWindowTest, EachPeriodSumsItsRunsAndChartsEach) {
  const std::int64_t now = Now();
  const Change added = C("added", "d:\\a\\", "x", 0, 10240);
  const Change deleted = C("deleted", "d:\\b\\", "y", 2048, 0);
  WriteRun(HistoryFile(now - 40 * kDay), {added}, now - 40 * kDay);
  WriteRun(HistoryFile(now - 10 * kDay), {deleted}, now - 10 * kDay);
  WriteRun(HistoryFile(now - kDay), {added, added}, now - kDay);
  // View Info Only since: it is the last run, but never part of the history.
  WriteRun(LastRunFile(), {deleted, deleted, deleted}, now - 60, "info-only");
  Open();
  SpaceWindow& w = OpenSpaceWindow();
  EXPECT_EQ(w.Period(), SpacePeriod::LastRun);

  struct Case {
    SpacePeriod period;
    std::int64_t net;
    std::vector<std::pair<double, double>> chart;
  };
  const std::vector<Case> cases = {
      {SpacePeriod::Last7Days, 20480, {{20, 0}}},
      {SpacePeriod::Last30Days, 20480 - 2048, {{0, -2}, {20, 0}}},
      {SpacePeriod::AllHistory, 30720 - 2048, {{10, 0}, {0, -2}, {20, 0}}},
      {SpacePeriod::LastRun, -6144, {{0, -6}}},
  };
  for (const Case& c : cases) {
    auto* periods = w.findChild<QComboBox*>("SpacePeriod");
    periods->setCurrentIndex(periods->findText(QString::fromLatin1(PeriodName(c.period))));
    EXPECT_EQ(w.Folders().Tree().Root().figures.NetBytes(), c.net) << PeriodName(c.period);
    EXPECT_EQ(ChartRuns(w), c.chart) << PeriodName(c.period);
  }
  // A period without runs shows an empty tree and chart, and says so.
  fs::remove(LastRunFile());
  w.SetPeriod(SpacePeriod::AllHistory);
  fs::remove_all(Home() + "history");
  w.SetPeriod(SpacePeriod::Last7Days);
  EXPECT_EQ(Rows(w.Folders(), {}), (std::vector<std::string>{"d: [test] | 0.00K | "}));
  EXPECT_TRUE(ChartRuns(w).empty());
  EXPECT_EQ(w.findChild<QLabel*>("SpaceSummary")->text().toStdString(), "No runs in this period.");
  EXPECT_TRUE(dialogs.messages.empty());
}

// A run whose old snapshot was damaged reported every later file as added:
// it is in no sum, and the window says it left it out.
TEST_F(SpaceWindowTest, ARunWhoseOldSnapshotWasDamagedIsLeftOutAndSaidSo) {
  const std::int64_t now = Now();
  WriteRun(HistoryFile(now - 2 * kDay), {C("added", "d:\\a\\", "x", 0, 1024)}, now - 2 * kDay);
  WriteRun(HistoryFile(now - kDay), {C("added", "d:\\a\\", "false", 0, 999999)}, now - kDay, "update", true);
  Open();
  SpaceWindow& w = OpenSpaceWindow();
  w.SetPeriod(SpacePeriod::Last7Days);
  EXPECT_EQ(w.Folders().Tree().Root().figures.NetBytes(), 1024);
  EXPECT_EQ(ChartRuns(w), (std::vector<std::pair<double, double>>{{1, 0}}));
  const std::string summary = w.findChild<QLabel*>("SpaceSummary")->text().toStdString();
  EXPECT_NE(summary.find("1 run left out: its old snapshot was damaged"), std::string::npos) << summary;
  w.SetPeriod(SpacePeriod::LastRun);
  EXPECT_EQ(w.Folders().Tree().Root().figures.NetBytes(), 0);
}

// "Size on disk": a sparse image counts what it holds, a second name of a
// file nothing; a run without such figures is left out, its files too, and
// said so. The folder's change lines stay the files'. (The chart's sizes
// are in MB.)
TEST_F(SpaceWindowTest, SizeOnDiskSwitchesTheFoldersAndTheChartToTheSpaceOnTheDisk) {
  const std::int64_t now = Now();
  WriteRun(HistoryFile(now - 2 * kDay),
           {C("added", "d:\\vm\\", "disk.img", 0, 10 << 20), C("added", "d:\\b\\", "x", 0, 8192),
            C("added", "d:\\c\\", "x2", 0, 8192)},
           now - 2 * kDay, "update", false, std::vector<DiskLine>{{"d:\\vm\\", 0, 4096}, {"d:\\b\\", 0, 8192}});
  WriteRun(HistoryFile(now - kDay), {C("deleted", "d:\\b\\", "x", 8192, 0)}, now - kDay);
  Open();
  SpaceWindow& w = OpenSpaceWindow();
  w.SetPeriod(SpacePeriod::AllHistory);
  auto* onDisk = w.findChild<QCheckBox*>("SpaceOnDisk");
  ASSERT_NE(onDisk, nullptr);
  EXPECT_FALSE(onDisk->isChecked());
  const SpaceTreeModel& m = w.Folders();
  const auto summary = [&w] { return w.findChild<QLabel*>("SpaceSummary")->text().toStdString(); };
  const auto netHeading = [&m] {
    return m.headerData(SpaceTreeModel::kNetColumn, Qt::Horizontal, Qt::DisplayRole).toString().toStdString();
  };
  EXPECT_EQ(Rows(m, Root(m)),
            (std::vector<std::string>{"vm | +10,240.00K | +1", "c | +8.00K | +1", "b | 0.00K | +1 -1"}));
  EXPECT_EQ(ChartRuns(w), (std::vector<std::pair<double, double>>{{10256.0 / 1024, 0}, {0, -8.0 / 1024}}));
  EXPECT_EQ(netHeading(), "Net Change");

  QTest::mouseClick(onDisk, Qt::LeftButton);
  ASSERT_TRUE(w.OnDisk());
  EXPECT_EQ(Rows(m, {}), (std::vector<std::string>{"d: [test] | +12.00K | +3"}));
  EXPECT_EQ(Rows(m, Root(m)), (std::vector<std::string>{"b | +8.00K | +1", "vm | +4.00K | +1", "c | 0.00K | +1"}));
  EXPECT_EQ(ChartRuns(w), (std::vector<std::pair<double, double>>{{12, 0}}));
  EXPECT_EQ(netHeading(), "Change on Disk");
  EXPECT_NE(summary().find("1 run, change on disk +12.00K"), std::string::npos) << summary();
  EXPECT_NE(summary().find("1 run left out: it has no on-disk figures"), std::string::npos) << summary();
  Tree(w).setCurrentIndex(FolderRow(m, "d:\\vm\\"));
  w.ShowChangesOfCurrent();
  EXPECT_EQ(Lines(w).at(3), "     Added disk.img (10,240.0K)");

  w.SetOnDisk(false);
  EXPECT_EQ(m.Tree().Root().figures.NetBytes(), (10 << 20) + 8192);
  EXPECT_EQ(summary().find("left out"), std::string::npos) << summary();
}

TEST_F(SpaceWindowTest, OfferedOnlyForADriveWithHistoryCheckedAfterEachRun) {
  drive.File("keep/a.txt", 1000);
  drive.File("keep/b.txt", 5000);
  Open();
  ChooseDrive('d');
  EXPECT_FALSE(Action("mnuSpace").isEnabled());
  // The first run makes the snapshot, and no history yet.
  InitializeDriveD();
  EXPECT_FALSE(Action("mnuSpace").isEnabled());

  drive.File("keep/a.txt", 3000, kTime2001);
  drive.File("keep/new/c.txt", 700);
  drive.Remove("keep/b.txt");
  dialogs.saveAnswers.push_back(FileChoice{Home() + "changes.rpt", "changes.rpt"});
  ScanDriveD();
  ASSERT_TRUE(dialogs.unexpected.empty()) << dialogs.unexpected.front();
  EXPECT_TRUE(Action("mnuSpace").isEnabled());
  ChooseDrive('c');
  EXPECT_FALSE(Action("mnuSpace").isEnabled());

  // The root folder's lines are the preview's change lines of that run,
  // which begin below its heading.
  SpaceWindow& w = OpenSpaceWindow();
  EXPECT_EQ(Rows(w.Folders(), Root(w.Folders())), (std::vector<std::string>{"keep | -2.25K | +1 -1 ~1"}));
  QTest::keyClick(&Tree(w), Qt::Key_Return);
  const PreviewModel& lines = w.ChangeLines();
  ASSERT_GT(lines.LineCount(), 4u);
  EXPECT_EQ(lines.TextAt(0).rfind("Run of ", 0), 0u) << lines.TextAt(0);
  ASSERT_GT(Preview().LineCount(), lines.LineCount());
  for (std::size_t i = 1; i < lines.LineCount(); ++i) {
    EXPECT_EQ(lines.TextAt(i), Preview().TextAt(i)) << i;
    EXPECT_EQ(lines.ColourAt(i), Preview().ColourAt(i)) << lines.TextAt(i);
  }
  EXPECT_EQ(Preview().TextAt(lines.LineCount()), " ");  // the closing lines follow

  // The open window takes in the next run as it ends.
  w.SetPeriod(SpacePeriod::AllHistory);
  drive.File("keep/new/d.txt", 4096);
  dialogs.saveAnswers.push_back(FileChoice{Home() + "changes2.rpt", "changes2.rpt"});
  ScanDriveD();
  EXPECT_EQ(Rows(w.Folders(), Root(w.Folders())), (std::vector<std::string>{"keep | +1.75K | +2 -1 ~1"}));
  EXPECT_EQ(ChartRuns(w).size(), 2u);
}

// A moved file shows under each of its folders the lines are asked of,
// saying where it went and where it came from, in its own colour.
TEST_F(SpaceWindowTest, AMovedFileShowsUnderTheFolderItLeftAndTheOneItIsIn) {
  const std::int64_t started = Now() - kDay;
  const std::string file = HistoryFile(started);
  WriteRun(file, {C("added", "d:\\b\\", "other.bin", 0, 1024)}, started);
  // The run's moved line, as the writer lays it out, before its other lines.
  WriteFileBytes(file,
                 "{\"kind\":\"moved\",\"folder\":\"d:\\\\b\\\\\",\"old_folder\":\"d:\\\\a\\\\\","
                 "\"name\":\"f.bin\",\"old_size\":3072,\"new_size\":3072}\n" +
                     ReadFileBytes(file));
  SystemFileSystem files;
  const auto lines = [&](std::string_view folder) {
    std::vector<std::string> texts;
    for (const ChangeLine& line : FolderChangeLines(files, {file}, folder, regional)) {
      texts.push_back(line.text);
      if (line.text.find(" Moved ") != std::string::npos) {
        EXPECT_EQ(line.kind, ChangeKind::Moved) << line.text;
      }
    }
    return texts;
  };
  const std::string run = "Run of " + regional.DateTimeText(started);
  EXPECT_EQ(lines("d:\\"),
            (std::vector<std::string>{run, " ", "In d:\\a\\", "     f.bin Moved to d:\\b\\ (3.0K)", " ", "In d:\\b\\",
                                      "     f.bin Moved from d:\\a\\ (3.0K)", "     Added other.bin (1.0K)"}));
  EXPECT_EQ(lines("d:\\a\\"), (std::vector<std::string>{run, " ", "In d:\\a\\", "     f.bin Moved to d:\\b\\ (3.0K)"}));
  EXPECT_EQ(lines("d:\\b\\"), (std::vector<std::string>{run, " ", "In d:\\b\\", "     f.bin Moved from d:\\a\\ (3.0K)",
                                                        "     Added other.bin (1.0K)"}));
  EXPECT_EQ(ChangeLineColour(ChangeKind::Moved), kColourMoved);
}

TEST_F(SpaceWindowTest, AFoldersLinesAreItsOwnAndThoseBelowItAndItOpensThroughTheOpener) {
  const std::int64_t now = Now();
  WriteRun(HistoryFile(now - 2 * kDay),
           {C("added", "d:\\big\\sub\\", "new.bin", 0, 3072), C("deleted", "d:\\gone\\", "a.iso", 4096, 0)},
           now - 2 * kDay);
  WriteRun(HistoryFile(now - kDay),
           {C("grew", "d:\\big\\", "log.txt", 1000, 1500, "1/5/98 3:04:05 PM", "2/3/01 4:05:06 AM"),
            C("shrunk", "d:\\bigger\\", "z.txt", 2000, 1000, "1/5/98 3:04:05 PM", "1/5/98 3:04:05 PM")},
           now - kDay);
  Open();
  SpaceWindow& w = OpenSpaceWindow();
  w.SetPeriod(SpacePeriod::AllHistory);
  const QModelIndex big = FolderRow(w.Folders(), "d:\\big\\");
  Tree(w).setCurrentIndex(big);
  const QPoint at = Tree(w).visualRect(big).center();
  QTest::mousePress(Tree(w).viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(Tree(w).viewport(), Qt::LeftButton, {}, at);

  EXPECT_EQ(Lines(w), (std::vector<std::string>{
                          "Run of " + regional.DateTimeText(now - 2 * kDay),
                          " ",
                          "In d:\\big\\sub\\",
                          "     Added new.bin (3.0K)",
                          " ",
                          "Run of " + regional.DateTimeText(now - kDay),
                          " ",
                          "In d:\\big\\",
                          "     log.txt Grew from .977K to 1.465K",
                          "     log.txt Time changed from 1/5/98 3:04:05 PM    to 2/3/01 4:05:06 AM   ",
                      }));
  EXPECT_EQ(w.ChangeLines().ColourAt(3), kColourAdded);
  EXPECT_EQ(w.ChangeLines().ColourAt(8), kColourResized);
  EXPECT_EQ(w.ChangeLines().ColourAt(9), kColourRedated);

  w.findChild<QPushButton*>("SpaceOpenFolder")->click();
  EXPECT_EQ(launcher.opened, (std::vector<std::string>{drive.Root() + "/big"}));
  launcher.failWith = "The folder cannot be found.";
  w.OpenCurrentFolder();
  EXPECT_EQ(dialogs.messages, (std::vector<std::string>{"The folder cannot be found."}));

  // The keyboard starts in the tree; F1 is the window's help topic, Esc
  // closes it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  EXPECT_EQ(QApplication::focusWidget(), &Tree(w));
  QTest::keyClick(&Tree(w), Qt::Key_F1);
  EXPECT_EQ(help.requests, (std::vector<RecordingHelpViewer::Request>{{Home() + "quarro.hlp", kSpaceHelpContext}}));
  QTest::keyClick(&Tree(w), Qt::Key_Escape);
  EXPECT_FALSE(w.isVisible());
}

// The growth map: the drive as its snapshot has it, each file coloured by
// what the period's runs did to it.
TEST_F(SpaceWindowTest, TheGrowthMapColoursWhatGrewAndWhatShrankInThePeriod) {
  const std::int64_t now = Now();
  std::string snapshot;
  for (const auto& [size, folder, name] :
       std::vector<std::tuple<int, std::string, std::string>>{{30000, "d:\\b\\", "shrunk.bin"},
                                                              {25000, "d:\\b\\", "kept.bin"},
                                                              {40000, "d:\\a\\", "grown.bin"},
                                                              {20000, "d:\\a\\", "same.txt"},
                                                              {35000, "d:\\", "new.iso"}}) {
    snapshot += std::to_string(size);
    snapshot.append(",\"1/5/98 3:04:05 PM   \",\"").append(folder).append("\",\"").append(name).append("\"\r\n");
  }
  WriteFileBytes(Snapshot(), snapshot);
  WriteRun(HistoryFile(now - 10 * kDay),
           {C("grew", "d:\\a\\", "grown.bin", 10000, 40000), C("shrunk", "d:\\b\\", "shrunk.bin", 90000, 30000),
            C("deleted", "d:\\b\\", "gone.bin", 5000, 0), C("added", "d:\\", "new.iso", 0, 35000)},
           now - 10 * kDay);
  Open();
  SpaceWindow& w = OpenSpaceWindow();
  w.SetPeriod(SpacePeriod::Last30Days);
  w.ShowGrowthMap();
  TreeMapView& map = w.GrowthMap();
  ASSERT_TRUE(QTest::qWaitFor([&] { return map.State() == MapState::Shown; })) << map.StatusText().toStdString();

  // The colour painted in the middle of each file.
  auto painted = [&map] {
    const QImage shown = map.grab().toImage();
    std::map<std::string, QColor> colours;
    const TreeMap& files = *map.Map();
    for (const MapTile& t : map.Layout().Tiles()) {
      if (t.kind != TileKind::File) continue;
      colours[std::string(files.Name(files.FileAt(t.file)))] = shown.pixelColor(
          QPointF(t.x + t.w / 2, t.y + t.h / 2).toPoint());
    }
    return colours;
  };
  std::map<std::string, QColor> colours = painted();
  ASSERT_EQ(colours.size(), 5u);
  EXPECT_EQ(colours["grown.bin"], ToColor(kMapGrowthColour));
  EXPECT_EQ(colours["new.iso"], ToColor(kMapGrowthColour));
  EXPECT_EQ(colours["shrunk.bin"], ToColor(kMapShrinkColour));
  // The files no run changed are grey, leaning to their folder's change: b
  // lost more than it has left.
  EXPECT_GT(colours["same.txt"].red(), colours["same.txt"].green());
  EXPECT_GT(colours["kept.bin"].green(), colours["kept.bin"].red());

  // A period without that run: nothing grew or shrank.
  w.SetPeriod(SpacePeriod::Last7Days);
  colours = painted();
  for (const auto& [name, colour] : colours) {
    EXPECT_TRUE(colour.red() == colour.green() && colour.green() == colour.blue()) << name;
  }
  // The right button opens the folder under the pointer.
  const MapTile& grown = *std::find_if(
      map.Layout().Tiles().begin(), map.Layout().Tiles().end(), [&map](const MapTile& t) {
        return t.kind == TileKind::File && map.Map()->Name(map.Map()->FileAt(t.file)) == "grown.bin";
      });
  QTest::mouseClick(&map, Qt::RightButton, {}, QPointF(grown.x + grown.w / 2, grown.y + grown.h / 2).toPoint());
  EXPECT_EQ(launcher.opened, std::vector<std::string>{drive.Root() + "/a"});
  EXPECT_TRUE(dialogs.messages.empty());
  // Tab goes from the tabs into the map, whose keys then zoom.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  w.findChild<QTabWidget*>("SpaceTabs")->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), &map);

  // Size on disk reads the map again by the totals kept beside the
  // snapshot; this one has none.
  w.SetOnDisk(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return map.State() == MapState::Failed; }));
  EXPECT_EQ(map.StatusText().toStdString(),
            "The snapshot of d: has no on-disk figures yet; the next Find Changes keeps them (quarro-cli update d:)");
  w.SetOnDisk(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return map.State() == MapState::Shown; })) << map.StatusText().toStdString();
}

TEST_F(SpaceWindowTest, TheGrowthMapOfADriveWithoutSnapshotSaysSo) {
  WriteRun(HistoryFile(Now() - kDay), {C("added", "d:\\a\\", "x", 0, 2048)}, Now() - kDay);
  Open();
  SpaceWindow& w = OpenSpaceWindow();
  w.ShowGrowthMap();
  EXPECT_EQ(w.GrowthMap().State(), MapState::Failed);
  EXPECT_EQ(w.GrowthMap().StatusText().toStdString(), "Quarro Has No Data File for d: [test] yet.");
}

}  // namespace
}  // namespace quarro::test
