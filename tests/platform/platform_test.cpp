#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/drive_names.h"
#include "engine/walk.h"
#include "platform/api/error.h"
#include "platform/date_time_pattern.h"
#include "platform/drives.h"
#include "platform/fixed_us_settings.h"
#include "tests/support/temp_tree.h"

namespace quarro {
namespace {

TEST(DateTimePattern, FormatsTheUsGeneralDateTime) {
  const FixedUsSettings us;
  EXPECT_EQ(us.DateTimeText(test::kTime1998), "1/5/98 3:04:05 PM");
  EXPECT_EQ(us.DateTimeText(test::kTime2001), "2/3/01 4:05:06 AM");
  EXPECT_EQ(us.DateTimeText(0), "1/1/70 12:00:00 AM");               // midnight is 12 AM
  EXPECT_EQ(us.DateTimeText(12 * 3600 + 59), "1/1/70 12:00:59 PM");  // noon is 12 PM
  EXPECT_EQ(us.DateTimeText(946684799), "12/31/99 11:59:59 PM");
}

TEST(DateTimePattern, UnderstandsTheRegionalNotation) {
  const CivilTime t{2026, 3, 7, 9, 5, 3, 6};
  const struct {
    const char* pattern;
    const char* text;
  } cases[] = {
      {"dd.MM.yy HH:mm:ss", "07.03.26 09:05:03"},
      {"yyyy/MM/dd H:mm", "2026/03/07 9:05"},
      {"d MMM yyyy", "7 Mar 2026"},
      {"dddd, MMMM d", "Saturday, March 7"},
      {"h 'o''clock' ap", "9 o'clock am"},
      {"hh:mm", "09:05"},  // no AM/PM in the pattern: a 24-hour clock
  };
  for (const auto& c : cases) EXPECT_EQ(DateTimePattern(c.pattern, CalendarNames{}).Format(t), c.text) << c.pattern;
  EXPECT_EQ(WithoutTimeZone("h:mm:ss AP t"), "h:mm:ss AP");
  EXPECT_EQ(WithoutTimeZone("HH:mm:ss t"), "HH:mm:ss");
  EXPECT_EQ(WithoutTimeZone("'at' HH:mm"), "'at' HH:mm");
}

TEST(DriveNames, AreFormedFromTheDriveText) {
  const DriveNames c = DriveNamesOf("c: [SYSTEM]", "/opt/q/");
  EXPECT_EQ(c.colonPos, 2);
  EXPECT_EQ(c.driveTag, "cX");
  EXPECT_EQ(c.snapshotPath, "/opt/q/DdfcXDir.ddf");
  EXPECT_EQ(c.tempSnapshotPath, "/opt/q/ddf.tmp");
  EXPECT_EQ(DefaultReportName(c), "cXReport.rpt");
  EXPECT_EQ(DriveNamesOf("a:", "/opt/q/").snapshotPath, "/opt/q/DdfaXDir.ddf");
  EXPECT_EQ(DriveNamesOf("D: [data]", "/").snapshotPath, "/DdfDXDir.ddf");  // the letter keeps its case
  EXPECT_EQ(DriveNamesOf("a:", "/opt/q/").tempSnapshotPath, DriveNamesOf("c: [x]", "/opt/q/").tempSnapshotPath);
}

TEST(Drives, LettersAndMappingsAreRead) {
  EXPECT_EQ(ParseDriveLetter("c:"), 'c');
  EXPECT_EQ(ParseDriveLetter("D"), 'd');
  EXPECT_EQ(ParseDriveLetter("cd"), std::nullopt);
  EXPECT_EQ(ParseDriveLetter("1:"), std::nullopt);
  const auto m = ParseDriveMapping("e:=/srv/my data");
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->letter, 'e');
  EXPECT_EQ(m->folder, "/srv/my data");
  EXPECT_FALSE(ParseDriveMapping("e=").has_value());
  EXPECT_FALSE(ParseDriveMapping("/srv").has_value());
  EXPECT_EQ(DriveText('d', "/srv/data/"), "d: [data]");
  EXPECT_EQ(DriveText('c', "/"), "c:");
}

TEST(Drives, TheMapFileAndExtraMappingsOverrideTheSystemsDrives) {
  test::TempTree home;
#if defined(_WIN32)
  const std::string full = "C:";  // a folder is a full path with its drive there
#else
  const std::string full;
#endif
  test::WriteFileBytes(home.Path("drives.txt"), "# my drives\nq=" + full + "/srv/queue\nc = " + full + "/home/me\n");
  const DiscoveredDrives found = DiscoverDrives(home.Root() + "/", {DriveMapping{'q', "/tmp/elsewhere"}});
  EXPECT_EQ(found.problems, std::vector<std::string>{});
  const std::vector<Drive>& drives = found.drives;
  const Drive* c = FindDrive(drives, 'C');
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->root, full + "/home/me");
  EXPECT_EQ(c->text, "c: [me]");
  const Drive* q = FindDrive(drives, 'q');
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->root, "/tmp/elsewhere");
  for (size_t i = 1; i < drives.size(); ++i) EXPECT_LT(drives[i - 1].letter, drives[i].letter);
}

