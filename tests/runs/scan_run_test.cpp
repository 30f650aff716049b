#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/api/error.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/run_harness.h"

namespace quarro {
namespace {

using test::kTime2001;
using test::Rec;
using test::RunHarness;

std::int64_t MTimeNs(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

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

  EXPECT_EQ(h.host.preview.size(), 6u);
  EXPECT_EQ(Closing(h.host),
            (std::vector<std::string>{" ", "Total of Files Added = 0.00K", "Total of Files Deleted = 0.00K",
                                      "Changes to Existing Files = 0.00K", "Net Change = 0.00"}));
  EXPECT_FALSE(h.host.preview.back().colour.has_value());
  const std::string report = h.Report();
  EXPECT_EQ(report.substr(report.size() - 20), "Net Change = 0.00K\r\n");
}

TEST(UpdateRun, TheNetChangeIsMadeFromTheRoundedFigures) {
  const struct {
    const char* what;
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
    h.WriteSnapshot(c.oldSnapshot);
    for (const auto& [rel, size] : c.files) h.tree.File(rel, size);
    ASSERT_EQ(h.Update(), RunOutcome::Finished) << c.what;
    EXPECT_EQ(Closing(h.host), c.closing) << c.what;
    EXPECT_EQ(h.host.preview.back().colour == std::optional<Rgb>(kColourNegativeNet), c.red) << c.what;
    EXPECT_NE(h.Report().find(c.closing.back() + "K\r\n"), std::string::npos) << c.what;
  }
}

TEST(UpdateRun, ViewInfoOnlyLeavesTheSnapshotAsItWas) {
  RunHarness h;
  h.tree.File("a.txt", 100);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  const std::string before = h.Snapshot();
  const std::int64_t stamp = MTimeNs(h.Names().DDFName);
  h.tree.File("b.txt", 3000);

  for (int run = 0; run < 2; ++run) {  // the second run reports the same change again
    h.ClearDisplay();
    ASSERT_EQ(h.Update(/*infoOnly=*/true), RunOutcome::Finished);
    EXPECT_TRUE(h.host.infoOnlyEnded);
    EXPECT_EQ(h.Snapshot(), before);
    EXPECT_EQ(MTimeNs(h.Names().DDFName), stamp);
    const auto texts = h.host.PreviewTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "     Added b.txt (2.9K)"), texts.end());
  }
}

TEST(UpdateRun, ACancelLeavesTheReportWithoutTotalsAndCommitsNothing) {
  RunHarness h;
  for (int i = 0; i < 300; ++i) h.tree.File("d/f" + std::to_string(1000 + i), 1);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  const std::string before = h.Snapshot();
  const std::int64_t stamp = MTimeNs(h.Names().DDFName);
  for (int i = 0; i < 300; i += 2) h.tree.File("d/f" + std::to_string(1000 + i), 2, kTime2001);
  h.ClearDisplay();
  h.host.cancelAtPause = 3;  // root, d, then the pause after 151 files of d

  ASSERT_EQ(h.Update(), RunOutcome::Cancelled);

  EXPECT_EQ(h.Snapshot(), before);
  EXPECT_EQ(MTimeNs(h.Names().DDFName), stamp);
  const std::string report = h.Report();
  EXPECT_EQ(report.rfind("Disk Activity on c: [t] Since ", 0), 0u);
  EXPECT_NE(report.find("Grew from"), std::string::npos);
  EXPECT_EQ(report.find("Total of Files"), std::string::npos);
  EXPECT_FALSE(h.host.currentReportEnabled);
  for (const auto& line : h.host.preview) EXPECT_EQ(line.text, "");  // blanked, count kept
}

TEST(UpdateRun, AFailureClosesTheFilesAndCommitsNothing) {
  RunHarness h;
  h.tree.File("a.txt", 100);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  const std::string before = h.Snapshot();
  h.tree.File("b.txt", 1);

  ScanRequest badReport = h.UpdateRequest();
  badReport.reportPath = h.home.Path("no/such/folder/r.rpt");
  try {
    ScanRun(h.Services(), badReport).Execute();
    FAIL() << "the report could not be created";
  } catch (const SystemError& e) {
    EXPECT_EQ(e.Code(), std::errc::no_such_file_or_directory);
    EXPECT_EQ(e.Message().rfind(std::to_string(ENOENT) + " : ", 0), 0u);
  }
  EXPECT_EQ(h.Snapshot(), before);
  EXPECT_FALSE(h.host.currentReportEnabled);

  h.ClearDisplay();  // a later run can open its files again
  ASSERT_EQ(h.Update(), RunOutcome::Finished);
  EXPECT_NE(h.Snapshot(), before);
}

// Writes the temporary snapshot to a disk that is always full.
class FullDisk final : public test::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  std::FILE* Open(const std::string& path, FileUse use) override {
    if (use == FileUse::WriteOwn) return std::fopen("/dev/full", "wb");
    return real_.Open(path, use);
  }
};

TEST(InitializeRun, ARecordThatCannotBeWrittenFailsTheRunAndCommitsNothing) {
  RunHarness h;
  h.tree.File("a", 1);
  FullDisk full(h.posix);
  h.fs = &full;
  try {
    h.Init();
    FAIL() << "the snapshot could not be written";
  } catch (const SystemError& e) {
    EXPECT_EQ(e.Code(), std::errc::no_space_on_device);
  }
  EXPECT_FALSE(std::filesystem::exists(h.Names().DDFName));
}

