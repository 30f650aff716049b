#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#if !defined(_WIN32)
#include "tests/support/as_a_user.h"
#endif
#include "engine/listing_ahead.h"
#include "platform/api/error.h"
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
  EXPECT_FALSE(std::filesystem::exists(h.Names().snapshotPath + ".new"));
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
  EXPECT_FALSE(std::filesystem::exists(h.Names().snapshotPath));  // nothing committed
  EXPECT_EQ(h.host.cues, (std::vector<std::string>{"start.wav"}));
}

#if !defined(_WIN32)
// Windows names hold neither a backslash nor a double quote, and making a
// symbolic link there needs a privilege.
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
#endif

// A file system that removes a folder of the root just before the walk
// opens it, or just after, before it lists it.
class VanishingFolders final : public test::ForwardingFileSystem {
 public:
  VanishingFolders(FileSystem& real, std::string root, std::string doomed, bool afterOpening)
      : ForwardingFileSystem(real), root_(std::move(root)), doomed_(std::move(doomed)), afterOpening_(afterOpening) {}
  std::unique_ptr<OpenFolder> Open(OpenFolder* parent, const std::string& native) override {
    const bool doomed = parent != nullptr && native == doomed_;
    if (doomed && !afterOpening_) std::filesystem::remove_all(root_ + "/" + doomed_);
    std::unique_ptr<OpenFolder> folder = real_.Open(parent, native);
    if (doomed && afterOpening_) std::filesystem::remove_all(root_ + "/" + doomed_);
    return folder;
  }

 private:
  std::string root_, doomed_;
  bool afterOpening_;
};

TEST(Walk, AFolderThatVanishesIsWalkedAsEmpty) {
  for (const bool afterOpening : {false, true}) {
    RunHarness h;
    h.tree.File("keep/k.txt", 1);
    h.tree.File("gone/g.txt", 1);
    VanishingFolders vanishing(h.systemFs, h.tree.Root(), "gone", afterOpening);
    h.fs = &vanishing;
    ASSERT_EQ(h.Init(), RunOutcome::Finished);
    EXPECT_EQ(h.Snapshot(), Rec(1, "c:\\keep\\", "k.txt")) << afterOpening;
  }
}

#if !defined(_WIN32)
// Folder modes, mount tables and descriptors are POSIX's. On Windows the
// standard-library file system opens each folder by its whole path.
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
    // A folder it may read but not enter names its files, which cannot be
    // measured; one it may not read at all has nothing to name.
    const std::vector<std::string> named = mode == perms::none ? std::vector<std::string>{}
                                                               : std::vector<std::string>{
                                                                     "Cannot measure " + h.tree.Path("locked/l.txt") +
                                                                     ": Permission denied; it is left out"};
    EXPECT_EQ(h.host.warnings, named) << static_cast<int>(mode);
    std::filesystem::permissions(h.tree.Path("locked"), perms::owner_all);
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

