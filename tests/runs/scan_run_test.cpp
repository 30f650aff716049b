/*
 * Drives whole scan runs against small trees of real files and checks what they leave behind: the
 * preview lines, the report, the snapshot and the lock. The usual path is an Init that commits a
 * snapshot, a change to the tree, then an Update whose output is compared with exact text. Tests
 * of cancelled, failed or refused runs read the snapshot beforehand and expect the same bytes
 * afterwards. Forwarding file systems put between the run and the disk make writes fail or note
 * whether the lock is held at each open and rename. Expected lines depend on the order of the
 * walk, which takes names from last to first.
 */
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <process.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/api/error.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/run_harness.h"

namespace quarro {
namespace {

using test::kTime2001;
using test::Rec;
using test::RunHarness;

// The count starts at the file clock's own epoch, so it is only good for comparing with another
// result of this function. A failed lookup is recorded as a test failure, but the caller carries
// on.
std::int64_t MTimeNs(const std::string& path) {
  std::error_code ec;
  const auto written = std::filesystem::last_write_time(path, ec);
  EXPECT_FALSE(ec) << path;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(written.time_since_epoch()).count();
}

// Returns the last five preview lines: a blank one, three totals and the net change. The preview
// must hold at least five lines, so call this only after a run that finished with its totals.
std::vector<std::string> Closing(const test::RecordingHost& host) {
  const auto texts = host.PreviewTexts();
  return {texts.end() - 5, texts.end()};
}

TEST(UpdateRun, ADriveWithoutChangesReportsZeroTotals) {
  RunHarness h;
  h.tree.File("a.txt", 100);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  h.ClearDisplay();
  ASSERT_EQ(h.Update(), RunOutcome::Finished);

  // One heading line plus the five closing lines; a single reported file would add more.
  EXPECT_EQ(h.host.preview.size(), 6u);
  EXPECT_EQ(Closing(h.host),
            (std::vector<std::string>{" ", "Total of Files Added = 0.00K", "Total of Files Deleted = 0.00K",
                                      "Changes to Existing Files = 0.00K", "Net Change = 0.00"}));
  // Zero is not negative, so the net line keeps the default colour.
  EXPECT_FALSE(h.host.preview.back().colour.has_value());
  const std::string report = h.Report();
  // The tail is 20 characters long: 18 of text and the CR LF pair. The report ends the net figure
  // with a K, which the preview line leaves out.
  EXPECT_EQ(report.substr(report.size() - 20), "Net Change = 0.00K\r\n");
}

// In the first case 5 added and 5 grown bytes are 0.0049K each, so both show as 0.00 and the net
// is 0.00. Adding the bytes first would give 10 / 1024 = 0.0098K, shown as 0.01. The last case
// shrinks 8192 bytes to 1024, a change of -7168 bytes or -7.00K, and so turns the net line red.
TEST(UpdateRun, TheNetChangeIsMadeFromTheRoundedFigures) {
  const struct {
    const char* what;
    // Raw snapshot records; an empty string makes every file on the drive count as added.
    std::string oldSnapshot;
    std::vector<std::pair<const char*, std::int64_t>> files;
    std::vector<std::string> closing;
    bool red;
  } cases[] = {
      {"five bytes added and five grown",
       Rec(10, "c:\\", "g"),
       {{"g", 15}, {"a", 5}},
       {" ", "Total of Files Added = 0.00K", "Total of Files Deleted = 0.00K", "Changes to Existing Files = 0.00K",
        "Net Change = 0.00"},
       false},
      {"a mebibyte added",
       "",
       {{"m", 1024 * 1024}},
       {" ", "Total of Files Added = 1,024.00K", "Total of Files Deleted = 0.00K", "Changes to Existing Files = 0.00K",
        "Net Change = 1,024.00"},
       false},
      {"only shrunk files",
       Rec(8192, "c:\\", "s"),
       {{"s", 1024}},
       {" ", "Total of Files Added = 0.00K", "Total of Files Deleted = 0.00K", "Changes to Existing Files = -7.00K",
        "Net Change = -7.00"},
       true},
  };
  for (const auto& c : cases) {
    RunHarness h;
    // Writing the snapshot directly takes the place of an Init and sets the old sizes without
    // first creating files of those sizes.
    h.WriteSnapshot(c.oldSnapshot);
    for (const auto& [rel, size] : c.files) h.tree.File(rel, size);
    ASSERT_EQ(h.Update(), RunOutcome::Finished) << c.what;
    EXPECT_EQ(Closing(h.host), c.closing) << c.what;
    // The comparison yields a bool that must equal `red`, so the first two cases also fail if the
    // net line wrongly takes the negative colour.
    EXPECT_EQ(h.host.preview.back().colour == std::optional<Rgb>(kColourNegativeNet), c.red) << c.what;
    EXPECT_NE(h.Report().find(c.closing.back() + "K\r\n"), std::string::npos) << c.what;
  }
}

TEST(UpdateRun, ViewInfoOnlyLeavesTheSnapshotAsItWas) {
  RunHarness h;
  h.tree.File("a.txt", 100);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  const std::string before = h.Snapshot();
  // Equal bytes alone would not reveal a snapshot that was rewritten with the same content, so the
  // modification time is compared as well.
  const std::int64_t stamp = MTimeNs(h.Names().snapshotPath);
  h.tree.File("b.txt", 3000);

  for (int run = 0; run < 2; ++run) {  // the second run reports the same change again
    h.ClearDisplay();
    ASSERT_EQ(h.Update(/*infoOnly=*/true), RunOutcome::Finished);
    EXPECT_TRUE(h.host.infoOnlyEnded);
    EXPECT_EQ(h.Snapshot(), before);
    EXPECT_EQ(MTimeNs(h.Names().snapshotPath), stamp);
    const auto texts = h.host.PreviewTexts();
    // 3000 / 1024 is 2.93, shown with one decimal as 2.9K.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "     Added b.txt (2.9K)"), texts.end());
  }
}

TEST(UpdateRun, ACancelLeavesTheReportWithoutTotalsAndCommitsNothing) {
  RunHarness h;
  // Numbers from 1000 to 1299 have the same width, so sorting by name is also sorting by number.
  for (int i = 0; i < 300; ++i) h.tree.File("d/f" + std::to_string(1000 + i), 1);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  const std::string before = h.Snapshot();
  const std::int64_t stamp = MTimeNs(h.Names().snapshotPath);
  // Every second file grows from 1 to 2 bytes, 150 of the 300. Whichever 151 files are walked
  // before the cancel, at least one of them has grown, so the report must contain a "Grew from"
  // line.
  for (int i = 0; i < 300; i += 2) h.tree.File("d/f" + std::to_string(1000 + i), 2, kTime2001);
  h.ClearDisplay();
  h.host.cancelAtPause = 3;  // root, d, then the pause after 151 files of d

  ASSERT_EQ(h.Update(), RunOutcome::Cancelled);

  EXPECT_EQ(h.Snapshot(), before);
  EXPECT_EQ(MTimeNs(h.Names().snapshotPath), stamp);
  const std::string report = h.Report();
  // A result of 0 from rfind with start position 0 means the text begins with this heading. The
  // partial report stays on disk after the cancel; only its totals are missing.
  EXPECT_EQ(report.rfind("Disk Activity on c: [t] Since ", 0), 0u);
  EXPECT_NE(report.find("Grew from"), std::string::npos);
  EXPECT_EQ(report.find("Total of Files"), std::string::npos);
  EXPECT_FALSE(h.host.currentReportEnabled);
  for (const auto& line : h.host.preview) EXPECT_EQ(line.text, "");  // blanked, count kept
}

// Files whose records would come after the last walked file: a whole folder
// that ranks first, or the first name of the root.
TEST(UpdateRun, FilesGoneBelowTheLastWalkedFileAreReportedAndCounted) {
  const struct {
    const char* what;
    std::vector<std::pair<const char*, std::int64_t>> files;
    const char* removed;
    // The lines expected between the heading and the blank line before the totals. The third must
    // be the first deleted file, because the checks below pick it out by position.
    std::vector<std::string> lines;
    // The total comes from the bytes, not from the rounded sizes of the lines: 3 * 5000 = 15000
    // bytes are 14.65K, while three times 4.9K would give 14.7K.
    const char* deletedTotal;
  } cases[] = {
      {"a folder ranking first",
       {{"aold/x1", 5000}, {"aold/x2", 5000}, {"aold/x3", 5000}, {"docs/n.txt", 1}},
       "aold",
       {" ", "In c:\\aold\\", "     Deleted x3 (4.9K)", "     Deleted x2 (4.9K)", "     Deleted x1 (4.9K)"},
       "Total of Files Deleted = 14.65K"},
      {"the first name of the root",
       {{"a.txt", 2048}, {"b.txt", 1}},
       "a.txt",
       {" ", "In c:\\", "     Deleted a.txt (2.0K)"},
       "Total of Files Deleted = 2.00K"},
  };
  for (const auto& c : cases) {
    RunHarness h;
    for (const auto& [rel, size] : c.files) h.tree.File(rel, size);
    ASSERT_EQ(h.Init(), RunOutcome::Finished) << c.what;
    std::filesystem::remove_all(h.tree.Path(c.removed));
    h.ClearDisplay();
    ASSERT_EQ(h.Update(), RunOutcome::Finished) << c.what;

    // The heading is taken from the run itself, so these comparisons do not depend on its wording.
    std::vector<std::string> expected = {h.host.preview.front().text};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    expected.push_back(" ");
    expected.push_back("Total of Files Added = 0.00K");
    expected.push_back(c.deletedTotal);
    const std::vector<std::string> texts = h.host.PreviewTexts();
    // The last two lines, changes to existing files and net change, are left out of the
    // comparison.
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.end() - 2), expected) << c.what;
    // Index 3 follows the heading, the blank line and the folder line, so it is the first deleted
    // file.
    EXPECT_EQ(h.host.preview[3].colour, kColourDeleted) << c.what;
    // The report marks the line with a dot and three spaces where the preview has five spaces, so
    // substr(5) drops the preview's indent before the search.
    EXPECT_NE(h.Report().find(".   " + c.lines[2].substr(5) + "\r\n"), std::string::npos) << c.what;
    // The committed snapshot no longer holds them: a second update is quiet.
    h.ClearDisplay();
    ASSERT_EQ(h.Update(), RunOutcome::Finished) << c.what;
    EXPECT_EQ(h.host.preview.size(), 6u) << c.what;
  }
}

