// The settings file: one packed 25-byte little-endian record, read at
// start-up and rewritten in place by the sound toggle.
#include "settings/settings.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>
#include <limits>
#include <string>

#include "platform/api/error.h"
#include "platform/system_file_system.h"
#include "tests/support/forwarding_file_system.h"
#if !defined(_WIN32)
#include "tests/support/as_a_user.h"
#endif
#include "tests/support/temp_tree.h"

namespace quarro {
namespace {

using test::ReadFileBytes;
using test::TempTree;
using test::WriteFileBytes;

// The file system the settings are reached through.
FileSystem& Files() {
  static SystemFileSystem files;
  return files;
}

// Flag 1, top margin 0.5 inch (5,000), left margin 0.75 inch (7,500),
// reserved bytes that mean nothing to the program.
const std::string kRecord = std::string("\x01", 1) + std::string("\x88\x13\x00\x00\x00\x00\x00\x00", 8) +
                            std::string("\x4C\x1D\x00\x00\x00\x00\x00\x00", 8) +
                            std::string("\xDE\xAD\x00\xBE\xEF\x01\x02\xFF", 8);

class SettingsFile : public ::testing::Test {
 protected:
  TempTree dir;
  std::string path = dir.Path(kSettingsFileName);
};

TEST_F(SettingsFile, ReadsThePackedRecord) {
  WriteFileBytes(path, kRecord);
  const SettingsRec rec = LoadSettings(Files(), path);
  EXPECT_EQ(rec.soundOn, 1);
  EXPECT_EQ(rec.topMargin, 5000);
  EXPECT_EQ(rec.leftMargin, 7500);
  EXPECT_EQ(rec.Reserved, (std::array<std::uint8_t, 8>{0xDE, 0xAD, 0x00, 0xBE, 0xEF, 0x01, 0x02, 0xFF}));
  const auto bytes = EncodeSettings(rec);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), kRecord);
}

TEST_F(SettingsFile, NegativeMarginsAreTakenAsTheyAre) {
  SettingsRec rec;
  rec.topMargin = -2500;
  rec.leftMargin = -1;
  const auto bytes = EncodeSettings(rec);
  EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 9), std::string("\x3C\xF6\xFF\xFF\xFF\xFF\xFF\xFF", 8));
  const SettingsRec back = DecodeSettings(bytes.data(), bytes.size());
  EXPECT_EQ(back.topMargin, -2500);
  EXPECT_EQ(back.leftMargin, -1);
}

