// The commit of a run with the history it keeps: whatever step fails or is
// killed, the data folder holds the old snapshot with the old history, or
// the new snapshot with its run, and every change is counted once.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "changes/disk_totals.h"
#include "changes/growth.h"
#include "changes/history.h"
#include "platform/api/error.h"
#include "runs/commit.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/run_harness.h"

namespace quarro {
namespace {

namespace fs = std::filesystem;
using test::kTime2001;
using test::Rec;
using test::RunHarness;
using test::SameFile;

// Records the steps of a commit that can fail (forcing data or a folder to
// the disk, giving a second name, renaming), and fails at one of them, or
// stops the process there as a kill would.
class RecordingCommits final : public test::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  void FlushToDisk(const std::string& path) override {
    Step("flush " + Name(path));
    real_.FlushToDisk(path);
  }
  void Link(const std::string& from, const std::string& to) override {
    Step("link " + Name(from) + " " + Name(to));
    if (refuseLinks) throw ErrnoError(EPERM, to);  // as FAT and exFAT answer
    real_.Link(from, to);
  }
  void Rename(const std::string& from, const std::string& to) override {
    Step("rename " + Name(from) + " " + Name(to));
    real_.Rename(from, to);
  }
  void FlushFolder(const std::string& path) override {
    Step("folder " + Name(path));
    real_.FlushFolder(path);
  }

  std::vector<std::string> steps;
  int failAt = -1;  // the step's place, from 0; -1 for none
  bool killThere = false;
  bool refuseLinks = false;

 private:
  static std::string Name(const std::string& path) { return fs::path(path).filename().string(); }
  void Step(const std::string& step) {
    const int place = static_cast<int>(steps.size());
    steps.push_back(step);
    if (place != failAt) return;
    if (killThere) std::_Exit(9);
    throw ErrnoError(EIO, "disk");
  }
};

// The steps' places whose text starts with `start`.
std::vector<std::size_t> Places(const std::vector<std::string>& steps, std::string_view start) {
  std::vector<std::size_t> places;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].starts_with(start)) places.push_back(i);
  }
  return places;
}

std::vector<HistoryRun> Runs(RunHarness& h) { return HistoryStore(h.systemFs, h.dataFolder(), 'c').Runs(); }

// Every change the history holds, summed.
GrowthFigures HistorySum(RunHarness& h) {
  GrowthTree tree;
  for (const HistoryRun& run : Runs(h)) tree.AddFile(run.path);
  return tree.Root().figures;
}

// What a run killed or failed half way may leave in the history folder.
std::vector<std::string> Leftovers(RunHarness& h) {
  std::vector<std::string> left;
  std::error_code ec;
  for (fs::directory_iterator it(HistoryFolder(h.dataFolder(), 'c'), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.ends_with(".part") || name.ends_with(".pending")) left.push_back(name);
  }
  return left;
}

// The files and bytes a snapshot's records count, as its folder totals
// should sum them.
std::pair<std::int64_t, std::int64_t> RecordSums(const std::string& snapshot) {
  std::int64_t files = 0, bytes = 0;
  for (std::size_t at = 0; at < snapshot.size(); at = snapshot.find('\n', at) + 1) {
    ++files;
    bytes += std::stoll(snapshot.substr(at, snapshot.find(',', at) - at));
  }
  return {files, bytes};
}

std::pair<std::int64_t, std::int64_t> TotalSums(const std::vector<FolderDiskTotal>& totals) {
  std::int64_t files = 0, bytes = 0;
  for (const FolderDiskTotal& t : totals) {
    files += t.files;
    bytes += t.bytes;
  }
  return {files, bytes};
}

// Forty files, their snapshot, then one file added and one grown.
void MakeDriveWithTwoChanges(RunHarness& h) {
  for (int i = 0; i < 40; ++i) h.tree.File("d/f" + std::to_string(i), i);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  h.tree.File("b", 2);
  h.tree.File("d/f7", 3000, kTime2001);
}