// A long list of files gone at the end still pauses every 151 records, and a
// cancel there commits nothing.
TEST(UpdateRun, ACancelWhileTheFilesGoneAtTheEndAreReportedCommitsNothing) {
  RunHarness h;
  // This file remains when the folder goes, so the drive still has something to walk and the 200
  // lost records come after it.
  h.tree.File("z", 1);
  for (int i = 0; i < 200; ++i) h.tree.File("a/f" + std::to_string(1000 + i), 1);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  const std::string before = h.Snapshot();
  std::filesystem::remove_all(h.tree.Path("a"));
  h.ClearDisplay();
  h.host.cancelAtPause = 2;  // the root's entry, then the first pause of the report

  ASSERT_EQ(h.Update(), RunOutcome::Cancelled);
  EXPECT_EQ(h.Snapshot(), before);
  EXPECT_EQ(h.Report().find("Total of Files"), std::string::npos);
  // The files are one byte each, so the byte count is also the number of records handled before
  // the cancel: 151 of 200.
  EXPECT_EQ(h.bytes.deleted, 151);
}

TEST(UpdateRun, AFailureClosesTheFilesAndCommitsNothing) {
  RunHarness h;
  h.tree.File("a.txt", 100);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  const std::string before = h.Snapshot();
  h.tree.File("b.txt", 1);

  // The request is built by hand because the report path must lead into a folder that does not
  // exist.
  ScanRequest badReport = h.UpdateRequest();
  badReport.reportPath = h.home.Path("no/such/folder/r.rpt");
  try {
    ScanRun(h.Services(), badReport).Execute();
    FAIL() << "the report could not be created";
  } catch (const SystemError& e) {
    EXPECT_EQ(e.Code(), std::errc::no_such_file_or_directory);
    // The message starts with the system's error number, then " : " and the text.
    EXPECT_EQ(e.Message().rfind(std::to_string(ENOENT) + " : ", 0), 0u);
  }
  EXPECT_EQ(h.Snapshot(), before);
  EXPECT_FALSE(h.host.currentReportEnabled);

  h.ClearDisplay();  // a later run can open its files again
  ASSERT_EQ(h.Update(), RunOutcome::Finished);
  // The new snapshot now holds b.txt as well, which shows that the failed run did not keep the
  // later one from committing.
  EXPECT_NE(h.Snapshot(), before);
}

