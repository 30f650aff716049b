// What an unattended run must never do: report a damaged snapshot's changes
// as a success, take an empty or unmounted drive for one whose files were all
// deleted, write where a planted link leads, or empty one output for the
// fault of another.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "changes/disk_totals.h"
#include "changes/growth.h"
#include "changes/history.h"
#include "engine/own_files.h"
#include "platform/api/error.h"
#include "platform/date_time_pattern.h"
#include "platform/mount_table.h"
#include "runs/changes_output.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/run_harness.h"

namespace quarro {
namespace {

namespace fs = std::filesystem;
using test::kTime1998;
using test::kTime2001;
using test::Rec;
using test::RunHarness;

// Makes a new HistoryStore on each call, so the list is what the disk holds at that moment. It
// goes through systemFs, not h.fs, so a test that puts a bent file system in h.fs still sees the
// real history.
std::vector<HistoryRun> Runs(RunHarness& h) { return HistoryStore(h.systemFs, h.dataFolder(), 'c').Runs(); }

// A snapshot, and one update run of a file added since in the history.
void OneRunInTheHistory(RunHarness& h) {
  h.tree.File("a", 1);
  // ASSERT returns from this helper alone, not from the test that called it. Init adds no run to
  // the history, so the Update below leaves exactly one.
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  h.tree.File("b", 1);
  ASSERT_EQ(h.Update(), RunOutcome::Finished);
}

// A drive of three files and its snapshot as a walk writes it.
void ThreeFiles(RunHarness& h) {
  h.tree.File("b/x", 10);
  h.tree.File("b/y", 20);
  h.tree.File("a", 30);
}
// The order is part of the value: the folder b comes before the root's own file, and y comes
// before x. A snapshot with x before y counts as damaged.
std::string ThreeRecords() { return Rec(20, "c:\\b\\", "y") + Rec(10, "c:\\b\\", "x") + Rec(30, "c:\\", "a"); }

TEST(DamagedSnapshot, IsSaidWithItsRecordKeptBesideTheNewOneAndLeftOutOfGrowth) {
  const std::string whole = ThreeRecords();
  // The cases trace to their records like this. Nine bytes off the end reach only the last record,
  // that of a, so 3. "2x" takes the place of the "20" that opens record 1. With x first, the order
  // breaks only when y follows it, so 2. 2^63 is one more than a signed 64-bit integer holds and
  // replaces the "10" of record 2.
  const struct {
    const char* what;
    std::string snapshot;
    std::int64_t record;  // where the damage is found, from 1
  } cases[] = {
      {"cut in the middle of a record", whole.substr(0, whole.size() - 9), 3},
      {"a flipped byte in a size", "2x" + whole.substr(2), 1},
      {"records out of the walk's order", Rec(10, "c:\\b\\", "x") + Rec(20, "c:\\b\\", "y") + Rec(30, "c:\\", "a"), 2},
      {"a size of 2^63", Rec(20, "c:\\b\\", "y") + "9223372036854775808" + Rec(10, "c:\\b\\", "x").substr(2), 2},
  };
  for (const auto& c : cases) {
    // A new harness for each case, so the history below holds this case's run and no other.
    RunHarness h;
    ThreeFiles(h);
    h.WriteSnapshot(c.snapshot);
    // Damage does not change the outcome: the run still ends as Finished. Only the message, the
    // last status and the mark in the summary tell it from a good one.
    ASSERT_EQ(h.Update(), RunOutcome::Finished) << c.what;

    EXPECT_EQ(h.host.messages, std::vector<std::string>{"oops, read past end"}) << c.what;
    // The expected status is built by the program's own function and then held against the literal
    // text, so both the wording and its use as the last status are checked.
    const std::string said = BaselineDamagedText(h.drive.text, c.record, RunKind::Update);
    EXPECT_EQ(said, "The old snapshot of c: was damaged at record " + std::to_string(c.record) +
                        "; this run's changes are not trustworthy and it made a new snapshot.");
    ASSERT_FALSE(h.host.statuses.empty());
    EXPECT_EQ(h.host.statuses.back(), said) << c.what;
    // Self-healing: the new snapshot is the walk; the evidence stays beside it, private.
    EXPECT_EQ(h.Snapshot(), whole) << c.what;
    const std::string damaged = h.Names().snapshotPath + ".damaged";
    EXPECT_EQ(test::ReadFileBytes(damaged), c.snapshot) << c.what;
#if !defined(_WIN32)
    // The mask drops bits such as set-user-ID, leaving the plain modes to compare with 0600.
    EXPECT_EQ(fs::status(damaged).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
#endif
    // The run is in the history, marked, and sums leave it out.
    const std::vector<HistoryRun> runs = Runs(h);
    ASSERT_EQ(runs.size(), 1u) << c.what;
    const std::optional<RunSummary> summary = ReadSummary(runs[0].path);
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(summary->baselineDamagedAt, c.record) << c.what;
    GrowthTree tree;
    LeftOutRuns leftOut;
    // A run left out gives an empty result, is counted in leftOut.damaged and adds nothing to the
    // tree, so the root's figures stay at zero.
    EXPECT_FALSE(AddRun(tree, runs[0].path, leftOut).has_value());
    EXPECT_EQ(leftOut.damaged, 1u);
    EXPECT_EQ(tree.Root().figures.filesAdded, 0);
    EXPECT_EQ(DamagedLeftOutText(leftOut.damaged), "1 run left out: its old snapshot was damaged");

    // The next run compares with a whole snapshot again.
    h.ClearDisplay();
    ASSERT_EQ(h.Update(), RunOutcome::Finished);
    EXPECT_TRUE(h.host.messages.empty()) << c.what;
    EXPECT_EQ(h.host.statuses.back(), "Finished Updating");
  }
  EXPECT_EQ(DamagedLeftOutText(2), "2 runs left out: their old snapshots were damaged");
}

TEST(DamagedSnapshot, AViewInfoOnlyRunSaysItLeftTheSnapshotAsItWas) {
  RunHarness h;
  ThreeFiles(h);
  // Twenty bytes end inside the first record, so no record is whole and the damage is at 1.
  const std::string damaged = ThreeRecords().substr(0, 20);
  h.WriteSnapshot(damaged);
  ASSERT_EQ(h.Update(/*infoOnly=*/true), RunOutcome::Finished);
  EXPECT_EQ(h.host.statuses.back(),
            "The old snapshot of c: was damaged at record 1; this run's changes are not trustworthy and View Info "
            "Only left it as it was.");
  // The damaged bytes stay under the snapshot's own name, so there is no new snapshot to make room
  // for and no ".damaged" copy.
  EXPECT_EQ(h.Snapshot(), damaged);
  EXPECT_FALSE(fs::exists(h.Names().snapshotPath + ".damaged"));
}

// Bends what the file system says of the drive's files.
class BentSizesAndTimes final : public test::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  // Lets the real file system fill the listing, then changes entries by name. Files with other
  // names pass through untouched, so a test picks the distortion by naming its file "huge" or
  // "far".
  void List(OpenFolder& folder, FolderListing& out) override {
    real_.List(folder, out);
    for (FileInfo& f : out.files) {
      if (out.Text(f.name) == "huge") f.size = std::numeric_limits<std::int64_t>::max();
      if (out.Text(f.name) == "far") f.mtime = farTime;
    }
  }
  bool CanListAhead() const override { return real_.CanListAhead(); }
  // Open to the tests, so that one can alter the time between two runs and make the same file look
  // changed.
  std::int64_t farTime = std::int64_t{1} << 62;
};

TEST(SnapshotLimits, ASizeBeyondTheRecordsLimitIsRecordedAtItAndReadBack) {
  RunHarness h;
  BentSizesAndTimes bent(h.systemFs);
  // Must be set before Init, so that the snapshot and the later update both see the bent values.
  h.fs = &bent;
  h.tree.File("huge", 1);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  // The listing says the largest 64-bit value, but the record holds kMaxRecordSize.
  EXPECT_EQ(h.Snapshot(), Rec(kMaxRecordSize, "c:\\", "huge"));
  ASSERT_EQ(h.Update(), RunOutcome::Finished);
  EXPECT_TRUE(h.host.messages.empty());  // no damage
  // The file is still listed with the larger size. Were that compared with the recorded one as it
  // stands, the file would show as changed on every update.
  EXPECT_EQ(h.bytes.added + h.bytes.deleted + h.bytes.changed, 0);
}

TEST(SnapshotLimits, TimesFarOutsideTheCalendarHaveTextsOfTheirOwnAndTheirChangesAreSeen) {
  RunHarness h;
  BentSizesAndTimes bent(h.systemFs);
  h.fs = &bent;
  h.tree.File("far", 1);
  // Both signs are tried, and each text must read back to the very number it came from; otherwise
  // a time stored in a snapshot would differ from the same time on the disk.
  for (const std::int64_t far : {std::int64_t{1} << 62, -(std::int64_t{1} << 62)}) {
    EXPECT_FALSE(IsCalendarTime(far));
    EXPECT_EQ(h.us.DateTimeText(far), OutOfRangeTimeText(far));
    EXPECT_EQ(h.us.ReadDateTimeText(OutOfRangeTimeText(far)), far);
  }
  EXPECT_EQ(OutOfRangeTimeText(std::int64_t{1} << 62), "@4611686018427387904");
  EXPECT_TRUE(IsCalendarTime(kTime1998));
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  EXPECT_EQ(h.Snapshot(), Rec(1, "c:\\", "far", "@4611686018427387904"));
  // Only the time differs from what Init recorded, the size being the same, so the preview must
  // name a change of time.
  bent.farTime = -(std::int64_t{1} << 62);
  ASSERT_EQ(h.Update(), RunOutcome::Finished);
  const std::vector<std::string> texts = h.host.PreviewTexts();
  EXPECT_NE(
      std::find(texts.begin(), texts.end(), "     far Time changed from @4611686018427387904 to @-4611686018427387904"),
      texts.end());
}

TEST(EmptyDrive, IsNotTakenForOneWhoseFilesWereAllDeleted) {
  // Init and Update both replace the snapshot, so both have to stop before an empty result takes
  // the place of a full one.
  for (const bool update : {true, false}) {
    const std::string what = update ? "update" : "init";
    RunHarness h;
    ThreeFiles(h);
    ASSERT_EQ(h.Init(), RunOutcome::Finished);
    const std::string before = h.Snapshot();
    // The disk is not mounted: its folder is there, and empty.
    h.tree.Remove("b");
    h.tree.Remove("a");
    h.ClearDisplay();
    ASSERT_EQ(update ? h.Update() : h.Init(), RunOutcome::LeftEmpty) << what;
    const std::string situation = "c: (" + h.tree.Root() +
                                  ") has no files now; if the disk is not mounted, mount it and run again.";
    // One sentence serves twice: it is put to the host as the question, and after "Not committed:
    // " it becomes the last status and, for an update, a line of the report.
    EXPECT_EQ(h.host.emptyQuestions, std::vector<std::string>{situation}) << what;
    EXPECT_EQ(h.host.statuses.back(), "Not committed: " + situation) << what;
    EXPECT_EQ(h.Snapshot(), before) << what;
    EXPECT_TRUE(Runs(h).empty()) << what;
    // Only the update's report is looked at. It must not list the missing files as deleted, since
    // the run did not accept that they are gone.
    if (update) {
      const std::string report = h.Report();
      EXPECT_EQ(report.find("Deleted"), std::string::npos) << report;
      EXPECT_NE(report.find("Not committed: " + situation), std::string::npos) << report;
    }
    // Said yes to, it is the new snapshot.
    h.host.allowEmpty = true;
    ASSERT_EQ(update ? h.Update() : h.Init(), RunOutcome::Finished) << what;
    EXPECT_EQ(h.Snapshot(), "") << what;
  }
  // An empty drive whose snapshot is empty too asks nothing.
  RunHarness h;
  h.tree.Folder("");
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  // Here the old snapshot has no records either, so nothing would be lost and there is no question
  // to ask.
  ASSERT_EQ(h.Update(), RunOutcome::Finished);
  EXPECT_TRUE(h.host.emptyQuestions.empty());
}

class Unmounted final : public test::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  // Answers yes for every path while the files below can still be listed, so a refusal can come
  // only from this check and not from an empty walk.
  bool IsUnmountedMountPoint(const std::string& /*native*/) override { return true; }
};

TEST(EmptyDrive, AMountPointWithNothingMountedIsNotWalked) {
  RunHarness h;
  h.tree.File("a", 1);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  const std::string before = h.Snapshot();
  // With this file the folder holds two files. A run that walked it would finish and commit the
  // new one, so LeftEmpty shows that the mount check comes before the walk.
  h.tree.File("left-on-the-disk-below", 1);
  Unmounted unmounted(h.systemFs);
  h.fs = &unmounted;
  ASSERT_EQ(h.Update(), RunOutcome::LeftEmpty);
  EXPECT_EQ(h.host.emptyQuestions,
            std::vector<std::string>{"c: (" + h.tree.Root() + ") is not mounted now; mount it and run again."});
  EXPECT_EQ(h.Snapshot(), before);
  // Unlike a drive found empty by the walk, where the update's report says "Not committed", this
  // refusal comes before a report is made.
  EXPECT_FALSE(fs::exists(h.ReportPath()));  // nothing was begun
  h.host.allowEmpty = true;
  ASSERT_EQ(h.Update(), RunOutcome::Finished);
  // One question from the refused run and one from this run. The walk then finds files, so it does
  // not ask a second time.
  EXPECT_EQ(h.host.emptyQuestions.size(), 2u);  // asked once a run
}

TEST(EmptyDrive, TheMountTableTellsADeclaredMountPointWithNothingMounted) {
  // In fstab a space inside a path is written as \040, so the second entry must be decoded before
  // it can match "/srv/backup disk". The last entry is separated by tabs and starts with one, and
  // the swap entry has "none" where a path would stand.
  const std::string fstab =
      "# <file system> <mount point> <type> <options> <dump> <pass>\n"
      "UUID=1 /          ext4 defaults 0 1\n"
      "UUID=2 /srv/backup\\040disk ext4 noauto 0 2\n"
      "UUID=3 none       swap sw 0 0\n"
      "\t/dev/sdc1\t/media/usb\tvfat\tuser,noauto\t0\t0\n";
  // In this format the mount point is the fifth field: "/" in the first line and "/media/usb" in
  // the second. The backup disk is declared but absent here, which makes it the one path that
  // counts as unmounted.
  const std::string mounted =
      "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "40 22 8:33 / /media/usb rw - vfat /dev/sdc1 rw\n";
  EXPECT_TRUE(IsDeclaredButUnmounted(fstab, mounted, "/srv/backup disk"));
  EXPECT_FALSE(IsDeclaredButUnmounted(fstab, mounted, "/media/usb"));
  EXPECT_FALSE(IsDeclaredButUnmounted(fstab, mounted, "/"));
  EXPECT_FALSE(IsDeclaredButUnmounted(fstab, mounted, "/home"));  // not declared
  EXPECT_FALSE(IsDeclaredButUnmounted(fstab, mounted, "none"));
}

TEST(RunWithWait, NamesTheSnapshotTheRunBeforeItCommitted) {
  RunHarness h;
  h.tree.File("a", 1);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  ScanRequest request = h.UpdateRequest();  // chosen while the other run still works
  request.waitForLock = true;
  SystemFileSystem other;
  // Taken through a second file system object, to stand for another run that holds the data
  // folder.
  LockAttempt held = other.TryLock(h.home.Path(kLockFileName));
  ASSERT_TRUE(held.lock != nullptr);
  std::thread finisher([&] {
    // The other run commits, and ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The time has to change before the lock is let go, because the waiting run may go on as soon
    // as the lock is free.
    test::SetModifiedTime(h.Names().snapshotPath, kTime2001);
    held.lock.reset();
  });
  // The run is driven through ScanRun itself, since the request has to be the one made earlier;
  // h.Update() would be given no such request.
  h.state.StartScan();
  const RunOutcome outcome = ScanRun(h.Services(), request).Execute();
  // Joined before the ASSERT, which may return from the test: destroying a thread that is still
  // joinable ends the whole program. The thread also uses held and h by reference.
  finisher.join();
  ASSERT_EQ(outcome, RunOutcome::Finished);
  // The heading carries the time set while this run waited, so the snapshot's time is read after
  // the lock is won and not taken from the request.
  EXPECT_EQ(h.host.preview.front().text, "Disk Activity on c: [t] Since 2/3/01 4:05:06 AM");
  EXPECT_EQ(ReadSummary(Runs(h).back().path)->snapshotBefore, kTime2001);
}

#if !defined(_WIN32)
TEST(DataFolder, OneOthersMayWriteToOrThatIsAnotherUsersIsRefusedBeforeAnythingIsRead) {
  RunHarness h;
  h.tree.File("a", 1);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  const std::string before = h.Snapshot();
  const fs::perms mode = fs::status(h.home.Root()).permissions();
  fs::permissions(h.home.Root(), mode | fs::perms::others_write);
  h.tree.File("b", 1);
  try {
    h.Update();
    ADD_FAILURE() << "a data folder others may write to was used";
  } catch (const SystemError& e) {
    EXPECT_NE(e.Description().find("may be written by other users"), std::string::npos) << e.Description();
    EXPECT_NE(e.Description().find(h.home.Root()), std::string::npos);
  }
  // The mode is put back first, so that the refusal tested for root below can be due to the owner
  // alone.
  fs::permissions(h.home.Root(), mode);
  // Had the refused update got as far as recording its run, this folder would exist.
  EXPECT_FALSE(fs::exists(h.home.Path("history")));
  if (::geteuid() == 0) {
    // Only root may give a folder away.
    ASSERT_EQ(::chown(h.home.Root().c_str(), 65534, 65534), 0);
    EXPECT_THROW(h.Update(), SystemError);
    ASSERT_EQ(::chown(h.home.Root().c_str(), 0, 0), 0);
  }
  EXPECT_EQ(h.Snapshot(), before);
  SystemFileSystem files;
  try {
    files.CheckDataFolder(h.home.Path("missing"));
    ADD_FAILURE() << "a missing data folder was taken";
  } catch (const SystemError& e) {
    EXPECT_EQ(e.Description(), "The data folder " + h.home.Path("missing") + " does not exist");
  }
}

TEST(DataFolder, APlantedLinkInPlaceOfTheHistoryOrTheReportsIsRefusedNotWrittenThrough) {
  for (const char* folder : {"history", "history/c", "reports"}) {
    RunHarness h;
    h.tree.File("a", 1);
    ASSERT_EQ(h.Init(), RunOutcome::Finished);
    test::TempTree elsewhere;
    fs::create_directories(h.home.Path(folder));
    // Removes just the last folder of the path, which must be empty, so that the link can take its
    // name. For "history/c" the parent stays a real folder and only the inner one is a link.
    fs::remove(h.home.Path(folder));
    fs::create_directory_symlink(elsewhere.Root(), h.home.Path(folder));
    h.tree.File("b", 1);
    ScanRequest request = h.UpdateRequest();
    // The reports folder is used only when an automatic report is asked for; without this the
    // third case would never meet its link.
    request.automaticReport = std::string(folder) == "reports";
    h.state.StartScan();
    try {
      ScanRun(h.Services(), request).Execute();
      ADD_FAILURE() << folder << " was written through";
    } catch (const SystemError& e) {
      EXPECT_NE(e.Description().find("is a link, not a folder of Quarro's own"), std::string::npos) << e.Description();
    }
    // A refusal that came after a first write would leave something here.
    EXPECT_TRUE(fs::is_empty(elsewhere.Root())) << folder;
  }
}

TEST(DataFolder, ALinkPlantedAmongTheRunsIsNeverRead) {
  RunHarness h;
  OneRunInTheHistory(h);
  test::TempTree elsewhere;
  test::WriteFileBytes(elsewhere.Path("secret"),
                       "{\"kind\":\"added\",\"folder\":\"c:\\\\\",\"name\":\"s\",\"new_size\":1}\n");
  // The name has the form of a run's own file name, so being a link is the only thing that can
  // keep it out of the list.
  fs::create_symlink(elsewhere.Path("secret"), HistoryFolder(h.dataFolder(), 'c') + "20300101T000000Z.jsonl");
  const std::vector<HistoryRun> runs = Runs(h);
  // The listing passes over the link without an error, so one planted file does not hide the real
  // run.
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].path.find("2030"), std::string::npos);
  // Read as one of the program's own, it is refused.
  EXPECT_THROW(ReadSummary(ChangesSource(h.systemFs, HistoryFolder(h.dataFolder(), 'c') + "20300101T000000Z.jsonl")),
               SystemError);
}
#endif