TEST(Commit, AnInitializeRunForcesTheSnapshotToTheDiskBeforeItTakesItsName) {
  RunHarness h;
  h.tree.File("a", 1);
  RecordingCommits recording(h.systemFs);
  h.fs = &recording;
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  // The folder totals go to the disk with the snapshot and take their name
  // right after it, before the folder is made lasting.
  EXPECT_EQ(recording.steps,
            (std::vector<std::string>{"flush DdfcXDir.ddf.disk.new", "flush ddf.tmp", "link ddf.tmp DdfcXDir.ddf.new",
                                      "rename DdfcXDir.ddf.new DdfcXDir.ddf",
                                      "rename DdfcXDir.ddf.disk.new DdfcXDir.ddf.disk", "folder DdfcXDir.ddf"}));
  EXPECT_EQ(h.Snapshot(), Rec(1, "c:\\", "a"));
  EXPECT_TRUE(SameFile(h.Names().tempSnapshotPath, h.Names().snapshotPath));
  EXPECT_FALSE(fs::exists(h.Names().snapshotPath + ".new"));
}

TEST(Commit, AnUpdateRunsChangesAreOnTheDiskBeforeTheSnapshotsRenameAndKeptAfterIt) {
  RunHarness h;
  MakeDriveWithTwoChanges(h);
  RecordingCommits recording(h.systemFs);
  h.fs = &recording;
  ASSERT_EQ(h.Update(), RunOutcome::Finished);
  const std::vector<std::string>& s = recording.steps;
  const std::vector<std::size_t> snapshot = Places(s, "rename DdfcXDir.ddf.new DdfcXDir.ddf");
  const std::vector<std::size_t> pending = Places(s, "rename run.part ");
  std::vector<std::size_t> kept;  // the pending entry takes the run's name
  for (const std::size_t place : Places(s, "rename ")) {
    if (s[place].find(".pending ") != std::string::npos) kept.push_back(place);
  }
  ASSERT_EQ(snapshot.size(), 1u) << testing::PrintToString(s);
  ASSERT_EQ(pending.size(), 1u) << testing::PrintToString(s);
  ASSERT_EQ(kept.size(), 1u) << testing::PrintToString(s);
  EXPECT_LT(Places(s, "flush run.part")[0], pending[0]);
  EXPECT_LT(pending[0], Places(s, "folder ")[0]);  // the pending entry is lasting first
  EXPECT_LT(Places(s, "folder ")[0], snapshot[0]);
  EXPECT_LT(snapshot[0], kept[0]);
  EXPECT_TRUE(s[kept[0]].ends_with(".jsonl")) << s[kept[0]];
  EXPECT_TRUE(Leftovers(h).empty());
  EXPECT_EQ(Runs(h).size(), 1u);
}

#if defined(_WIN32)
// Windows has no fork: there each step fails, and the kill is not tried.
constexpr bool kKills[] = {false};
#else
constexpr bool kKills[] = {false, true};
#endif

