#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/as_a_user.h"
#include "tests/support/forwarding_file_system.h"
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
  h.tree.File("a.txt", 1);                                                         // the root's own file
  for (int i = 0; i < 200; ++i) h.tree.File("z/f" + std::to_string(1000 + i), 2);  // walked first
  h.tree.File("m/later.txt", 3);                                                   // walked after z
  h.host.cancelAtPause = 3;  // root entry, z entry, then the pause after 151 files of z

  ASSERT_EQ(h.Init(), RunOutcome::Cancelled);

  const std::string temp = h.TempSnapshot();
  size_t records = 0;
  for (size_t p = temp.find("\r\n"); p != std::string::npos; p = temp.find("\r\n", p + 2)) ++records;
  EXPECT_EQ(records, 151u);
  EXPECT_EQ(temp.find("later.txt"), std::string::npos);
  EXPECT_EQ(temp.find("\"a.txt\""), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(h.Names().DDFName));  // nothing committed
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
  EXPECT_NE(snap.find("\"c:\\\",\"link\""), std::string::npos);  // the link itself, as a file
  EXPECT_EQ(snap.find("c:\\link\\"), std::string::npos);         // never followed
  EXPECT_NE(snap.find("\"c:\\odd\\\",\"back?slash ?quoted?.txt\""), std::string::npos);
}

// A file system that removes a folder just before the walk lists it.
class VanishingFolders final : public test::ForwardingFileSystem {
 public:
  VanishingFolders(FileSystem& real, std::string doomed) : ForwardingFileSystem(real), doomed_(std::move(doomed)) {}
  void List(const std::string& native, FolderListing& out) override {
    if (native == doomed_) std::filesystem::remove_all(native);
    real_.List(native, out);
  }

 private:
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

// How the child that mounts and walks in a mount namespace of its own ended.
enum ChildEnd : int { kChildWalked = 0, kChildFailed = 1, kChildCannotMount = 2 };

// Runs `body` in a forked child with a private mount table, so that whatever
// it mounts is seen by no other process and goes when the child ends. The
// child's message (why it failed or could not mount) comes back through a pipe.
template <typename Body>
ChildEnd InOwnMountTable(std::string& message, Body body) {
  int fds[2];
  if (::pipe(fds) != 0) {
    message = std::string("pipe: ") + std::strerror(errno);
    return kChildFailed;
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    message = std::string("fork: ") + std::strerror(errno);
    ::close(fds[0]);
    ::close(fds[1]);
    return kChildFailed;
  }
  if (pid == 0) {
    ::close(fds[0]);
    std::string said;
    ChildEnd end = kChildFailed;
    if (::unshare(CLONE_NEWNS) != 0) {
      said = std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
      end = kChildCannotMount;
    } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      said = std::string("making / private: ") + std::strerror(errno);
      end = kChildCannotMount;
    } else {
      try {
        end = body(said);
      } catch (const std::exception& e) {
        said = e.what();
        end = kChildFailed;
      }
    }
    for (std::size_t done = 0; done < said.size();) {
      const ssize_t n = ::write(fds[1], said.data() + done, said.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fds[1]);
    ::_exit(end);  // no destructors: the parent's temporary folders stay
  }
  ::close(fds[1]);
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    message.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status)) {
    message += " (the child ended abnormally)";
    return kChildFailed;
  }
  return static_cast<ChildEnd>(WEXITSTATUS(status));
}