// Every file the data folder keeps, by any name that leads there, and
// before any output is opened.
TEST(Outputs, NoneReplacesAFileTheDataFolderKeeps) {
  RunHarness h;
  OneRunInTheHistory(h);
  const std::string run = Runs(h).at(0).path;
  test::WriteFileBytes(h.Names().snapshotPath + ".damaged", "old");
  const std::string reports = h.home.Path("reports");
  fs::create_directory(reports);
  test::WriteFileBytes(reports + "/c-2026-01-01-000000.rpt", "kept");
  // The list mixes files that exist with new.rpt and new.jsonl, which do not: for those the folder
  // they would be in decides. The path with ".." leads back to the same run under another
  // spelling.
  std::vector<std::string> own = {run,
                                  HistoryFolder(h.dataFolder(), 'c') + "last.jsonl",
                                  h.home.Path("history/c/../c/") + fs::path(run).filename().string(),
                                  h.Names().snapshotPath + ".damaged",
                                  h.dataFolder() + kChangesSpillName,
                                  reports + "/c-2026-01-01-000000.rpt",
                                  reports + "/new.rpt",
                                  h.home.Path("history/new.jsonl"),
                                  DiskTotalsPath(h.Names()),
                                  DiskTotalsPartPath(h.Names())};
  test::TempTree elsewhere;
  // A hard link's path says nothing of the data folder, so it can be recognised only by comparing
  // the files themselves.
  fs::create_hard_link(DiskTotalsPath(h.Names()), elsewhere.Path("totals"));
  own.push_back(elsewhere.Path("totals"));
#if !defined(_WIN32)
  test::TempTree outside;
  fs::create_symlink(run, outside.Path("link-to-a-run"));
  own.push_back(outside.Path("link-to-a-run"));
#endif
  for (const std::string& path : own) {
    EXPECT_THROW(RefuseOwnFileAsOutput(path, h.dataFolder(), "the changes file"), SystemError) << path;
  }
  try {
    RefuseOwnFileAsOutput(run, h.dataFolder(), "the changes file");
  } catch (const SystemError& e) {
    EXPECT_EQ(e.Message(), "75 : Path/File access error: the changes file cannot replace Quarro's own file " + run);
  }
  // Lying in the data folder is not enough to be refused: a name the program does not use for
  // itself is accepted there.
  EXPECT_NO_THROW(RefuseOwnFileAsOutput(h.home.Path("mine.jsonl"), h.dataFolder(), "the changes file"));

  // A bad changes file leaves the report as it was, and is named.
  test::WriteFileBytes(h.ReportPath(), "an earlier report");
  ScanRequest request = h.UpdateRequest();
  const std::string inMissingFolder = h.home.Path("no-such-folder/changes.jsonl");
  request.changes = ChangesToFile(inMissingFolder);
  h.state.StartScan();
  try {
    ScanRun(h.Services(), request).Execute();
    ADD_FAILURE() << "a changes file in a missing folder was taken";
  } catch (const SystemError& e) {
    EXPECT_NE(e.Description().find("the changes file " + inMissingFolder), std::string::npos) << e.Message();
  }
  // Opening the report for writing would empty it, so the changes file has to be opened, or
  // refused, before that.
  EXPECT_EQ(h.Report(), "an earlier report");
  request.changes = ChangesToFile(run);
  EXPECT_THROW(ScanRun(h.Services(), request).Execute(), SystemError);
  EXPECT_EQ(h.Report(), "an earlier report");
  EXPECT_NE(test::ReadFileBytes(run).find("\"summary\""), std::string::npos);  // the run is kept whole
}

// An automatic report is made only by a run that goes ahead, and the changes
// file the front end handed over is opened only then.
TEST(Outputs, ARefusedRunLeavesNoAutomaticReportAndTheChangesFileAsItWas) {
  RunHarness h;
  h.tree.File("a", 1);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  const std::string mine = h.home.Path("mine.jsonl");
  test::WriteFileBytes(mine, "the changes of an earlier run\n");
  ScanRequest request = h.UpdateRequest();
  request.automaticReport = true;
  request.changes = ChangesToFile(mine);
  SystemFileSystem other;
  // Held to the end of the test. The request does not set waitForLock, so the run gives up with
  // FolderBusy instead of waiting.
  const LockAttempt held = other.TryLock(h.home.Path(kLockFileName));
  h.state.StartScan();
  EXPECT_THROW(ScanRun(h.Services(), request).Execute(), FolderBusy);
  // Even the folder for automatic reports is made only after the lock is won.
  EXPECT_FALSE(fs::exists(h.home.Path("reports")));
  EXPECT_EQ(test::ReadFileBytes(mine), "the changes of an earlier run\n");
}

}  // namespace
}  // namespace quarro