// A line of the map file that cannot be taken is said, with its number and
// why, and the lines around it still count. A relative folder would follow
// whatever folder the program starts in, so it is refused too.
TEST(Drives, LinesOfTheMapFileThatCannotBeTakenAreSaidNotDropped) {
#if defined(_WIN32)
  const std::string full = "C:\\data\\full";
#else
  const std::string full = "/srv/full";
#endif
  test::TempTree home;
  const std::string file = home.Path("drives.txt");
  test::WriteFileBytes(file, "# comment\n\n   \nd=data/x\nnonsense\n1=/srv/one\nf=" + full +
                                 "\ng=\n  # indented comment\ny = ./here\r\n");
  const DriveMap map = ReadDriveMap(home.Root() + "/");
  ASSERT_EQ(map.mappings.size(), 1u);
  EXPECT_EQ(map.mappings[0].letter, 'f');
  EXPECT_EQ(map.mappings[0].folder, full);
  EXPECT_EQ(map.problems, (std::vector<std::string>{
                              file + " line 4: the folder must be a full path: data/x",
                              file + " line 5: not L=DIR: nonsense",
                              file + " line 6: not a drive letter from a to z: 1",
                              file + " line 8: no folder after the =: g=",
                              file + " line 10: the folder must be a full path: ./here",
                          }));
  const DiscoveredDrives found = DiscoverDrives(home.Root() + "/", {});
  EXPECT_EQ(found.problems, map.problems);
  EXPECT_EQ(FindDrive(found.drives, 'y'), nullptr);
  ASSERT_NE(FindDrive(found.drives, 'f'), nullptr);
  EXPECT_EQ(FindDrive(found.drives, 'f')->root, full);
}

#if defined(_WIN32)
TEST(Drives, AreTheSystemsDriveLettersWithTheirRoots) {
  test::TempTree home;
  const auto drives = DiscoverDrives(home.Root() + "/", {}).drives;
  const Drive* c = FindDrive(drives, 'c');
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->root, "C:\\");
  EXPECT_EQ(c->text.rfind("c:", 0), 0u) << c->text;
  for (const Drive& d : drives) EXPECT_EQ(d.text.substr(0, 2), std::string(1, d.letter) + ":") << d.text;
}
#endif

}  // namespace
}  // namespace quarro

#if !defined(_WIN32)
#include "platform/posix_file_system.h"
#endif

namespace quarro {
namespace {

std::vector<std::string> Names(const FolderListing& l) {
  std::vector<std::string> n;
  for (const auto& f : l.folders) n.push_back(std::string(l.Name(f)) + "/");
  for (const auto& f : l.files) n.emplace_back(l.Name(f));
  return n;
}

}  // namespace
}  // namespace quarro

#include "platform/std_file_system.h"