TEST_F(SettingsFile, AMissingFileGivesZerosAndIsLeftEmpty) {
  const SettingsRec rec = LoadSettings(Files(), path);
  EXPECT_EQ(rec, SettingsRec{});
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST_F(SettingsFile, ALongerFileReadsAsItsFirst25Bytes) {
  WriteFileBytes(path, kRecord);
  const SettingsRec exact = LoadSettings(Files(), path);
  WriteFileBytes(path, kRecord + "tail of the file");
  EXPECT_EQ(LoadSettings(Files(), path), exact);
}

TEST_F(SettingsFile, AShortFileReadsWhatItHasAndZerosPastItsEnd) {
  // 10 bytes: the flag, the whole top margin and the first byte of the left one.
  WriteFileBytes(path, kRecord.substr(0, 10));
  const SettingsRec rec = LoadSettings(Files(), path);
  EXPECT_EQ(rec.soundOn, 1);
  EXPECT_EQ(rec.topMargin, 5000);
  EXPECT_EQ(rec.leftMargin, 0x4C);
  EXPECT_EQ(rec.Reserved, (std::array<std::uint8_t, 8>{}));

  WriteFileBytes(path, kRecord.substr(0, 1));
  EXPECT_EQ(LoadSettings(Files(), path).soundOn, 1);
  EXPECT_EQ(LoadSettings(Files(), path).topMargin, 0);
}

TEST_F(SettingsFile, StoringTheSoundFlagKeepsEveryOtherByte) {
  const std::string tail = "tail of the file";
  WriteFileBytes(path, kRecord + tail);
  SettingsRec rec;
  rec.topMargin = 123;  // changed in memory only: the store reloads the stored margins
  StoreSoundSetting(Files(), path, false, rec);
  std::string expected = kRecord + tail;
  expected[0] = '\0';
  EXPECT_EQ(ReadFileBytes(path), expected);
  EXPECT_EQ(rec.soundOn, 0);
  EXPECT_EQ(rec.topMargin, 5000);
  EXPECT_EQ(rec.leftMargin, 7500);

  StoreSoundSetting(Files(), path, true, rec);
  EXPECT_EQ(ReadFileBytes(path), kRecord + tail);
}

TEST_F(SettingsFile, OnlyFlagOneIsOnAndStoringWritesOneOrZero) {
  for (const int stored : {0, 1, 2, 255}) {
    std::string bytes = kRecord;
    bytes[0] = static_cast<char>(stored);
    WriteFileBytes(path, bytes);
    EXPECT_EQ(LoadSettings(Files(), path).soundOn == 1, stored == 1) << stored;
  }
  // The toggle decides from the program's flag; a stored 2 becomes 1.
  std::string bytes = kRecord;
  bytes[0] = 2;
  WriteFileBytes(path, bytes);
  SettingsRec rec;
  StoreSoundSetting(Files(), path, true, rec);
  EXPECT_EQ(ReadFileBytes(path)[0], '\x01');
}

TEST_F(SettingsFile, TheFirstStoreIntoAnEmptyFileWritesAWholeRecord) {
  LoadSettings(Files(), path);
  SettingsRec rec;
  StoreSoundSetting(Files(), path, true, rec);
  EXPECT_EQ(ReadFileBytes(path), std::string("\x01", 1) + std::string(24, '\0'));
}

TEST_F(SettingsFile, StoringMarginsKeepsTheStoredFlagAndReservedBytes) {
  WriteFileBytes(path, kRecord);
  SettingsRec rec;
  rec.soundOn = 0;
  rec.topMargin = 10000;
  rec.leftMargin = 2500;
  StoreMargins(Files(), path, rec);
  const SettingsRec stored = LoadSettings(Files(), path);
  EXPECT_EQ(stored.soundOn, 1);
  EXPECT_EQ(stored.topMargin, 10000);
  EXPECT_EQ(stored.leftMargin, 2500);
  EXPECT_EQ(ReadFileBytes(path).substr(17), kRecord.substr(17));
  EXPECT_EQ(rec.soundOn, 1);
}

// Margins off the page (random bytes, another program's file) would print
// documents with nothing on them: the record read gets the default margins
// and the reader is told, while the file keeps every byte. Within the page,
// negative margins too, they are taken as they are.
TEST_F(SettingsFile, MarginsOffThePageGiveTheDefaultsAndSaySo) {
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
  const struct {
    std::int64_t top;
    std::int64_t left;
    bool kept;
  } cases[] = {
      {5000, 7500, true},
      {-2500, -1, true},
      {kTallestPage - 1, kWidestPage - 1, true},
      {1 - kTallestPage, 1 - kWidestPage, true},
      {kWidestPage, 0, true},  // 8.5 inches down a page is still on it
      {kTallestPage, 0, false},
      {0, kWidestPage, false},
      {-kTallestPage, 0, false},
      {0, -kWidestPage, false},
      {kLeast, kMost, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.top) + ", " + std::to_string(c.left));
    SettingsRec stored = DecodeSettings(reinterpret_cast<const std::uint8_t*>(kRecord.data()), kRecord.size());
    stored.topMargin = c.top;
    stored.leftMargin = c.left;
    const auto bytes = EncodeSettings(stored);
    const std::string file(bytes.begin(), bytes.end());
    WriteFileBytes(path, file);
    std::string problem = "left from before";
    const SettingsRec read = LoadSettings(Files(), path, &problem);
    EXPECT_EQ(read.soundOn, 1);
    EXPECT_EQ(read.Reserved, stored.Reserved);
    EXPECT_EQ(read.topMargin, c.kept ? c.top : 0);
    EXPECT_EQ(read.leftMargin, c.kept ? c.left : 0);
    EXPECT_EQ(problem.empty(), c.kept) << problem;
    EXPECT_EQ(ReadFileBytes(path), file);
  }

  std::string problem;
  SettingsRec stored;
  stored.topMargin = 1234560000;  // 123,456 inches
  stored.leftMargin = 5000;
  auto bytes = EncodeSettings(stored);
  WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
  LoadSettings(Files(), path, &problem);
  EXPECT_EQ(problem, "The margins in " + path +
                         " are outside the page (top 123456.0000 in, left 0.5000 in); the defaults are used.");
  stored.topMargin = kLeast;
  stored.leftMargin = -1;
  bytes = EncodeSettings(stored);
  WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
  LoadSettings(Files(), path, &problem);
  EXPECT_EQ(problem, "The margins in " + path +
                         " are outside the page (top -922337203685477.5808 in, left -0.0001 in); the defaults are"
                         " used.");
}

// The sound toggle writes its flag alone: margins off the page stay in the
// file as they were, and the record in memory keeps the defaults.
TEST_F(SettingsFile, TheSoundToggleLeavesMarginsOffThePageInTheFileAndTheDefaultsInMemory) {
  SettingsRec stored;
  stored.topMargin = -kTallestPage;
  stored.leftMargin = 7500;
  const auto bytes = EncodeSettings(stored);
  WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
  SettingsRec rec = LoadSettings(Files(), path);
  StoreSoundSetting(Files(), path, true, rec);
  std::string expected(bytes.begin(), bytes.end());
  expected[0] = '\x01';
  EXPECT_EQ(ReadFileBytes(path), expected);
  EXPECT_EQ(rec.soundOn, 1);
  EXPECT_EQ(rec.topMargin, 0);
  EXPECT_EQ(rec.leftMargin, 0);
}

