#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/as_a_user.h"
#include "tests/support/run_harness.h"

namespace quarro {
namespace {

using test::Rec;
using test::RunHarness;

std::vector<std::string> WalkStatuses(const test::RecordingHost& host) {
  std::vector<std::string> s = host.statuses;
  if (!s.empty() && s.back() == "Done") s.pop_back();  // the run's own closing status
  return s;
}

TEST(Walk, VisitsFoldersAndFilesInDescendingOrder) {
  RunHarness h;
  h.tree.File("a.txt", 512);
  h.tree.File("b.txt", 0);
  h.tree.File("alpha/c.txt", 1536);
  h.tree.File("beta/d.txt", 10);
  h.tree.File("beta/e.txt", 2048);
  h.tree.File("beta/gamma/f.txt", 3000);

  ASSERT_EQ(h.Init(), RunOutcome::Finished);

  EXPECT_EQ(h.Snapshot(), Rec(3000, "c:\\beta\\gamma\\", "f.txt") + Rec(2048, "c:\\beta\\", "e.txt") +
                              Rec(10, "c:\\beta\\", "d.txt") + Rec(1536, "c:\\alpha\\", "c.txt") +
                              Rec(0, "c:\\", "b.txt") + Rec(512, "c:\\", "a.txt"));
  EXPECT_EQ(WalkStatuses(h.host), (std::vector<std::string>{
                                      "Initializing For: 1 Files in c:\\beta\\gamma",
                                      "Initializing For: 2 Files in c:\\beta",
                                      "Initializing For: 1 Files in c:\\alpha",
                                      "Initializing For: 2 Files in c:\\",
                                  }));
  EXPECT_EQ(h.host.pauses, 4);  // one on entry to each folder
  EXPECT_EQ(h.host.statuses.back(), "Done");
  EXPECT_EQ(h.host.cues, (std::vector<std::string>{"start.wav", "done.wav"}));
  EXPECT_EQ(h.TempSnapshot(), h.Snapshot());  // the temporary snapshot stays behind
  EXPECT_FALSE(std::filesystem::exists(h.Names().DDFName + ".new"));
}

TEST(Walk, FoldersWithoutFilesAddNothing) {
  RunHarness h;
  h.tree.Folder("empty/deeper");
  h.tree.File("full/x.txt", 7);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  EXPECT_EQ(h.Snapshot(), Rec(7, "c:\\full\\", "x.txt"));
  EXPECT_EQ(WalkStatuses(h.host), (std::vector<std::string>{"Initializing For: 1 Files in c:\\full"}));
  EXPECT_EQ(h.host.pauses, 4);
}

TEST(Walk, ADriveWithoutFilesGivesAnEmptySnapshot) {
  RunHarness h;
  h.tree.Folder("nothing");
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  EXPECT_EQ(h.Snapshot(), "");
  EXPECT_TRUE(WalkStatuses(h.host).empty());
}

TEST(Walk, PausesEvery151stFileStepOfAFolder) {
  const struct {
    int files;
    int pauses;  // including the one on entry to the root
  } cases[] = {{150, 1}, {151, 2}, {302, 3}, {303, 3}};
  for (const auto& c : cases) {
    RunHarness h;
    for (int i = 0; i < c.files; ++i) h.tree.File("f" + std::to_string(1000 + i), 1);
    ASSERT_EQ(h.Init(), RunOutcome::Finished);
    EXPECT_EQ(h.host.pauses, c.pauses) << c.files << " files";
    EXPECT_EQ(h.host.scrolls, 0);  // an initialize run has no preview lines to scroll
  }
}

TEST(Walk, TheCounterStartsAgainInEveryFolder) {
  RunHarness h;
  for (int i = 0; i < 100; ++i) h.tree.File("one/f" + std::to_string(1000 + i), 1);
  for (int i = 0; i < 100; ++i) h.tree.File("two/f" + std::to_string(1000 + i), 1);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  EXPECT_EQ(h.host.pauses, 3);  // entries only: 100 + 100 steps never reach 151 in one folder
}

TEST(Walk, ACancelAtAPauseStopsEverythingAfterIt) {
  RunHarness h;
  h.tree.File("a.txt", 1);                                          // the root's own file
  for (int i = 0; i < 200; ++i) h.tree.File("z/f" + std::to_string(1000 + i), 2);  // walked first
  h.tree.File("m/later.txt", 3);                                    // walked after z
  h.host.cancelAtPause = 3;  // root entry, z entry, then the pause after 151 files of z

  ASSERT_EQ(h.Init(), RunOutcome::Cancelled);

  const std::string temp = h.TempSnapshot();
  size_t records = 0;
  for (size_t p = temp.find("\r\n"); p != std::string::npos; p = temp.find("\r\n", p + 2)) ++records;
  EXPECT_EQ(records, 151u);
  EXPECT_EQ(temp.find("later.txt"), std::string::npos);
  EXPECT_EQ(temp.find("\"a.txt\""), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(h.Names().DDFName));  // nothing committed
  EXPECT_FALSE(h.values.WriteCode);
  EXPECT_EQ(h.host.cues, (std::vector<std::string>{"start.wav"}));
}

TEST(Walk, LinksAreFilesAndNamesKeepNoUnrecordableCharacter) {
  RunHarness h;
  h.tree.File("real/inside.txt", 5);
  std::filesystem::create_directory_symlink(h.tree.Path("real"), h.tree.Path("link"));
  h.tree.File("odd/back\\slash \"quoted\".txt", 4);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  const std::string snap = h.Snapshot();
  EXPECT_NE(snap.find("\"c:\\real\\\",\"inside.txt\""), std::string::npos);
  EXPECT_NE(snap.find("\"c:\\\",\"link\""), std::string::npos);   // the link itself, as a file
  EXPECT_EQ(snap.find("c:\\link\\"), std::string::npos);          // never followed
  EXPECT_NE(snap.find("\"c:\\odd\\\",\"back?slash ?quoted?.txt\""), std::string::npos);
}

// A file system that removes a folder just before the walk lists it.
class VanishingFolders final : public FileSystem {
 public:
  VanishingFolders(FileSystem& real, std::string doomed) : real_(real), doomed_(std::move(doomed)) {}
  void List(const std::string& native, FolderListing& out) override {
    if (native == doomed_) std::filesystem::remove_all(native);
    real_.List(native, out);
  }
  void RequireFolder(const std::string& native) override { real_.RequireFolder(native); }
  std::optional<std::int64_t> ModifiedTime(const std::string& native) override { return real_.ModifiedTime(native); }
  void ReplaceWithCopy(const std::string& from, const std::string& to) override { real_.ReplaceWithCopy(from, to); }