// Mount points below the root are never entered, whatever they hold: another
// file system, the root itself bound inside itself, or a folder of the drive
// bound a second time. A mount hidden from the device numbers would count
// its files twice.
TEST(Walk, NeverEntersAMountPointBelowTheRoot) {
  enum class Mount { kTmpfs, kRootBoundInside, kFolderBoundAgain };
  const std::string expected = Rec(1, "c:\\zeta\\", "z.txt") + Rec(2, "c:\\alpha\\", "c.txt") + Rec(3, "c:\\", "a.txt");
  for (const Mount kind : {Mount::kTmpfs, Mount::kRootBoundInside, Mount::kFolderBoundAgain}) {
    SCOPED_TRACE(static_cast<int>(kind));
    RunHarness h;
    h.tree.File("zeta/z.txt", 1);  // walked before the mount point
    h.tree.Folder("mnt");
    h.tree.File("alpha/c.txt", 2);  // walked after it
    h.tree.File("a.txt", 3);

    std::string message;
    const ChildEnd end = InOwnMountTable(message, [&h, kind](std::string& said) {
      const std::string mnt = h.tree.Path("mnt");
      const std::string source = kind == Mount::kRootBoundInside ? h.tree.Root() : h.tree.Path("alpha");
      const bool mounted = kind == Mount::kTmpfs ? ::mount("quarro-test", mnt.c_str(), "tmpfs", 0, "size=1m") == 0
                                                 : ::mount(source.c_str(), mnt.c_str(), nullptr, MS_BIND, nullptr) == 0;
      if (!mounted) {
        said = "mounting on " + mnt + ": " + std::strerror(errno);
        return kChildCannotMount;
      }
      if (kind == Mount::kTmpfs) {
        h.tree.File("mnt/inside.txt", 40);
        h.tree.File("mnt/deep/deeper.txt", 50);
      }
      if (!std::filesystem::exists(h.tree.Path(kind == Mount::kTmpfs ? "mnt/inside.txt" : "mnt/c.txt")) &&
          !std::filesystem::exists(h.tree.Path("mnt/alpha/c.txt"))) {
        said = "the mount does not show what was mounted";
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
    EXPECT_EQ(h.Snapshot(), expected);
  }
}

// Makes below `root` a chain of `depth` folders named `name`, with the file
// "deep.txt" at its foot and a folder "a" holding "f.txt" beside the chain's
// next folder every `sideEvery` levels (from the top, level 1). Built from the
// foot up, each step wrapping the chain in a new folder, so that no path the
// test itself uses grows long.
void MakeChain(test::TempTree& tree, const std::string& name, int depth, int sideEvery) {
  tree.File("build/deep.txt", 9);
  for (int level = depth; level > 0; --level) {
    tree.Folder("wrap");
    std::filesystem::rename(tree.Path("build"), tree.Path("wrap/" + name));
    if (level % sideEvery == 0) tree.File("wrap/" + name + "/a/f.txt", level);
    std::filesystem::rename(tree.Path("wrap"), tree.Path("build"));
  }
  std::filesystem::rename(tree.Path("build/" + name), tree.Path(name));
  std::filesystem::remove(tree.Path("build"));
}

// Takes the chain apart from its top: each step moves what lies below the
// topmost folder up beside it and removes the rest.
void RemoveChain(test::TempTree& tree, const std::string& name) {
  std::string top = name;
  for (int step = 0;; ++step) {
    const std::string rest = "rest" + std::to_string(step % 2);
    const std::string below = tree.Path(top) + "/" + name;
    const bool deeper = std::filesystem::exists(below);
    if (deeper) std::filesystem::rename(below, tree.Path(rest));
    std::filesystem::remove_all(tree.Path(top));
    if (!deeper) return;
    top = rest;
  }
}

// The descriptors this process holds now.
int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// Counts, at every listing, the descriptors the process holds.
class CountingDescriptors final : public test::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  void List(OpenFolder& folder, FolderListing& out) override {
    most = std::max(most, OpenDescriptors());
    real_.List(folder, out);
  }
  int most = 0;
};

// A chain of 1,100 folders, a path of 6.6 KB: the walk records every file in
// it, those it reaches after coming back up from the foot too, and holds a
// bounded number of descriptors however deep it goes.
TEST(Walk, WalksAChainOfFoldersDeeperThanAnyPathMayBeLong) {
  constexpr int kDepth = 1100;
  constexpr int kSideEvery = 100;
  const std::string name = "chain";
  RunHarness h;
  MakeChain(h.tree, name, kDepth, kSideEvery);
  CountingDescriptors counting(h.systemFs);
  h.fs = &counting;
  const int before = OpenDescriptors();

  ASSERT_EQ(h.Init(), RunOutcome::Finished);

  std::string folder = "c:\\";
  std::vector<std::string> folders{folder};
  for (int level = 1; level <= kDepth; ++level) folders.push_back(folder += name + "\\");
  ASSERT_GT(folders.back().size(), 6000u);
  // Each folder's subfolders come before its own files; "chain" before "a".
  std::string expected;
  for (int level = kDepth; level > 0; --level) {
    if (level % kSideEvery == 0) expected += Rec(level, folders[level] + "a\\", "f.txt");
    if (level == kDepth) expected += Rec(9, folders[kDepth], "deep.txt");
  }
  EXPECT_EQ(h.Snapshot(), expected);
  EXPECT_LE(counting.most - before, PosixFileSystem::kMaxOpenFolders + 4);
  EXPECT_EQ(OpenDescriptors(), before);

  RemoveChain(h.tree, name);
}
#endif

}  // namespace
}  // namespace quarro