namespace quarro {
namespace {

// The portable implementation (the one Windows builds use) lists every
// file with its size and time, as the POSIX one does.
TEST(StdFileSystem, ListsWhatThePosixFileSystemLists) {
  test::TempTree t;
  t.File("Beta/x.txt", 10, test::kTime1998);
  t.File("alpha", 0, test::kTime2001);
  t.File("a b,c.txt", 4096);
  t.Folder("empty");
  StdFileSystem portable;
  FolderListing b;
  portable.List(*portable.Open(nullptr, t.Root()), b);
  // It lists in the system's own order; the walk puts it in its order.
  PrepareListing(b);
  EXPECT_EQ(Names(b), (std::vector<std::string>{"Beta/", "empty/", "a b,c.txt", "alpha"}));
  ASSERT_EQ(b.files.size(), 2u);
  EXPECT_EQ(b.files[0].size, 4096);
  EXPECT_EQ(b.files[0].mtime, test::kTime1998);
  EXPECT_EQ(b.files[1].size, 0);
  EXPECT_EQ(b.files[1].mtime, test::kTime2001);
#if !defined(_WIN32)
  PosixFileSystem posix;
  FolderListing a;
  posix.List(*posix.Open(nullptr, t.Root()), a);
  PrepareListing(a);
  EXPECT_EQ(Names(a), Names(b));
  ASSERT_EQ(a.files.size(), b.files.size());
  for (size_t i = 0; i < a.files.size(); ++i) {
    EXPECT_EQ(a.files[i].size, b.files[i].size) << a.Name(a.files[i]);
    EXPECT_EQ(a.files[i].mtime, b.files[i].mtime) << a.Name(a.files[i]);
  }
#endif
  EXPECT_EQ(portable.ModifiedTime(t.Path("alpha")), test::kTime2001);
  EXPECT_EQ(portable.ModifiedTime(t.Path("nothing")), std::nullopt);
  portable.Link(t.Path("a b,c.txt"), t.Path("copy"));
  portable.FlushToDisk(t.Path("copy"));
  EXPECT_EQ(test::ReadFileBytes(t.Path("copy")).size(), 4096u);
  portable.List(*portable.Open(nullptr, t.Path("no such folder")), b);
  EXPECT_TRUE(b.files.empty() && b.folders.empty());
}

// The commit's steps as a run takes them: the new file is forced to the
// disk, gets the snapshot's name beside its own by a link, and the rename
// replaces the old snapshot in one step. A step that fails leaves the old
// snapshot as it was.
TEST(StdFileSystem, CommitsByALinkAndARenameOverTheSnapshot) {
  test::TempTree t;
  const std::string temp = t.Path("ddf.tmp"), snapshot = t.Path("DdfcXDir.ddf"), part = snapshot + ".new";
  test::WriteFileBytes(snapshot, "old");
  test::WriteFileBytes(temp, "new");
  StdFileSystem portable;

  portable.FlushToDisk(temp);
  portable.Link(temp, part);
  EXPECT_TRUE(test::SameFile(temp, part));
  EXPECT_THROW(portable.Link(temp, part), SystemError);  // a name taken is never replaced
  portable.Rename(part, snapshot);
  portable.FlushFolder(snapshot);
  EXPECT_TRUE(test::SameFile(temp, snapshot));
  EXPECT_FALSE(std::filesystem::exists(part));
  EXPECT_EQ(test::ReadFileBytes(snapshot), "new");

  const std::string gone = t.Path("gone");
  try {
    portable.FlushToDisk(gone);
    ADD_FAILURE() << "flushed a file that is not there";
  } catch (const SystemError& e) {
    EXPECT_EQ(e.Code(), std::errc::no_such_file_or_directory);
  }
  EXPECT_THROW(portable.Link(gone, part), SystemError);
  EXPECT_THROW(portable.Rename(gone, snapshot), SystemError);
  EXPECT_EQ(test::ReadFileBytes(snapshot), "new");
  EXPECT_FALSE(std::filesystem::exists(part));
}

}  // namespace
}  // namespace quarro

#include "platform/mount_table.h"