TEST(UpdateRun, ADriveWhoseRootIsGoneFailsInsteadOfLosingItsSnapshot) {
  RunHarness h;
  h.tree.File("a", 1);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  const std::string before = h.Snapshot();
  h.drive.root = h.tree.Path("unmounted");
  for (bool update : {true, false}) {
    try {
      update ? h.Update() : h.Init();
      FAIL() << "a drive that is not there cannot be walked";
    } catch (const SystemError& e) {
      EXPECT_EQ(e.Code(), std::errc::no_such_file_or_directory);
    }
    EXPECT_EQ(h.Snapshot(), before);
    EXPECT_FALSE(std::filesystem::exists(h.ReportPath()));
  }
}

TEST(UpdateRun, AReportIsNeverWrittenOverTheProgramsOwnFiles) {
  RunHarness h;
  h.tree.File("a", 1);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  const std::string before = h.Snapshot();
  h.tree.File("b", 1);
  for (const std::string& own :
       {h.Names().DDFName, h.Names().TempName, h.HomePath() + "bstr.bin", h.home.Root() + "/./DdfzXDir.ddf"}) {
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
  SnapshotLookup none = LookUpSnapshot(h.drive, h.HomePath(), h.posix);
  EXPECT_FALSE(none.fileExists);
  EXPECT_TRUE(none.error.empty());
  EXPECT_EQ(none.names.DDFName, h.HomePath() + "DdfcXDir.ddf");
  EXPECT_EQ(NoDataFileText(h.drive.text), "Quarro Has No Data File for c: [t] yet.");

  h.tree.File("a", 1);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  SnapshotLookup some = LookUpSnapshot(h.drive, h.HomePath(), h.posix);
  EXPECT_TRUE(some.fileExists);
  ASSERT_TRUE(some.timeStamp.has_value());
}

TEST(InitializeRun, IgnoresTheOldSnapshotAndReplacesIt) {
  RunHarness h;
  h.WriteSnapshot("not a snapshot at all");
  h.tree.File("a", 1);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  EXPECT_EQ(h.Snapshot(), Rec(1, "c:\\", "a"));
  EXPECT_TRUE(h.host.preview.empty());
  EXPECT_TRUE(h.host.messages.empty());
  EXPECT_EQ(h.host.outcome, "Done");
}

}  // namespace
}  // namespace quarro

namespace quarro {
namespace {

// Records the commit's steps and can make one of them fail.
class RecordingCommits final : public test::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  void CopyFile(const std::string& from, const std::string& to) override {
    Step("copy " + Name(from) + " " + Name(to));
    real_.CopyFile(from, to);
  }
  void FlushToDisk(const std::string& path) override {
    Step("flush " + Name(path));
    real_.FlushToDisk(path);
  }
  void Rename(const std::string& from, const std::string& to) override {
    Step("rename " + Name(from) + " " + Name(to));
    real_.Rename(from, to);
  }
  void Remove(const std::string& path) noexcept override {
    steps.push_back("remove " + Name(path));
    real_.Remove(path);
  }

  std::vector<std::string> steps;
  std::string failAt;  // the step's first word

 private:
  static std::string Name(const std::string& path) { return std::filesystem::path(path).filename().string(); }
  void Step(const std::string& step) {
    steps.push_back(step);
    if (!failAt.empty() && step.rfind(failAt, 0) == 0) throw ErrnoError(EIO, "disk");
  }
};

TEST(Commit, TheCopyIsOnTheDiskBeforeItTakesTheSnapshotsName) {
  RunHarness h;
  h.tree.File("a", 1);
  RecordingCommits recording(h.posix);
  h.fs = &recording;
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  // A part left by a killed run goes first, under the run's lock.
  EXPECT_EQ(recording.steps,
            (std::vector<std::string>{"remove DdfcXDir.ddf.new", "copy ddf.tmp DdfcXDir.ddf.new",
                                      "flush DdfcXDir.ddf.new", "rename DdfcXDir.ddf.new DdfcXDir.ddf"}));
  EXPECT_EQ(h.Snapshot(), Rec(1, "c:\\", "a"));
}

TEST(Commit, AFailedStepLeavesTheOldSnapshotAndNoPartialCopy) {
  for (const char* failing : {"copy", "flush", "rename"}) {
    RunHarness h;
    h.tree.File("a", 1);
    ASSERT_EQ(h.Init(), RunOutcome::Finished);
    const std::string before = h.Snapshot();
    h.tree.File("b", 2);
    RecordingCommits recording(h.posix);
    recording.failAt = failing;
    h.fs = &recording;
    EXPECT_THROW(h.Update(), SystemError) << failing;
    EXPECT_EQ(h.Snapshot(), before) << failing;
    EXPECT_FALSE(std::filesystem::exists(h.Names().DDFName + ".new")) << failing;
    EXPECT_EQ(recording.steps.back(), "remove DdfcXDir.ddf.new") << failing;
  }
}

}  // namespace
}  // namespace quarro