namespace quarro {
namespace {

// A file system that lists each folder backwards and with its names exactly
// as the system holds them, characters a record cannot carry included.
class BackwardsListing final : public test::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  void List(OpenFolder& folder, FolderListing& out) override {
    real_.List(folder, out);
    std::sort(out.files.begin(), out.files.end(),
              [&out](const FileInfo& a, const FileInfo& b) { return out.Name(a) > out.Name(b); });
    std::sort(out.folders.begin(), out.folders.end(),
              [&out](const SubfolderInfo& a, const SubfolderInfo& b) { return out.Name(a) > out.Name(b); });
  }
};

TEST(Walk, PutsAnyListingInItsOwnOrderSoNothingSeemsChanged) {
  RunHarness h;
#if defined(_WIN32)
  // Names there differ in more than letter case and hold no double quote.
  const char* const names[] = {"b.txt", "A.txt", "c.txt", "Z/y.txt", "m/n.txt", "m/O.txt", "k/j"};
#else
  const char* const names[] = {"b.txt", "A.txt", "a.txt", "c\"q\".txt", "Z/y.txt", "m/n.txt", "m/N.txt", "k\\j"};
#endif
  for (const char* name : names) h.tree.File(name, 7);
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  const std::string ordered = h.Snapshot();

  BackwardsListing backwards(h.systemFs);
  h.fs = &backwards;
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  EXPECT_EQ(h.Snapshot(), ordered);
#if !defined(_WIN32)
  EXPECT_NE(ordered.find("\"c?q?.txt\""), std::string::npos);
#endif

  h.ClearDisplay();
  ASSERT_EQ(h.Update(), RunOutcome::Finished);
  EXPECT_EQ(h.host.PreviewTexts().size(), 6u);  // the header and the closing lines: no change at all
}

// Names that record the same after substitution keep the order of their
// original bytes, whatever order the system lists them in, so unchanged files
// stay unchanged; control characters are recorded as the substitute too.
#if !defined(_WIN32)  // Windows names hold none of these characters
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

  BackwardsListing backwards(h.systemFs);
  h.fs = &backwards;
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  EXPECT_EQ(h.Snapshot(), ordered);
  for (int run = 0; run < 2; ++run) {
    h.fs = run == 0 ? static_cast<FileSystem*>(&h.systemFs) : &backwards;
    h.ClearDisplay();
    ASSERT_EQ(h.Update(), RunOutcome::Finished);
    EXPECT_EQ(h.host.PreviewTexts().size(), 6u) << run;  // no phantom Grew, Shrunk or Time changed line
    EXPECT_EQ(h.host.messages, std::vector<std::string>{}) << run;
  }
}
#endif

}  // namespace
}  // namespace quarro