#if !defined(_WIN32)
// Writes the temporary snapshot to a disk that is always full (Linux's
// /dev/full; Windows has no such device).
class FullDisk final : public test::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  std::FILE* OpenFile(const std::string& path, FileUse use) override {
    // Opening the device succeeds and only writing to it fails. stdio may hold a short record in
    // its buffer, so the error can first appear at a flush or at the close, and the run has to
    // notice it there too.
    if (use == FileUse::CreateOwn) return std::fopen("/dev/full", "wb");
    return real_.OpenFile(path, use);
  }
};

TEST(InitializeRun, ARecordThatCannotBeWrittenFailsTheRunAndCommitsNothing) {
  RunHarness h;
  h.tree.File("a", 1);
  FullDisk full(h.systemFs);
  h.fs = &full;
  try {
    h.Init();
    FAIL() << "the snapshot could not be written";
  } catch (const SystemError& e) {
    EXPECT_EQ(e.Code(), std::errc::no_space_on_device);
  }
  // This was the first run in the folder, so a snapshot here could only come from the failed one.
  EXPECT_FALSE(std::filesystem::exists(h.Names().snapshotPath));
}
#endif

TEST(UpdateRun, ADriveWhoseRootIsGoneFailsInsteadOfLosingItsSnapshot) {
  RunHarness h;
  h.tree.File("a", 1);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  const std::string before = h.Snapshot();
  // Nothing was ever created under this name. If the run took the missing root for an empty drive,
  // it would report every file as deleted and commit an empty snapshot over the good one.
  h.drive.root = h.tree.Path("unmounted");
  for (bool update : {true, false}) {
    try {
      update ? h.Update() : h.Init();
      FAIL() << "a drive that is not there cannot be walked";
    } catch (const SystemError& e) {
      EXPECT_EQ(e.Code(), std::errc::no_such_file_or_directory);
    }
    EXPECT_EQ(h.Snapshot(), before);
    // The missing root has to stop the run before the report is created.
    EXPECT_FALSE(std::filesystem::exists(h.ReportPath()));
  }
}