// Fails, or kills the run, at each step of an update's commit in turn; the
// next run starts from what was left. Whatever happened, every change is in
// the history exactly once: in the run that committed it.
TEST(Commit, AFailureOrAKillAtEveryStepLeavesTheOldOrTheNewSnapshotWithItsHistory) {
  std::vector<std::string> steps;
  {
    RunHarness h;
    MakeDriveWithTwoChanges(h);
    RecordingCommits recording(h.systemFs);
    h.fs = &recording;
    ASSERT_EQ(h.Update(), RunOutcome::Finished);
    steps = recording.steps;
  }
  ASSERT_GE(steps.size(), 10u);
  for (std::size_t at = 0; at < steps.size(); ++at) {
    for (const bool kill : kKills) {
      const std::string what = steps[at] + (kill ? " killed" : " failed");
      RunHarness h;
      MakeDriveWithTwoChanges(h);
      const std::string before = h.Snapshot();
      RecordingCommits recording(h.systemFs);
      recording.failAt = static_cast<int>(at);
      recording.killThere = kill;
      bool incomplete = false;
      if (kill) {
#if !defined(_WIN32)
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
          h.fs = &recording;
          try {
            h.Update();
          } catch (...) {
          }
          std::_Exit(1);  // the kill never came
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << what;
#endif
      } else {
        h.fs = &recording;
        try {
          h.Update();
          ADD_FAILURE() << what << ": the run did not fail";
        } catch (const CommitIncomplete&) {
          incomplete = true;
        } catch (const SystemError&) {
        }
        EXPECT_FALSE(fs::exists(h.Names().snapshotPath + ".new")) << what;
        h.fs = &h.systemFs;
      }
      const std::string after = h.Snapshot();
      const bool committed = after != before;
      // The folder totals the drive keeps belong to its snapshot, or are
      // known not to: never another snapshot's taken for its own.
      const std::optional<std::vector<FolderDiskTotal>> totals = ReadDiskTotals(h.systemFs, h.Names());
      if (!committed) {
        EXPECT_TRUE(totals.has_value()) << what;
      }
      if (totals) {
        EXPECT_EQ(TotalSums(*totals), RecordSums(after)) << what;
      }

      h.ClearDisplay();
      ASSERT_EQ(h.Update(), RunOutcome::Finished) << what;
      const std::string newSnapshot = h.Snapshot();
      ASSERT_NE(newSnapshot, before) << what;
      if (committed) {
        EXPECT_EQ(after, newSnapshot) << what;
      }
      if (!kill) {
        EXPECT_EQ(incomplete, committed) << what;  // the failure says whether it committed
      }
      // The next run found the changes again exactly when they were not committed.
      EXPECT_EQ(h.Report().find("Added b") != std::string::npos, !committed) << what;
      const GrowthFigures sum = HistorySum(h);
      EXPECT_EQ(sum.filesAdded, 1) << what;
      EXPECT_EQ(sum.filesChanged, 1) << what;
      EXPECT_EQ(sum.NetBytes(), 2 + 3000 - 7) << what;
      EXPECT_EQ(Runs(h).size(), committed ? 2u : 1u) << what;
      EXPECT_EQ(Leftovers(h), std::vector<std::string>{}) << what;
      // The next run had figures of the disk exactly when the totals belonged.
      const std::optional<RunSummary> next = ReadSummary(Runs(h).back().path);
      ASSERT_TRUE(next.has_value()) << what;
      EXPECT_EQ(next->diskFigures, totals.has_value()) << what;
      EXPECT_TRUE(ReadDiskTotals(h.systemFs, h.Names()).has_value()) << what;
      EXPECT_FALSE(fs::exists(DiskTotalsPartPath(h.Names()))) << what;
    }
  }
}

// FAT and exFAT give no file a second name: the commit renames the run's
// file itself.
TEST(Commit, WhereLinksAreRefusedTheRunsFileIsRenamedIntoPlace) {
  RunHarness h;
  RecordingCommits refusing(h.systemFs);
  refusing.refuseLinks = true;
  h.fs = &refusing;
  h.tree.File("a", 1);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  EXPECT_EQ(h.Snapshot(), Rec(1, "c:\\", "a"));
  EXPECT_FALSE(fs::exists(h.Names().tempSnapshotPath));  // it took the snapshot's name
  EXPECT_FALSE(fs::exists(h.Names().snapshotPath + ".new"));
  EXPECT_NE(std::find(refusing.steps.begin(), refusing.steps.end(), "rename ddf.tmp DdfcXDir.ddf"),
            refusing.steps.end());

  h.tree.File("b", 2);
  ASSERT_EQ(h.Update(), RunOutcome::Finished);
  EXPECT_EQ(h.Snapshot(), Rec(2, "c:\\", "b") + Rec(1, "c:\\", "a"));
  EXPECT_EQ(Runs(h).size(), 1u);

  // A damaged old snapshot is kept beside the new one as a copy.
  const std::string damaged = Rec(1, "c:\\", "b") + "1,\"cut";
  h.WriteSnapshot(damaged);
  ASSERT_EQ(h.Update(), RunOutcome::Finished);
  EXPECT_EQ(test::ReadFileBytes(h.Names().snapshotPath + ".damaged"), damaged);
  EXPECT_EQ(h.Snapshot(), Rec(2, "c:\\", "b") + Rec(1, "c:\\", "a"));
}

TEST(Commit, KeepCopyOfMakesAPrivateCopyInPlaceOfAnOlderOne) {
  RunHarness h;
  test::WriteFileBytes(h.home.Path("from"), "new");
  test::WriteFileBytes(h.home.Path("to"), "old");
  RecordingCommits refusing(h.systemFs);
  refusing.refuseLinks = true;
  KeepCopyOf(refusing, h.home.Path("from"), h.home.Path("to"));
  EXPECT_FALSE(SameFile(h.home.Path("from"), h.home.Path("to")));
  EXPECT_EQ(test::ReadFileBytes(h.home.Path("to")), "new");
#if !defined(_WIN32)
  EXPECT_EQ(fs::status(h.home.Path("to")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
#endif
}

}  // namespace
}  // namespace quarro