namespace quarro {
namespace {

// Refuses to measure every file whose name begins with "secret", as a file
// system may refuse some files of a folder and not others (a security
// module, a network file system); it lists ahead as the real one does.
class RefusingToMeasure final : public test::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  bool CanListAhead() const override { return real_.CanListAhead(); }
  std::unique_ptr<OpenFolder> OpenAhead(OpenFolder& parent, const std::string& native) override {
    return real_.OpenAhead(parent, native);
  }
  void List(OpenFolder& folder, FolderListing& out) override {
    real_.List(folder, out);
    std::vector<FileInfo> measured;
    for (const FileInfo& file : out.files) {
      if (out.Name(file).starts_with("secret")) {
        out.LeaveOut(file.name, std::make_error_code(std::errc::permission_denied));
      } else {
        measured.push_back(file);
      }
    }
    out.files.swap(measured);
  }
};

// A file that cannot be measured is left out alone: the rest of its folder
// is recorded and compared as ever, so only the refused files seem gone, and
// each is named, ten at most a folder and a count of the rest. The walk on
// eight threads names the same, in the same order.
TEST(Walk, AFileThatCannotBeMeasuredIsLeftOutAloneAndNamed) {
  test::RunHarness h;
  h.tree.File("docs/keep1.txt", 1);
  h.tree.File("docs/keep2.txt", 2);
  for (int i = 0; i < 13; ++i) h.tree.File("docs/secret" + std::to_string(100 + i), 3);
  h.tree.File("docs/inner/deep.txt", 4);
  h.tree.File("top.txt", 5);
  h.tree.File("secret.txt", 6);
  h.threads = 1;
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  const std::string before = h.Snapshot();

  // The system's own path of a file of the drive, as the walk names it.
  const auto native = [&h](const std::string& rel) {
    return (std::filesystem::path(h.tree.Root()) / std::filesystem::path(rel).make_preferred()).string();
  };
  // The root is entered first, then docs.
  std::vector<std::string> named{"Cannot measure " + native("secret.txt") + ": Permission denied; it is left out"};
  for (int i = 0; i < 10; ++i) {
    named.push_back("Cannot measure " + native("docs/secret" + std::to_string(100 + i)) +
                    ": Permission denied; it is left out");
  }
  named.push_back("... and 3 more files in " + native("docs") + " that cannot be measured");

  RefusingToMeasure refusing(h.systemFs);
  h.fs = &refusing;
  for (const int threads : {1, 8}) {
    SCOPED_TRACE(threads);
    h.threads = threads;
    h.WriteSnapshot(before);
    h.ClearDisplay();
    ASSERT_EQ(h.Update(), RunOutcome::Finished);
    EXPECT_EQ(h.host.warnings, named);
    EXPECT_EQ(h.Snapshot(), Rec(4, "c:\\docs\\inner\\", "deep.txt") + Rec(2, "c:\\docs\\", "keep2.txt") +
                                Rec(1, "c:\\docs\\", "keep1.txt") + Rec(5, "c:\\", "top.txt"));
    std::vector<std::string> deleted;
    for (const std::string& line : h.host.PreviewTexts()) {
      if (line.starts_with("     Deleted ")) deleted.push_back(line);
    }
    EXPECT_EQ(deleted.size(), 14u);
    for (const std::string& line : deleted) EXPECT_TRUE(line.starts_with("     Deleted secret")) << line;
  }
}

// A file system double that lets folders be listed ahead, as the real one
// does, with a hook on every opening (the walk's own or ahead of it).
class ListingAheadFileSystem : public test::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  bool CanListAhead() const override { return real_.CanListAhead(); }
  std::unique_ptr<OpenFolder> Open(OpenFolder* parent, const std::string& native) override {
    Opening(native);
    return real_.Open(parent, native);
  }
  std::unique_ptr<OpenFolder> OpenAhead(OpenFolder& parent, const std::string& native) override {
    Opening(native);
    return real_.OpenAhead(parent, native);
  }
  // Called on whichever thread opens the folder.
  virtual void Opening(const std::string& /*native*/) {}
};

// A drive with a bit of everything the walk meets: a wide root, a folder of
// 400 files (pauses within it), names that differ in letter case only, and a
// chain deeper than folders are listed ahead, with files along the way.
void MakeMixedTree(test::TempTree& tree) {
  for (int i = 0; i < 120; ++i) {
    const std::string folder = "wide/f" + std::to_string(i);
    for (int k = 0; k < i % 4; ++k)
      tree.File(folder + "/x" + std::to_string(k), i * 10 + k, test::kTime1998 + std::int64_t{3600} * i);
    if (i % 10 == 0) tree.File(folder + "/sub/y", i);
  }
  for (int k = 0; k < 400; ++k) tree.File("many/m" + std::to_string(k), k);
#if !defined(_WIN32)
  tree.File("twins/Case/a", 1);
  tree.File("twins/case/a", 2);
#endif
  std::string chain = "deep";
  for (int level = 0; level < 60; ++level) {
    chain += "/d";
    if (level % 7 == 0) tree.File(chain + "/at" + std::to_string(level), level);
    if (level % 9 == 0) tree.File(chain + "/side/s", level);
  }
  tree.File("top.txt", 5);
}

// What a run writes and shows.
struct RunSeen {
  RunOutcome outcome;
  std::string records;  // the temporary snapshot: all a stopped run leaves
  std::vector<std::string> statuses;
  std::vector<std::string> preview;
  std::string report;
  int pauses;
};

RunSeen Seen(test::RunHarness& h, RunOutcome outcome, bool update = false) {
  return RunSeen{outcome,      h.TempSnapshot(), h.host.statuses, h.host.PreviewTexts(), update ? h.Report() : "",
                 h.host.pauses};
}