TEST(UpdateRun, AReportIsNeverWrittenOverTheProgramsOwnFiles) {
  RunHarness h;
  h.tree.File("a", 1);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  const std::string before = h.Snapshot();
  h.tree.File("b", 1);
  // The last path names the snapshot of another drive letter, which this test never creates, and
  // spells it with "/./". The guard therefore has to go by the program's naming scheme and a
  // normalized path, not by comparing strings or by what exists.
  for (const std::string& own : {h.Names().snapshotPath, h.Names().tempSnapshotPath, h.dataFolder() + "bstr.bin",
                                 h.home.Root() + "/./DdfzXDir.ddf"}) {
    // Even a run that would commit nothing is refused, since writing the report alone would
    // destroy the file.
    ScanRequest request = h.UpdateRequest(/*infoOnly=*/true);
    request.reportPath = own;
    try {
      ScanRun(h.Services(), request).Execute();
      FAIL() << own;
    } catch (const SystemError& e) {
      EXPECT_EQ(e.Code(), ProgramErrc::kFileAccess);
      EXPECT_NE(e.Description().find("cannot replace Quarro's own file"), std::string::npos);
    }
    EXPECT_EQ(h.Snapshot(), before) << own;
  }
  // A report of that name anywhere else is fine.
  ScanRequest elsewhere = h.UpdateRequest(/*infoOnly=*/true);
  elsewhere.reportPath = h.tree.Path("ddf.tmp");
  EXPECT_EQ(ScanRun(h.Services(), elsewhere).Execute(), RunOutcome::Finished);
}

TEST(ScanStart, FindsOutWhetherADriveHasASnapshot) {
  RunHarness h;
  // A missing snapshot is an ordinary answer, not an error: the error text stays empty and the
  // names are filled in all the same.
  SnapshotLookup none = LookUpSnapshot(h.drive, h.dataFolder(), h.systemFs);
  EXPECT_FALSE(none.fileExists);
  EXPECT_TRUE(none.error.empty());
  EXPECT_EQ(none.names.snapshotPath, h.dataFolder() + "DdfcXDir.ddf");
  EXPECT_EQ(NoDataFileText(h.drive.text), "Quarro Has No Data File for c: [t] yet.");

  h.tree.File("a", 1);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  SnapshotLookup some = LookUpSnapshot(h.drive, h.dataFolder(), h.systemFs);
  EXPECT_TRUE(some.fileExists);
  ASSERT_TRUE(some.timeStamp.has_value());
}