namespace quarro {
namespace {

// A file of the program's own made anew never empties the file that had its
// name, which may still be in use under another name; both file systems,
// with data enough to cross the points where writeback is started.
TEST(OwnFiles, AreMadeAnewNeverEmptiedThroughASecondName) {
  StdFileSystem portable;
  std::vector<FileSystem*> systems{&portable};
#if !defined(_WIN32)
  PosixFileSystem posix;
  systems.push_back(&posix);
#endif
  for (FileSystem* fs : systems) {
    test::TempTree t;
    t.File("kept", 100);
    const std::string kept = test::ReadFileBytes(t.Path("kept"));
    fs->Link(t.Path("kept"), t.Path("tmp"));
    std::string data;
    for (int i = 0; data.size() < (9u << 20); ++i) data += std::to_string(i) + ",";
    std::FILE* out = fs->OpenFile(t.Path("tmp"), FileUse::CreateOwn);
    ASSERT_NE(out, nullptr);
    for (size_t at = 0; at < data.size(); at += 1 << 20) {
      const size_t n = std::min<size_t>(1 << 20, data.size() - at);
      ASSERT_EQ(std::fwrite(data.data() + at, 1, n, out), n);
    }
    ASSERT_EQ(std::fclose(out), 0);
    fs->FlushToDisk(t.Path("tmp"));
    fs->FlushFolder(t.Path("tmp"));
    EXPECT_EQ(test::ReadFileBytes(t.Path("kept")), kept);
    EXPECT_EQ(test::ReadFileBytes(t.Path("tmp")), data);
    EXPECT_THROW(fs->Link(t.Path("kept"), t.Path("tmp")), SystemError);  // a name taken is never replaced
  }
}

TEST(MountTable, FindsTheMountPointsBelowARootWithTheirEscapesUndone) {
  const std::string table =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "30 22 0:25 / /srv rw shared:5 - tmpfs tmpfs rw\n"
      "31 30 8:1 /home/me /srv/data/my\\040disk rw shared:1 - ext4 /dev/sda1 rw\n"
      "32 30 8:1 / /srv/data/back\\134slash\\011tab\\012line rw - ext4 /dev/sda1 rw\n"
      "33 22 0:26 / /srv/database rw - tmpfs tmpfs rw\n"
      "34 22 0:27 / /srv/data rw - tmpfs tmpfs rw\n"
      "35 34 0:28 / /srv/data/odd\\12 rw - tmpfs tmpfs rw";  // no closing line break
  using Points = std::vector<std::string>;
  // Not the root itself, nor "/srv/database", which only begins like it.
  EXPECT_EQ(MountPointsBelow(table, "/srv/data"), (Points{"/my disk", "/back\\slash\ttab\nline", "/odd\\12"}));
  EXPECT_EQ(MountPointsBelow(table, "/srv"),
            (Points{"/data/my disk", "/data/back\\slash\ttab\nline", "/database", "/data", "/data/odd\\12"}));
  EXPECT_EQ(MountPointsBelow(table, "/").size(), 6u);  // every one but "/"
  EXPECT_EQ(MountPointsBelow(table, "/home"), Points{});
  EXPECT_EQ(MountPointsBelow("", "/"), Points{});
}

}  // namespace
}  // namespace quarro

#if defined(__linux__)
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <thread>

#include "tests/support/as_a_user.h"