// Every thread count walks exactly as one thread does: the same records,
// statuses, pauses and, in update runs, the same report and preview lines.
TEST(WalkAhead, EveryThreadCountWritesAndShowsTheSameAsOne) {
  test::RunHarness h;
  MakeMixedTree(h.tree);
  h.threads = 1;
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  const std::string before = h.Snapshot();
  // Changes of every kind, some in the part below the depth listed ahead.
  h.tree.File("wide/f7/x0", 999);
  h.tree.Remove("wide/f30/sub");
  h.tree.File("wide/f55/new", 3);
  std::string at49 = "deep";
  for (int level = 0; level <= 49; ++level) at49 += "/d";
  h.tree.File(at49 + "/at49", 77);
  h.tree.File("many/m17", 18);

  std::vector<RunSeen> inits, updates;
  for (int threads : {1, 2, 3, 8}) {
    h.threads = threads;
    h.ClearDisplay();
    inits.push_back(Seen(h, h.Init()));
    h.WriteSnapshot(before);
    test::SetModifiedTime(h.Names().snapshotPath, test::kTime1998);  // the same header line each time
    h.ClearDisplay();
    ScanRequest request = h.UpdateRequest();
    h.state.StartScan();
    updates.push_back(Seen(h, ScanRun(h.Services(), request).Execute(), true));
  }
  ASSERT_EQ(inits[0].outcome, RunOutcome::Finished);
  ASSERT_EQ(updates[0].outcome, RunOutcome::Finished);
  EXPECT_NE(inits[0].records, before);  // the changes are in it
  EXPECT_NE(updates[0].report.find("at49 Grew"), std::string::npos);
  EXPECT_NE(updates[0].report.find("Deleted y"), std::string::npos);
  EXPECT_GT(inits[0].pauses, 150);
  for (size_t i = 1; i < inits.size(); ++i) {
    for (const auto* runs : {&inits, &updates}) {
      const RunSeen& one = (*runs)[0];
      const RunSeen& more = (*runs)[i];
      EXPECT_EQ(more.outcome, one.outcome) << i;
      EXPECT_EQ(more.records, one.records) << i;
      EXPECT_EQ(more.statuses, one.statuses) << i;
      EXPECT_EQ(more.preview, one.preview) << i;
      EXPECT_EQ(more.report, one.report) << i;
      EXPECT_EQ(more.pauses, one.pauses) << i;
    }
  }
}

// A cancel stops the walk at the same pause, with the same records written,
// however many threads list ahead of it.
TEST(WalkAhead, ACancelStopsAtTheSamePauseWithTheSameRecords) {
  test::RunHarness h;
  MakeMixedTree(h.tree);
  for (int pause : {1, 2, 40, 130, 175}) {
    std::vector<RunSeen> runs;
    for (int threads : {1, 8}) {
      h.threads = threads;
      h.ClearDisplay();
      h.host.cancelAtPause = pause;
      runs.push_back(Seen(h, h.Init()));
    }
    EXPECT_EQ(runs[0].outcome, RunOutcome::Cancelled) << pause;
    EXPECT_EQ(runs[1].outcome, RunOutcome::Cancelled) << pause;
    EXPECT_EQ(runs[1].records, runs[0].records) << pause;
    EXPECT_EQ(runs[1].statuses, runs[0].statuses) << pause;
    EXPECT_EQ(runs[1].pauses, runs[0].pauses) << pause;
  }
}

// A folder that fails as it is opened ahead fails the run with the same
// message as on one thread, and nothing is committed.
TEST(WalkAhead, AFailureAheadFailsTheRunAsOnOneThread) {
  class FailingFolder final : public ListingAheadFileSystem {
   public:
    using ListingAheadFileSystem::ListingAheadFileSystem;
    void Opening(const std::string& native) override {
      if (native == "f77") throw ErrnoError(EIO, native);
    }
  };
  test::RunHarness h;
  MakeMixedTree(h.tree);
  FailingFolder failing(h.systemFs);
  h.fs = &failing;
  std::vector<std::string> messages;
  for (int threads : {1, 8}) {
    h.threads = threads;
    try {
      h.Init();
      ADD_FAILURE() << "the run went on past the failing folder on " << threads << " threads";
    } catch (const SystemError& e) {
      messages.push_back(e.Message());
    }
    EXPECT_FALSE(std::filesystem::exists(h.Names().snapshotPath)) << threads;
  }
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1], messages[0]);
  EXPECT_NE(messages[0].find("f77"), std::string::npos);
}