 private:
  FileSystem& real_;
  std::string doomed_;
};

TEST(Walk, AFolderThatVanishesIsWalkedAsEmpty) {
  RunHarness h;
  h.tree.File("keep/k.txt", 1);
  h.tree.File("gone/g.txt", 1);
  VanishingFolders vanishing(h.posix, h.tree.Path("gone"));
  h.fs = &vanishing;
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  EXPECT_EQ(h.Snapshot(), Rec(1, "c:\\keep\\", "k.txt"));
}

TEST(Walk, AFolderItMayNotReadOrEnterIsWalkedAsEmpty) {
  using std::filesystem::perms;
  for (const perms mode : {perms::none, perms::owner_read | perms::group_read | perms::others_read}) {
    RunHarness h;
    h.tree.File("keep/k.txt", 1);
    h.tree.File("locked/l.txt", 1);
    h.tree.File("locked/deeper/d.txt", 1);
    std::filesystem::permissions(h.tree.Path("locked"), mode);
    test::AsAUser asAUser;
    ASSERT_TRUE(asAUser.Works());
    ASSERT_EQ(h.Init(), RunOutcome::Finished);
    EXPECT_EQ(h.Snapshot(), Rec(1, "c:\\keep\\", "k.txt")) << static_cast<int>(mode);
  }
}

}  // namespace
}  // namespace quarro