namespace quarro {
namespace {

// Every name of a listing, files, subfolders and those left out alike, sorted.
std::vector<std::string> EveryName(const FolderListing& l) {
  std::vector<std::string> n;
  for (const auto& f : l.folders) n.emplace_back(l.Name(f));
  for (const auto& f : l.files) n.emplace_back(l.Name(f));
  for (const auto& e : l.leftOut) n.emplace_back(l.Text(e.name));
  std::sort(n.begin(), n.end());
  return n;
}

// A folder that may be read but not searched lists its names, but none of
// its files can be measured: each is left out alone and named with why,
// nothing is lost unseen. Searchable, the same folder lists whole.
TEST(FileSystems, AFileThatCannotBeMeasuredIsLeftOutAloneAndNamed) {
  using std::filesystem::perms;
  const perms readOnly = perms::owner_read;
  const perms readAndSearch = perms::owner_read | perms::owner_exec;
  for (const perms mode : {readOnly, readAndSearch}) {
    test::TempTree t;
    t.File("box/a.txt", 1);
    t.File("box/b.txt", 2);
    t.Folder("box/sub");
    std::filesystem::permissions(t.Path("box"), mode);
    PosixFileSystem posix;
    StdFileSystem portable;
    for (FileSystem* fs : {static_cast<FileSystem*>(&posix), static_cast<FileSystem*>(&portable)}) {
      SCOPED_TRACE(fs == &posix ? "posix" : "standard library");
      SCOPED_TRACE(mode == readOnly ? "read only" : "read and search");
      FolderListing l;
      {
        test::AsAUser asAUser;
        ASSERT_TRUE(asAUser.Works());
        fs->List(*fs->Open(nullptr, t.Path("box")), l);
      }
      EXPECT_EQ(EveryName(l), (std::vector<std::string>{"a.txt", "b.txt", "sub"}));
      if (mode == readAndSearch) {
        EXPECT_EQ(l.files.size(), 2u);
        EXPECT_TRUE(l.leftOut.empty());
        continue;
      }
      EXPECT_TRUE(l.files.empty());
      std::vector<std::string> refused;
      for (const LeftOutEntry& e : l.leftOut) {
        EXPECT_EQ(e.error, std::errc::permission_denied) << l.Text(e.name);
        refused.emplace_back(l.Text(e.name));
      }
      std::sort(refused.begin(), refused.end());
      // The subfolder is listed as a folder where the listing gives each
      // name's type, and left out with the files where it does not.
      if (refused.size() == 3) refused.pop_back();
      EXPECT_EQ(refused, (std::vector<std::string>{"a.txt", "b.txt"}));
    }
    std::filesystem::permissions(t.Path("box"), perms::owner_all);
  }
}

// How the child that lists under a seccomp filter ended.
enum InterruptedEnd : int {
  kListedWhole = 0,
  kListedWrong = 1,
  kListingFailed = 2,
  kNeverInterrupted = 3,
  kCannotFilter = 4,
};

// Lists `folder` while the system answers its first three reads of folder
// entries with EINTR, as a signal arriving in the middle of one does: a
// seccomp filter hands each such call to a thread of this process, which
// answers it with EINTR or lets it through.
InterruptedEnd ListInterrupted(const std::string& folder, std::size_t expectedEntries) {
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return kCannotFilter;
  sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getdents64, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(code)), code};
  const long listener = ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program);
  if (listener < 0) return kCannotFilter;
  std::atomic<int> interrupted{0};
  std::thread answering([&] {
    for (;;) {
      seccomp_notif call{};
      if (::ioctl(static_cast<int>(listener), SECCOMP_IOCTL_NOTIF_RECV, &call) != 0) {
        if (errno == EINTR) continue;
        return;
      }
      seccomp_notif_resp answer{};
      answer.id = call.id;
      if (interrupted.load() < 3) {
        answer.error = -EINTR;
        ++interrupted;
      } else {
        answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
      }
      ::ioctl(static_cast<int>(listener), SECCOMP_IOCTL_NOTIF_SEND, &answer);
    }
  });
  answering.detach();  // the child ends with _exit, the thread with it
  InterruptedEnd end = kListedWhole;
  try {
    PosixFileSystem posix;
    FolderListing l;
    posix.List(*posix.Open(nullptr, folder), l);
    if (l.files.size() + l.folders.size() != expectedEntries || !l.leftOut.empty()) end = kListedWrong;
  } catch (...) {
    end = kListingFailed;
  }
  if (end == kListedWhole && interrupted.load() == 0) end = kNeverInterrupted;
  return end;
}

// A read of a folder's entries that a signal interrupts is made again: the
// folder is neither a failure of the run nor walked as empty.
TEST(PosixFileSystem, AReadOfEntriesInterruptedByASignalIsMadeAgain) {
  test::TempTree t;
  for (int i = 0; i < 20; ++i) t.File("f" + std::to_string(i), i);
  t.Folder("sub");
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) ::_exit(ListInterrupted(t.Root(), 21));  // no destructors: the folder stays the parent's
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ASSERT_TRUE(WIFEXITED(status));
  const int end = WEXITSTATUS(status);
  if (end == kCannotFilter) GTEST_SKIP() << "no seccomp filter with a listener here";
  EXPECT_EQ(end, kListedWhole);
}

}  // namespace
}  // namespace quarro
#endif