TEST(Walk, NeverEntersAMountPointBelowTheRoot) {
  RunHarness h;
  h.tree.File("zeta/z.txt", 1);  // walked before the mount point
  h.tree.Folder("mnt");
  h.tree.File("alpha/c.txt", 2);  // walked after it
  h.tree.File("a.txt", 3);

  std::string message;
  const ChildEnd end = InOwnMountTable(message, [&h](std::string& said) {
    const std::string mnt = h.tree.Path("mnt");
    if (::mount("quarro-test", mnt.c_str(), "tmpfs", 0, "size=1m") != 0) {
      said = "mounting a tmpfs on " + mnt + ": " + std::strerror(errno);
      return kChildCannotMount;
    }
    h.tree.File("mnt/inside.txt", 40);
    h.tree.File("mnt/deep/deeper.txt", 50);
    struct stat root {
    }, mounted{};
    if (::stat(h.tree.Root().c_str(), &root) != 0 || ::stat(mnt.c_str(), &mounted) != 0 ||
        root.st_dev == mounted.st_dev) {
      said = "the mount point is on the root's own device";
      return kChildFailed;
    }
    const RunOutcome outcome = h.Init();
    if (outcome != RunOutcome::Finished) {
      said = "the initialize run did not finish: " + std::to_string(static_cast<int>(outcome));
      return kChildFailed;
    }
    return kChildWalked;
  });
  if (end == kChildCannotMount) GTEST_SKIP() << "cannot mount here: " << message;
  ASSERT_EQ(end, kChildWalked) << message;

  // The mount went with the child: here the mount point is the empty folder it was.
  EXPECT_TRUE(std::filesystem::is_empty(h.tree.Path("mnt")));
  EXPECT_EQ(h.Snapshot(), Rec(1, "c:\\zeta\\", "z.txt") + Rec(2, "c:\\alpha\\", "c.txt") + Rec(3, "c:\\", "a.txt"));
}

}  // namespace
}  // namespace quarro

namespace quarro {
namespace {

// A file system that lists each folder backwards and with its names exactly
// as the system holds them, characters a record cannot carry included.
class BackwardsListing final : public test::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  void List(const std::string& native, FolderListing& out) override {
    real_.List(native, out);
    std::sort(out.files.begin(), out.files.end(), [](const FileInfo& a, const FileInfo& b) { return a.name > b.name; });
    std::sort(out.folders.begin(), out.folders.end(),
              [](const SubfolderInfo& a, const SubfolderInfo& b) { return a.name > b.name; });
  }
};

TEST(Walk, PutsAnyListingInItsOwnOrderSoNothingSeemsChanged) {
  RunHarness h;
  for (const char* name : {"b.txt", "A.txt", "a.txt", "c\"q\".txt", "Z/y.txt", "m/n.txt", "m/N.txt", "k\\j"}) {
    h.tree.File(name, 7);
  }
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  const std::string ordered = h.Snapshot();

  BackwardsListing backwards(h.posix);
  h.fs = &backwards;
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  EXPECT_EQ(h.Snapshot(), ordered);
  EXPECT_NE(ordered.find("\"c?q?.txt\""), std::string::npos);

  h.ClearDisplay();
  ASSERT_EQ(h.Update(), RunOutcome::Finished);
  EXPECT_EQ(h.host.PreviewTexts().size(), 6u);  // the header and the closing lines: no change at all
}

// Names that record the same after substitution keep the order of their
// original bytes, whatever order the system lists them in, so unchanged files
// stay unchanged; control characters are recorded as the substitute too.
TEST(Walk, NamesThatRecordTheSameKeepTheOrderOfTheirOriginalBytes) {
  RunHarness h;
  h.tree.File("a\"b", 1);
  h.tree.File("a\nb", 2);
  h.tree.File("a?b", 3);
  h.tree.File(
      "a\x1b"
      "b",
      4);
  h.tree.File(
      "a\x7f"
      "b",
      5);
  h.tree.File("t\"u/f", 6);
  h.tree.File("t?u/f", 7);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  // Ascending by original bytes: \n, ESC, ", ?, DEL; walked from the last.
  const std::string ordered = Rec(7, "c:\\t?u\\", "f") + Rec(6, "c:\\t?u\\", "f") + Rec(5, "c:\\", "a?b") +
                              Rec(3, "c:\\", "a?b") + Rec(1, "c:\\", "a?b") + Rec(4, "c:\\", "a?b") +
                              Rec(2, "c:\\", "a?b");
  EXPECT_EQ(h.Snapshot(), ordered);

  BackwardsListing backwards(h.posix);
  h.fs = &backwards;
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  EXPECT_EQ(h.Snapshot(), ordered);
  for (int run = 0; run < 2; ++run) {
    h.fs = run == 0 ? static_cast<FileSystem*>(&h.posix) : &backwards;
    h.ClearDisplay();
    ASSERT_EQ(h.Update(), RunOutcome::Finished);
    EXPECT_EQ(h.host.PreviewTexts().size(), 6u) << run;  // no phantom Grew, Shrunk or Time changed line
    EXPECT_EQ(h.host.messages, std::vector<std::string>{}) << run;
  }
}

}  // namespace
}  // namespace quarro