TEST(InitializeRun, IgnoresTheOldSnapshotAndReplacesIt) {
  RunHarness h;
  // These bytes are no valid record, so an Init that tried to read the old snapshot would stumble
  // over them.
  h.WriteSnapshot("not a snapshot at all");
  h.tree.File("a", 1);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  EXPECT_EQ(h.Snapshot(), Rec(1, "c:\\", "a"));
  // Initializing compares nothing, so it leaves no preview lines and shows no message, just the
  // outcome.
  EXPECT_TRUE(h.host.preview.empty());
  EXPECT_TRUE(h.host.messages.empty());
  EXPECT_EQ(h.host.outcome, "Done");
}

}  // namespace
}  // namespace quarro

namespace quarro {
namespace {

using test::SameFile;

// After a commit the run's file is a second name of the snapshot: the next
// run, whatever it is and however it ends, must never empty it.
TEST(Commit, TheNextRunNeverEmptiesTheSnapshotThroughItsSecondName) {
  for (const bool update : {true, false}) {
    RunHarness h;
    for (int i = 0; i < 300; ++i) h.tree.File("d/f" + std::to_string(1000 + i), 1);
    ASSERT_EQ(h.Init(), RunOutcome::Finished);
    const std::string before = h.Snapshot();
    // The test rests on this condition: if the two names were separate files, emptying one could
    // never harm the other and the checks below would prove nothing.
    ASSERT_TRUE(SameFile(h.Names().tempSnapshotPath, h.Names().snapshotPath));
    h.tree.File("d/f1001", 2, kTime2001);
    h.ClearDisplay();
    h.host.cancelAtPause = 3;  // root, d, then the pause after 151 files of d
    ASSERT_EQ(update ? h.Update() : h.Init(), RunOutcome::Cancelled) << update;
    EXPECT_EQ(h.Snapshot(), before) << update;
    // The cancelled run has put a new file under the temporary name instead of truncating the
    // shared one, so the snapshot is now the old file's only holder of the two names.
    EXPECT_FALSE(SameFile(h.Names().tempSnapshotPath, h.Names().snapshotPath)) << update;
  }
}

}  // namespace
}  // namespace quarro

namespace quarro {
namespace {

namespace fs = std::filesystem;

// The platforms return different types, so both are widened to long for std::to_string.
long ThisProcessId() {
#if defined(_WIN32)
  return ::_getpid();
#else
  return ::getpid();
#endif
}

std::string LockPath(const RunHarness& h) { return h.home.Path(kLockFileName); }

// True while some other open of the lock file holds it.
bool LockIsHeld(const std::string& lockPath) {
  // The probe tries to take the lock itself. If it succeeds, the lock is dropped again when the
  // temporary result dies at the end of the return statement, so asking leaves nothing held. The
  // probe runs in the same process as the run, so it relies on locks that belong to an open file
  // and not to the process.
  SystemFileSystem other;
  return other.TryLock(lockPath).lock == nullptr;
}

// Looks, at each step that matters, whether the run holds the folder's lock.
class LockWatch final : public test::ForwardingFileSystem {
 public:
  LockWatch(FileSystem& real, std::string lockPath) : ForwardingFileSystem(real), lockPath_(std::move(lockPath)) {}
  std::FILE* OpenFile(const std::string& path, FileUse use) override {
    // Noted before the file is opened, so the lock must already be held when the run asks for the
    // file.
    seen.push_back(fs::path(path).filename().string() + (LockIsHeld(lockPath_) ? " held" : " free"));
    return real_.OpenFile(path, use);
  }
  void Rename(const std::string& from, const std::string& to) override {
    // Renamed first and noted afterwards, so the lock must outlast the rename. A rename that
    // throws leaves no entry.
    real_.Rename(from, to);
    seen.push_back(std::string("committed") + (LockIsHeld(lockPath_) ? " held" : " free"));
  }
  // Grows over the whole life of the object, so the entries of successive runs follow one another.
  std::vector<std::string> seen;