#if !defined(_WIN32)
// Folder and file modes, links and FIFOs are POSIX's.
TEST_F(SettingsFile, AFolderThatCannotBeWrittenIsAFailureNotACrash) {
  ::chmod(dir.Root().c_str(), 0500);
  {
    test::AsAUser user;
    ASSERT_TRUE(user.Works());
    EXPECT_THROW(LoadSettings(Files(), path), SystemError);
    SettingsRec rec;
    EXPECT_THROW(StoreSoundSetting(Files(), path, true, rec), SystemError);
  }
  ::chmod(dir.Root().c_str(), 0700);
}
#endif

TEST_F(SettingsFile, AReadOnlyFileStillGivesItsSettings) {
  const std::string stored = std::string("\x01\x88\x13\0\0\0\0\0\0", 9) + std::string(16, '\0');
  WriteFileBytes(path, stored);
  // Read-only for everyone; on Windows the file's read-only attribute.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
#if !defined(_WIN32)
  test::AsAUser user;
  ASSERT_TRUE(user.Works());
#endif
  const SettingsRec rec = LoadSettings(Files(), path);
  EXPECT_EQ(rec.soundOn, 1);
  EXPECT_EQ(rec.topMargin, 5000);
  SettingsRec toggled;
#if defined(_WIN32)
  // Wine run as root writes a file whatever its read-only attribute says.
  if (std::FILE* probe = std::fopen(path.c_str(), "r+b")) {
    std::fclose(probe);
    GTEST_SKIP() << "this system lets a read-only file be written";
  }
#endif
  EXPECT_THROW(StoreSoundSetting(Files(), path, false, toggled), SystemError);  // writing it is what fails
}

TEST_F(SettingsFile, APathThatIsNoFileIsAFailure) {
  // Works for root as well: a folder stands where the file should be.
  std::filesystem::create_directory(path);
  EXPECT_THROW(LoadSettings(Files(), path), SystemError);
  SettingsRec rec;
  EXPECT_THROW(StoreSoundSetting(Files(), path, true, rec), SystemError);
}

#if !defined(_WIN32)
TEST_F(SettingsFile, IsMadePrivateAndNeverReachedThroughALinkOrAFifo) {
  const mode_t saved = ::umask(022);
  LoadSettings(Files(), path);  // created
  ::umask(saved);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ::chmod(path.c_str(), 0666);  // left wide by an earlier version
  SettingsRec rec;
  StoreSoundSetting(Files(), path, true, rec);
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const std::string victim = dir.Path("victim");
  WriteFileBytes(victim, "keep");
  for (const char* kind : {"link", "FIFO"}) {
    std::filesystem::remove(path);
    if (std::string(kind) == "link") {
      std::filesystem::create_symlink(victim, path);
    } else {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);  // opened, it would wait for a writer for ever
    }
    const std::string refusal = "Path/File access error: " + path + " is a " + kind + ", not a regular file";
    for (int store = 0; store < 2; ++store) {
      try {
        if (store != 0) {
          StoreSoundSetting(Files(), path, true, rec);
        } else {
          LoadSettings(Files(), path);
        }
        ADD_FAILURE() << kind << " was opened";
      } catch (const SystemError& e) {
        EXPECT_EQ(e.Description(), refusal);
      }
    }
  }
  EXPECT_EQ(ReadFileBytes(victim), "keep");
}
#endif

// The settings are reached through the program's file system, so that a
// failure of the disk can be made to happen: the sound toggle then fails
// with it, and the file keeps what it held.
TEST_F(SettingsFile, AWriteThatFailsIsReportedAndChangesNothing) {
  WriteFileBytes(path, kRecord);
  class FullDisk final : public test::ForwardingFileSystem {
   public:
    using ForwardingFileSystem::ForwardingFileSystem;
    std::FILE* OpenFile(const std::string& file, FileUse use) override {
      if (use == FileUse::UpdateOwn) throw ErrnoError(ENOSPC, file);
      return real_.OpenFile(file, use);
    }
  } full(Files());
  SettingsRec rec = LoadSettings(full, path);
  try {
    StoreSoundSetting(full, path, false, rec);
    ADD_FAILURE() << "the failure was not reported";
  } catch (const SystemError& e) {
    EXPECT_EQ(e.Code(), std::errc::no_space_on_device);
  }
  EXPECT_THROW(StoreMargins(full, path, rec), SystemError);
  EXPECT_EQ(ReadFileBytes(path), kRecord);
}

}  // namespace
}  // namespace quarro
