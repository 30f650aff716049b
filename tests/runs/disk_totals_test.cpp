// What each folder takes on the disk, kept beside the snapshot by every
// committed run: a sparse file counts the space it takes, a file with more
// names counts once, at the first name the walk meets; an update run writes
// each folder's change on the disk into its changes, but only against totals
// that belong to the old snapshot; a failure anywhere leaves the snapshot
// and its totals consistent.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "changes/disk_totals.h"
#include "changes/growth.h"
#include "changes/history.h"
#include "engine/linked_files.h"
#include "platform/api/error.h"
#include "runs/commit.h"
#include "runs/exclusion_list.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/run_harness.h"

namespace quarro {
namespace {

namespace fs = std::filesystem;
using test::RunHarness;

// Met in any order, each name of a file with several names: only the first
// meeting counts, and a file whose names were all met is forgotten, through
// every growth and every shift of the table.
TEST(LinkedFiles, CountEachFileOnceAndForgetItOnceAllItsNamesAreMet) {
  LinkedFiles linked;
  std::vector<FileIdentity> meetings;
  for (std::uint64_t inode = 1; inode <= 20000; ++inode) {
    const auto names = static_cast<std::uint32_t>(2 + inode % 3);
    for (std::uint32_t n = 0; n < names; ++n) meetings.push_back(FileIdentity{{}, names, 7 + inode % 2, inode});
  }
  // Interleaved, so that files are forgotten while others are still kept.
  std::vector<FileIdentity> order;
  for (std::size_t stride = 0; stride < 7; ++stride) {
    for (std::size_t i = stride; i < meetings.size(); i += 7) order.push_back(meetings[i]);
  }
  std::size_t first = 0;
  std::vector<int> seen(std::size_t{20001} * 2, 0);
  for (const FileIdentity& id : order) {
    const bool counted = linked.FirstMeeting(id);
    int& met = seen[id.inode * 2 + (id.device - 7)];
    EXPECT_EQ(counted, met == 0) << id.inode;
    ++met;
    first += counted ? 1 : 0;
  }
  EXPECT_EQ(first, 20000u);
  EXPECT_EQ(linked.Kept(), 0u);
  // A file with one name is never kept.
  EXPECT_TRUE(linked.FirstMeeting(FileIdentity{{}, 1, 7, 99999}));
  EXPECT_TRUE(linked.FirstMeeting(FileIdentity{{}, 1, 7, 99999}));
  EXPECT_EQ(linked.Kept(), 0u);
}

// Lists what the real file system lists, with the space on the disk and the
// second names a test says: every file whose name begins with "same" is one
// file of 4 K with two names, every other takes 512 bytes.
class PretendedSpace final : public test::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  void List(OpenFolder& folder, FolderListing& out) override {
    FolderListing real;
    real_.List(folder, real);
    out.Clear();
    for (const SubfolderInfo& sub : real.folders) out.AddFolder(real.Name(sub));
    for (const FileInfo& file : real.files) {
      const std::string_view name = real.Name(file);
      if (name.starts_with("same")) {
        out.AddLinkedFile(name, file.size, file.mtime, 4096, FileIdentity{{}, 2, 1, 42});
      } else {
        out.AddFile(name, file.size, file.mtime, 512);
      }
    }
  }
};

// On any system: the walk sums each folder's own files, counts a file met
// again under another name once, where it met it first, and leaves out
// folders without files.
TEST(DiskTotals, TheWalkSumsEachFolderAndCountsAFileWithTwoNamesOnce) {
  RunHarness h;
  h.tree.File("b/same.1", 10);
  h.tree.File("a/same.2", 10);
  h.tree.File("a/x", 5);
  h.tree.File("a/empty/sub/y", 7);
  h.tree.File("r", 3);
  PretendedSpace pretended(h.systemFs);
  h.fs = &pretended;
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  EXPECT_EQ(ReadDiskTotals(h.systemFs, h.Names()), (std::vector<FolderDiskTotal>{
                                                       {"c:\\b\\", 1, 10, 4096},
                                                       {"c:\\a\\empty\\sub\\", 1, 7, 512},
                                                       {"c:\\a\\", 2, 15, 512},
                                                       {"c:\\", 1, 3, 512},
                                                   }));
}

#if !defined(_WIN32)  // the standard library's file system tells no allocation and no second names

std::int64_t Allocated(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return static_cast<std::int64_t>(st.st_blocks) * 512;
}

std::string HistoryOf(RunHarness& h) { return HistoryFolder(h.dataFolder(), 'c'); }

RunSummary LastSummary(RunHarness& h) {
  const std::optional<RunSummary> summary = ReadSummary(HistoryOf(h) + "last.jsonl");
  EXPECT_TRUE(summary.has_value());
  return summary.value_or(RunSummary{});
}

std::vector<DiskChange> DiskLines(const std::string& changesFile) {
  std::vector<DiskChange> lines;
  ReadChangeSizes(
      changesFile, [](const ChangeRecord&) {}, [&](const DiskChange& d) { lines.push_back(d); });
  return lines;
}

std::string Show(const std::vector<DiskChange>& lines) {
  std::string text;
  for (const DiskChange& d : lines) {
    text += d.folder + " " + std::to_string(d.oldBytes) + "->" + std::to_string(d.newBytes) + "\n";
  }
  return text;
}

// A sparse file of 10 MB, a file with two names in one folder and one with
// two names in two folders, walked on one thread and listed ahead on two.
TEST(DiskTotals, SparseFilesTakeTheirSpaceAndAFileWithMoreNamesCountsOnceWhereFirstMet) {
  for (const int threads : {1, 2}) {
    RunHarness h;
    h.threads = threads;
    h.tree.File("vm/disk.img", 0);
    fs::resize_file(h.tree.Path("vm/disk.img"), 10 << 20);
    h.tree.File("vm/notes", 5000);
    h.tree.File("pair/one", 8192);
    fs::create_hard_link(h.tree.Path("pair/one"), h.tree.Path("pair/two"));
    h.tree.File("data/orig", 8192);
    h.tree.Folder("backup");
    fs::create_hard_link(h.tree.Path("data/orig"), h.tree.Path("backup/copy"));
    h.tree.File("r", 100);
    ASSERT_EQ(h.Init(), RunOutcome::Finished);

    // The walk meets vm, pair, data, then backup: the file of data\ and
    // backup\ counts in data\, the first of them it meets.
    const std::optional<std::vector<FolderDiskTotal>> totals = ReadDiskTotals(h.systemFs, h.Names());
    ASSERT_TRUE(totals.has_value()) << threads;
    const std::int64_t sparse = Allocated(h.tree.Path("vm/disk.img"));
    EXPECT_EQ(*totals, (std::vector<FolderDiskTotal>{
                           {"c:\\vm\\", 2, (10 << 20) + 5000, sparse + Allocated(h.tree.Path("vm/notes"))},
                           {"c:\\pair\\", 2, 16384, Allocated(h.tree.Path("pair/one"))},
                           {"c:\\data\\", 1, 8192, Allocated(h.tree.Path("data/orig"))},
                           {"c:\\backup\\", 1, 8192, 0},
                           {"c:\\", 1, 100, Allocated(h.tree.Path("r"))},
                       }))
        << threads;
    EXPECT_LT(sparse, 10 << 20);
    EXPECT_GT(Allocated(h.tree.Path("pair/one")), 0);
    // The totals file is private, as every file the run keeps.
    struct stat st {};
    ASSERT_EQ(::stat(DiskTotalsPath(h.Names()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(DiskTotalsPartPath(h.Names())));
  }
}

// Folders new, grown, unchanged and gone between two runs: each that takes
// other space gets a line, in the walk's order; the readers of file changes
// skip them, growth on the disk sums them.
TEST(DiskTotals, AnUpdateRunWritesEachFoldersChangeOnTheDiskWhichOnlyItsOwnReadersTake) {
  RunHarness h;
  h.tree.File("keep/a", 4096);
  h.tree.File("gone/b", 4096);
  h.tree.File("grow/c", 4096);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  const std::int64_t gone = Allocated(h.tree.Path("gone/b"));
  const std::int64_t grewFrom = Allocated(h.tree.Path("grow/c"));
  fs::remove_all(h.tree.Path("gone"));
  h.tree.File("new/d", 8192);
  h.tree.File("grow/c", 12288);
  fs::create_hard_link(h.tree.Path("keep/a"), h.tree.Path("grow/link"));  // counted in keep\, met first
  ASSERT_EQ(h.Update(), RunOutcome::Finished);

  const std::string run = HistoryStore(h.systemFs, h.dataFolder(), 'c').Runs().at(0).path;
  const std::int64_t added = Allocated(h.tree.Path("new/d"));
  const std::int64_t grewTo = Allocated(h.tree.Path("grow/c"));
  EXPECT_EQ(Show(DiskLines(run)),
            Show({{"c:\\new\\", 0, added}, {"c:\\grow\\", grewFrom, grewTo}, {"c:\\gone\\", gone, 0}}));
  const RunSummary summary = LastSummary(h);
  EXPECT_TRUE(summary.diskFigures);
  EXPECT_EQ(summary.diskNetBytes, added + (grewTo - grewFrom) - gone);
  // The lines are written before the summary, as a reader that stops there expects.
  const std::string text = test::ReadFileBytes(run);
  EXPECT_LT(text.find("\"kind\":\"disk\""), text.find("\"summary\""));

  // The readers of file changes see exactly the file changes.
  std::string withoutDisk;
  for (std::size_t at = 0, end = 0; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    const std::string line = text.substr(at, end - at + 1);
    if (line.find("\"kind\":\"disk\"") == std::string::npos) withoutDisk += line;
  }
  const std::string stripped = h.home.Path("stripped.jsonl");
  test::WriteFileBytes(stripped, withoutDisk);
  for (const auto& read : {&ReadChangesFile, static_cast<decltype(&ReadChangesFile)>(&ReadChangeSizes)}) {
    std::vector<std::string> all, plain;
    read(run, [&](const ChangeRecord& c) { all.push_back(c.folder + c.name + std::to_string(c.NetBytes())); });
    read(stripped, [&](const ChangeRecord& c) { plain.push_back(c.folder + c.name + std::to_string(c.NetBytes())); });
    EXPECT_EQ(all, plain);
    EXPECT_EQ(all.size(), 4u);  // b deleted, d and link added, c grew
  }

  // Growth on the disk: each folder's figure holds those below it; the file
  // counts are the file changes'.
  GrowthTree disk(GrowthMeasure::Disk);
  LeftOutRuns leftOut;
  ASSERT_TRUE(AddRun(disk, run, leftOut).has_value());
  EXPECT_EQ(disk.Root().figures.NetBytes(), summary.diskNetBytes);
  EXPECT_EQ(disk.Root().figures.filesAdded, 2);
  EXPECT_EQ(disk.Nodes()[static_cast<std::size_t>(disk.Find("c:\\grow\\"))].figures.NetBytes(), grewTo - grewFrom);
  EXPECT_EQ(disk.Find("c:\\keep\\"), -1);
  GrowthTree sizes;
  AddRun(sizes, run, leftOut);
  EXPECT_EQ(sizes.Root().figures.NetBytes(), -4096 + 8192 + (12288 - 4096) + 4096);
}

// Totals that do not belong to the old snapshot, or cannot be read whole,
// give the run no figures of the disk; the run still commits, and its own
// totals belong to its snapshot.
TEST(DiskTotals, TotalsThatDoNotBelongToTheOldSnapshotAreNeverUsedAndFailNoRun) {
  struct Case {
    const char* what;
    std::function<void(RunHarness&, const std::string& earlier)> spoil;
    bool figures;
  };
  const auto rewrite = [](RunHarness& h, const std::function<std::string(std::string)>& change) {
    const std::string path = DiskTotalsPath(h.Names());
    test::WriteFileBytes(path, change(test::ReadFileBytes(path)));
  };
  const std::vector<Case> cases = {
      {"its own", [](RunHarness&, const std::string&) {}, true},
      {"missing", [](RunHarness& h, const std::string&) { fs::remove(DiskTotalsPath(h.Names())); }, false},
      {"of the snapshot before",
       [](RunHarness& h, const std::string& earlier) { test::WriteFileBytes(DiskTotalsPath(h.Names()), earlier); },
       false},
      {"a figure that is no number",
       [&](RunHarness& h, const std::string&) {
         rewrite(h, [](std::string t) { return t.replace(t.find("\r\n") + 2, 1, "x"); });
       },
       false},
      {"folders out of order",
       [&](RunHarness& h, const std::string&) {
         rewrite(h, [](const std::string& t) {
           const std::size_t a = t.find("\r\n") + 2, b = t.find("\r\n", a) + 2, c = t.find("\r\n", b) + 2;
           return t.substr(0, a) + t.substr(b, c - b) + t.substr(a, b - a) + t.substr(c);
         });
       },
       false},
      {"cut short",
       [&](RunHarness& h, const std::string&) {
         rewrite(h, [](const std::string& t) { return t.substr(0, t.size() - 5); });
       },
       false},
      {"of a version before exclusions",
       [&](RunHarness& h, const std::string&) {
         rewrite(h, [](std::string t) { return t.erase(t.find("\r\n") - 17, 17); });
       },
       true},
      // A folder the walk now leaves out would seem emptied on the disk.
      {"walked under other exclusions",
       [](RunHarness& h, const std::string&) { EXPECT_EQ(AddExclusion(h.systemFs, h.dataFolder(), 'c', "/a"), ""); },
       false},
      {"a FIFO",
       [](RunHarness& h, const std::string&) {
         fs::remove(DiskTotalsPath(h.Names()));
         ASSERT_EQ(::mkfifo(DiskTotalsPath(h.Names()).c_str(), 0600), 0);
       },
       false},
  };
  for (const Case& c : cases) {
    RunHarness h;
    h.tree.File("a/x", 4096);
    h.tree.File("b/y", 4096);
    h.tree.File("z", 10);
    ASSERT_EQ(h.Init(), RunOutcome::Finished);
    const std::string earlier = test::ReadFileBytes(DiskTotalsPath(h.Names()));
    h.tree.File("a/w", 4096);
    ASSERT_EQ(h.Update(), RunOutcome::Finished) << c.what;
    c.spoil(h, earlier);
    h.tree.File("b/v", 8192);
    h.ClearDisplay();
    ASSERT_EQ(h.Update(), RunOutcome::Finished) << c.what;
    const RunSummary summary = LastSummary(h);
    EXPECT_EQ(summary.diskFigures, c.figures) << c.what;
    const std::vector<DiskChange> lines = DiskLines(HistoryOf(h) + "last.jsonl");
    EXPECT_EQ(lines.size(), c.figures ? 1u : 0u) << c.what << "\n" << Show(lines);
    if (!c.figures) {
      EXPECT_EQ(summary.diskNetBytes, 0) << c.what;
    }
    // Left out of growth on the disk, and said so.
    GrowthTree disk(GrowthMeasure::Disk);
    LeftOutRuns leftOut;
    AddRun(disk, HistoryOf(h) + "last.jsonl", leftOut);
    EXPECT_EQ(LeftOutTexts(leftOut), c.figures ? std::vector<std::string>{}
                                               : std::vector<std::string>{"1 run left out: it has no on-disk figures"})
        << c.what;
    EXPECT_TRUE(ReadDiskTotals(h.systemFs, h.Names()).has_value()) << c.what;
  }
}

// Bends one step of writing the totals: creating them, naming the snapshot
// in them, reading the old ones.
class BentTotals final : public test::ForwardingFileSystem {
 public:
  BentTotals(FileSystem& real, std::string path, FileUse use)
      : ForwardingFileSystem(real), path_(std::move(path)), use_(use) {}
  std::FILE* OpenFile(const std::string& path, FileUse use) override {
    if (path == path_ && use == use_) throw ErrnoError(EIO, path);
    return real_.OpenFile(path, use);
  }

 private:
  std::string path_;
  FileUse use_;
};

// A failure in writing the new totals fails the run before its commit: the
// snapshot and the totals stay as they were and belong together. One in
// reading the old totals only takes the run's figures of the disk.
TEST(DiskTotals, AFailureWritingTheTotalsCommitsNothingAndOneReadingThemFailsNoRun) {
  struct Case {
    const char* what;
    bool part;  // the new totals, or the old ones
    FileUse use;
    bool fails;
  };
  const Case cases[] = {
      {"creating them", true, FileUse::CreateOwn, true},
      {"naming the snapshot in them", true, FileUse::UpdateOwn, true},
      {"reading the old ones", false, FileUse::ReadOwn, false},
  };
  for (const Case& c : cases) {
    RunHarness h;
    h.tree.File("a/x", 4096);
    ASSERT_EQ(h.Init(), RunOutcome::Finished);
    const std::string snapshot = h.Snapshot();
    const std::optional<std::vector<FolderDiskTotal>> before = ReadDiskTotals(h.systemFs, h.Names());
    ASSERT_TRUE(before.has_value());
    h.tree.File("a/y", 4096);
    BentTotals bent(h.systemFs, c.part ? DiskTotalsPartPath(h.Names()) : DiskTotalsPath(h.Names()), c.use);
    h.fs = &bent;
    if (c.fails) {
      EXPECT_THROW(h.Update(), SystemError) << c.what;
      EXPECT_EQ(h.Snapshot(), snapshot) << c.what;
      EXPECT_EQ(ReadDiskTotals(h.systemFs, h.Names()), before) << c.what;
    } else {
      ASSERT_EQ(h.Update(), RunOutcome::Finished) << c.what;
      EXPECT_NE(h.Snapshot(), snapshot) << c.what;
      EXPECT_FALSE(LastSummary(h).diskFigures) << c.what;
      EXPECT_NE(ReadDiskTotals(h.systemFs, h.Names()), before) << c.what;
      EXPECT_TRUE(ReadDiskTotals(h.systemFs, h.Names()).has_value()) << c.what;
    }
    EXPECT_FALSE(fs::exists(DiskTotalsPartPath(h.Names()))) << c.what;
  }
}

// View Info Only commits nothing, so it keeps no totals and has no figures.
TEST(DiskTotals, ViewInfoOnlyKeepsNoTotals) {
  RunHarness h;
  h.tree.File("a/x", 4096);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  const std::string totals = test::ReadFileBytes(DiskTotalsPath(h.Names()));
  h.tree.File("a/y", 4096);
  ASSERT_EQ(h.Update(true), RunOutcome::Finished);
  EXPECT_EQ(test::ReadFileBytes(DiskTotalsPath(h.Names())), totals);
  EXPECT_FALSE(LastSummary(h).diskFigures);
  EXPECT_TRUE(DiskLines(HistoryOf(h) + "last.jsonl").empty());
}

#endif

}  // namespace
}  // namespace quarro