// A folder the exclusions leave out is never opened, by the walk or by a
// thread listing ahead of it (below the depth listed ahead too, where the
// walk opens folders itself), and what is written and shown, the count of
// what was left out included, is the same on any number of threads.
TEST(WalkAhead, AFolderLeftOutIsNeverOpenedOnAnyThread) {
  class RecordingOpens final : public ListingAheadFileSystem {
   public:
    using ListingAheadFileSystem::ListingAheadFileSystem;
    void Opening(const std::string& native) override {
      const std::lock_guard lock(mutex);
      opened.insert(native);
    }
    std::mutex mutex;
    std::set<std::string> opened;
  };
  test::RunHarness h;
  MakeMixedTree(h.tree);
  for (int i = 0; i < 40; i += 3) h.tree.File("wide/f" + std::to_string(i) + "/node_modules/pkg/index.js", 100);
  h.tree.File("top.tmp", 7);
  // A name, names with the folders above them (one reaching below the depth
  // listed ahead), files, and a pattern that matches nothing.
  test::WriteFileBytes(h.home.Path("exclude-c.txt"),
                       "# build trees\nnode_modules/\n/wide/*/sub/\n/deep/**/side/\nmany/m1*\n*.tmp\n*.nomatch\n");

  std::vector<RunSeen> runs;
  for (int threads : {1, 4}) {
    RecordingOpens opens(h.systemFs);
    h.fs = &opens;
    h.threads = threads;
    h.ClearDisplay();
    runs.push_back(Seen(h, h.Init()));
    h.fs = &h.systemFs;
    ASSERT_EQ(runs.back().outcome, RunOutcome::Finished) << threads;
    for (const char* name : {"node_modules", "sub", "side"}) EXPECT_EQ(opens.opened.count(name), 0u) << name;
    EXPECT_EQ(opens.opened.count("f39"), 1u) << threads;  // the folders around them are walked
    EXPECT_EQ(opens.opened.count("d"), 1u) << threads;
  }
  const RunSeen& one = runs[0];
  for (const char* gone : {"node_modules", "\\sub\\", "\\side\\", "\"m1", ".tmp"}) {
    EXPECT_EQ(one.records.find(gone), std::string::npos) << gone;
  }
  EXPECT_NE(one.records.find("\"m2\""), std::string::npos);
  // 12 sub, 14 node_modules and 7 side folders; m1, m10 to m19 and m100 to
  // m199 (15,096 bytes) and top.tmp (7).
  EXPECT_EQ(one.statuses.back(), "Done; exclusions left out 33 folders and 112 files (14.75K)");
  EXPECT_EQ(runs[1].records, one.records);
  EXPECT_EQ(runs[1].statuses, one.statuses);
  EXPECT_EQ(runs[1].pauses, one.pauses);
}

#if defined(__linux__)
// Counts, at every opening on any thread, the descriptors the process holds.
class CountingAhead final : public ListingAheadFileSystem {
 public:
  using ListingAheadFileSystem::ListingAheadFileSystem;
  void Opening(const std::string& /*native*/) override {
    const int now = OpenDescriptors();
    int seen = most.load();
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
  }
  std::atomic<int> most{0};
};

// Listed ahead, a chain far deeper than the depth listed ahead is walked
// whole, and the descriptors held stay bounded.
TEST(WalkAhead, AChainDeeperThanAnyPathIsWalkedWholeWithFewDescriptors) {
  constexpr int kDepth = 1100;
  const std::string name = "chain";
  test::RunHarness h;
  MakeChain(h.tree, name, kDepth, 100);
  for (int i = 0; i < 300; ++i) h.tree.File("wide/w" + std::to_string(i) + "/f", i);
  h.threads = 1;
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  const std::string one = h.Snapshot();

  CountingAhead counting(h.systemFs);
  h.fs = &counting;
  h.threads = 8;
  const int before = OpenDescriptors();
  ASSERT_EQ(h.Init(), RunOutcome::Finished);
  EXPECT_EQ(h.Snapshot(), one);
  EXPECT_NE(one.find("deep.txt"), std::string::npos);
  EXPECT_LE(counting.most.load() - before, ListingAhead::kMostAhead + static_cast<int>(ListingAhead::kDeepest) +
                                               PosixFileSystem::kMaxOpenFolders + 16);
  EXPECT_EQ(OpenDescriptors(), before);
  RemoveChain(h.tree, name);
}
#endif

}  // namespace
}  // namespace quarro