 private:
  std::string lockPath_;
};

TEST(RunLock, IsHeldFromTheTemporarySnapshotToTheEndOfTheCommit) {
  RunHarness h;
  h.tree.File("a", 1);
  LockWatch watch(h.systemFs, LockPath(h));
  h.fs = &watch;
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  ASSERT_EQ(h.Update(), RunOutcome::Finished);
  // The folder totals written, named and compared; the changes' spill
  // written and read back; the changes pending, the snapshot and its totals,
  // then the run and last.jsonl kept.
  EXPECT_EQ(watch.seen, (std::vector<std::string>{"exclude-c.txt held",
                                                  "ddf.tmp held",
                                                  "DdfcXDir.ddf.disk.new held",
                                                  "DdfcXDir.ddf.disk.new held",
                                                  "committed held",
                                                  "committed held",
                                                  "exclude-c.txt held",
                                                  "ddf.tmp held",
                                                  "DdfcXDir.ddf.disk.new held",
                                                  "DdfcXDir.ddf held",
                                                  "report.rpt held",
                                                  "run.part held",
                                                  "last.part held",
                                                  "changes.tmp held",
                                                  "DdfcXDir.ddf.disk.new held",
                                                  "DdfcXDir.ddf.disk held",
                                                  "DdfcXDir.ddf.disk held",
                                                  "DdfcXDir.ddf.disk.new held",
                                                  "changes.tmp held",
                                                  "committed held",
                                                  "committed held",
                                                  "committed held",
                                                  "committed held",
                                                  "committed held"}));
  EXPECT_FALSE(LockIsHeld(LockPath(h)));  // released as the run ends
}

TEST(RunLock, EveryKindOfRunIsRefusedWhileAnotherRunHoldsTheFolder) {
  RunHarness h;
  h.tree.File("a", 1);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  h.tree.File("b", 1);
  const std::string snapshot = h.Snapshot(), temp = h.TempSnapshot();
  SystemFileSystem other;
  // The lock is taken through a separate file system object but in this process, which is why the
  // message expected below names this process's own id.
  LockAttempt held = other.TryLock(LockPath(h));
  ASSERT_NE(held.lock, nullptr);
  const std::string busy = "Another Quarro run is using " + h.home.Root() + " (process " +
                           std::to_string(ThisProcessId()) + "); try again when it has finished.";

  const std::size_t cues = h.host.cues.size();
  for (const RunKind kind : {RunKind::Initialize, RunKind::Update, RunKind::InfoOnly}) {
    h.ClearDisplay();
    ScanRequest request = h.UpdateRequest(kind == RunKind::InfoOnly);
    // Overrides the kind that UpdateRequest chose, so that one loop covers all three.
    request.kind = kind;
    h.state.StartScan();
    try {
      ScanRun(h.Services(), request).Execute();
      ADD_FAILURE() << "a second run went ahead";
    } catch (const FolderBusy& e) {
      EXPECT_EQ(e.what(), busy);
    }
    EXPECT_TRUE(h.host.preview.empty());
    // A refused run must not give a cue either; the earlier Init may have given some, hence the
    // comparison with a saved count.
    EXPECT_EQ(h.host.cues.size(), cues);
  }
  EXPECT_EQ(h.Snapshot(), snapshot);
  EXPECT_EQ(h.TempSnapshot(), temp);
  EXPECT_FALSE(fs::exists(h.ReportPath()));

  // A run told to wait can be cancelled while it waits; it touches nothing.
  ScanRequest waiting = h.UpdateRequest();
  waiting.waitForLock = true;
  // The wait itself has to reach the host's pauses, or this cancel would never be seen while the
  // lock stays held.
  h.host.cancelAtPause = 1;
  h.state.StartScan();
  EXPECT_EQ(ScanRun(h.Services(), waiting).Execute(), RunOutcome::Cancelled);
  EXPECT_FALSE(fs::exists(h.ReportPath()));
  EXPECT_EQ(h.Snapshot(), snapshot);

  // Letting go of the lock must be enough for the next run to go ahead and commit the file b.
  held.lock.reset();
  h.host.cancelAtPause = 0;
  EXPECT_EQ(h.Update(), RunOutcome::Finished);
  EXPECT_NE(h.Snapshot(), snapshot);
}

#if !defined(_WIN32)
// The modes of the program's files, FIFOs and symbolic links are POSIX's.
mode_t ModeOf(const std::string& path) {
  // lstat looks at a link itself and not at its target. The mask keeps the permission and special
  // bits and drops the file type.
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(PrivateFiles, AreCreatedForTheUserAloneAndAWiderModeIsNarrowed) {
  RunHarness h;
  h.tree.File("a", 1);
  // A fixed umask makes the result independent of the user's settings: an ordinary file gets 0666
  // less 022, which is 0644. The 0600 of the program's own files therefore cannot come from the
  // umask.
  const mode_t saved = ::umask(022);
  test::WriteFileBytes(h.Names().tempSnapshotPath, "old");
  ::chmod(h.Names().tempSnapshotPath.c_str(), 0644);  // left by an earlier version
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  ASSERT_EQ(h.Update(), RunOutcome::Finished);
  ::umask(saved);
  for (const std::string& path : {h.Names().snapshotPath, h.Names().tempSnapshotPath, LockPath(h)}) {
    EXPECT_EQ(ModeOf(path), 0600u) << path;
  }
  EXPECT_EQ(ModeOf(h.ReportPath()), 0644u);  // the report is the user's, made as the user's files are
}

TEST(PrivateFiles, AStalePartFromAKilledRunIsReplacedNeverWrittenThrough) {
  RunHarness h;
  h.tree.File("a", 1);
  const std::string victim = h.home.Path("victim");
  test::WriteFileBytes(victim, "keep");
  // The part's name now leads to the victim, so opening it for writing without removing the link
  // first would overwrite the victim.
  fs::create_symlink(victim, h.Names().snapshotPath + ".new");
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  EXPECT_EQ(test::ReadFileBytes(victim), "keep");
  EXPECT_EQ(h.Snapshot(), Rec(1, "c:\\", "a"));
  // symlink_status does not follow the link, so a link left behind would be found even if its
  // target were gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(h.Names().snapshotPath + ".new")));
}

// Runs `run` on a thread; a FIFO it waits on is opened from here after
// `limit`, so that a run that would hang fails the test instead.
template <typename Run>
bool FinishesWithoutWaitingOnFifo(const std::string& fifo, Run run) {
  // `run` has to catch what it throws, because an exception that leaves a thread's function ends
  // the whole process.
  std::thread worker(run);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool finished = false;
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    while (!done && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (done) return;
    // Opening for both reading and writing gives the FIFO a reader and a writer at once, which
    // releases an open blocked on either side. The descriptor stays open until the worker is done,
    // so that a later open of the FIFO gets through as well.
    const int unblock = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);  // lets a blocked open go on
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (unblock >= 0) ::close(unblock);
  });
  worker.join();
  // The watcher steps in only once the limit has passed, so a worker that ended earlier did so
  // without help.
  finished = std::chrono::steady_clock::now() < limit;
  // Set only after the join; setting it sooner would send the watcher away while the worker might
  // still be blocked.
  done = true;
  watcher.join();
  return finished;
}

TEST(OwnFiles, AFifoOrALinkInPlaceOfARunsFileIsRefusedAtOnce) {
  struct Case {
    const char* what;
    std::function<std::string(RunHarness&)> place;  // puts the hostile file, returns its path
    std::string message;                            // after "75 : Path/File access error: " + path
  };
  const auto fifo = [](const std::string& path) {
    // mkfifo fails when the name is taken, and the earlier Init has left files under two of these
    // names.
    fs::remove(path);
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
  };
  const std::vector<Case> cases = {
      {"snapshot as FIFO", [&](RunHarness& h) { return fifo(h.Names().snapshotPath); },
       " is a FIFO, not a regular file"},
      {"ddf.tmp as FIFO", [&](RunHarness& h) { return fifo(h.Names().tempSnapshotPath); },
       " is a FIFO, not a regular file"},
      {"report as FIFO", [&](RunHarness& h) { return fifo(h.ReportPath()); }, ""},
      {"ddf.tmp as link",
       [](RunHarness& h) {
         fs::remove(h.Names().tempSnapshotPath);
         fs::create_symlink(h.home.Path("victim"), h.Names().tempSnapshotPath);
         return h.Names().tempSnapshotPath;
       },
       " is a link, not a regular file"},
  };
  for (const Case& c : cases) {
    RunHarness h;
    h.tree.File("a", 1);
    ASSERT_EQ(h.Init(), RunOutcome::Finished);
    h.tree.File("b", 1);
    test::WriteFileBytes(h.home.Path("victim"), "keep");
    const std::string before = h.Snapshot();
    const std::string path = c.place(h);
    // Written on the worker thread and read only after it has been joined, so it needs no lock. It
    // stays empty if the run does not fail, and then matches neither expected text.
    std::string message;
    const bool finished = FinishesWithoutWaitingOnFifo(path, [&] {
      try {
        h.ClearDisplay();
        h.Update();
      } catch (const SystemError& e) {
        message = e.Message();
      }
    });
    EXPECT_TRUE(finished) << c.what << ": the run waited on the FIFO";
    // An empty message marks the report case, whose text is worded differently and has the path at
    // its end.
    if (c.message.empty()) {
      EXPECT_EQ(message, "75 : Path/File access error: a report must be a regular file, and this is not: " + path);
    } else {
      EXPECT_EQ(message, "75 : Path/File access error: " + path + c.message) << c.what;
    }
    // In the first case the snapshot is itself the FIFO, and reading it here would block the test.
    if (fs::is_regular_file(h.Names().snapshotPath)) {
      EXPECT_EQ(h.Snapshot(), before) << c.what;
    }
    EXPECT_EQ(test::ReadFileBytes(h.home.Path("victim")), "keep") << c.what;
  }
}
#endif

TEST(ReportGuard, RefusesEveryPathThatLeadsToAFileTheProgramKeeps) {
  struct Case {
    const char* what;
    std::function<std::string(RunHarness&)> report;  // makes the report's path
  };
  const std::vector<Case> cases = {
#if !defined(_WIN32)  // making a symbolic link needs a privilege on Windows
    {"symlink to the snapshot",
     [](RunHarness& h) {
       // Neither the name nor the folder of the link gives the snapshot away, so the guard has to
       // follow it.
       fs::create_symlink(h.Names().snapshotPath, h.tree.Path("r.rpt"));
       return h.tree.Path("r.rpt");
     }},
    {"symlink to the settings",
     [](RunHarness& h) {
       fs::create_symlink(h.home.Path(kSettingsFileName), h.tree.Path("r.rpt"));
       return h.tree.Path("r.rpt");
     }},
    {"link to a part not made yet",
     [](RunHarness& h) {
       // The target does not exist yet, so there is no file to compare with. Writing through the
       // link would create it, and the guard has to recognize the name the link leads to.
       fs::create_symlink(h.Names().snapshotPath + ".new", h.tree.Path("r.rpt"));
       return h.tree.Path("r.rpt");
     }},
#endif
    {"hard link to the snapshot",
     [](RunHarness& h) {
       // A hard link is a regular file with a path of its own, so following links reveals nothing;
       // only the identity of the file shows that it is the snapshot.
       fs::create_hard_link(h.Names().snapshotPath, h.tree.Path("r.rpt"));
       return h.tree.Path("r.rpt");
     }},
    {"hard link to the settings",
     [](RunHarness& h) {
       fs::create_hard_link(h.home.Path(kSettingsFileName), h.tree.Path("r.rpt"));
       return h.tree.Path("r.rpt");
     }},
    {"hard link to the help",
     [](RunHarness& h) {
       fs::create_hard_link(h.home.Path("quarro.hlp"), h.tree.Path("r.rpt"));
       return h.tree.Path("r.rpt");
     }},
    {"the drive map through ..", [](RunHarness& h) { return h.home.Path("sub/../drives.txt"); }},
    {"a drive's exclusions", [](RunHarness& h) { return h.home.Path("exclude-c.txt"); }},
    {"a drive's exclusions not made yet", [](RunHarness& h) { return h.home.Path("exclude-q.txt"); }},
  };
  for (const Case& c : cases) {
    RunHarness h;
    h.tree.File("a", 1);
    ASSERT_EQ(h.Init(), RunOutcome::Finished);
    h.home.File(kSettingsFileName, 25);
    h.home.File("quarro.hlp", 10);
    h.home.File("drives.txt", 0);
    h.home.File("exclude-c.txt", 0);
    // The folder has to exist for a path through "sub/.." to lead anywhere on disk.
    h.home.Folder("sub");
    const std::string snapshot = h.Snapshot(), settings = test::ReadFileBytes(h.home.Path(kSettingsFileName));
    // Made after the files above, since a hard link needs an existing file to point to.
    const std::string report = c.report(h);
    ScanRequest request = h.UpdateRequest();
    request.reportPath = report;
    h.state.StartScan();
    try {
      ScanRun(h.Services(), request).Execute();
      ADD_FAILURE() << c.what << ": the report was written";
    } catch (const SystemError& e) {
      // The message repeats the path as it was requested, not the file it leads to.
      EXPECT_EQ(e.Message(), "75 : Path/File access error: a report cannot replace Quarro's own file " + report)
          << c.what;
    }
    EXPECT_EQ(h.Snapshot(), snapshot) << c.what;
    EXPECT_EQ(test::ReadFileBytes(h.home.Path(kSettingsFileName)), settings) << c.what;
    EXPECT_EQ(test::ReadFileBytes(h.home.Path("quarro.hlp")), std::string(10, 'x')) << c.what;
    // Catches a report written through the link to the unmade part, which would have created this
    // file.
    EXPECT_FALSE(fs::exists(h.Names().snapshotPath + ".new")) << c.what;
  }
}

}  // namespace
}  // namespace quarro
