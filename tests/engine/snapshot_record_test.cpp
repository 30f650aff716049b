/*
 * Checks the text form of a snapshot record, the reader that splits text into items, and the
 * fingerprint taken over bytes. The record tests go through files in a TempTree: WriteRecord puts
 * size, stamp, folder and name on one line of a TextWriter, and ReadRecord takes them back from a
 * TextReader or answers Damaged. The writer is closed before its file is read. The fingerprint
 * test works on bytes in memory alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/fingerprint.h"
#include "engine/snapshot_record.h"
#include "tests/support/temp_tree.h"

namespace quarro {
namespace {

using test::ReadFileBytes;
using test::TempTree;
using test::WriteFileBytes;

TEST(SnapshotRecord, IsWrittenCharacterForCharacter) {
  TempTree tmp;
  const std::string path = tmp.Path("out.ddf");
  {
    TextWriter out(path);
    WriteRecord(out, 2048, PadStamp("1/5/98 3:04:05 PM"), "c:\\beta\\", "e.txt");
    WriteRecord(out, 0, PadStamp("12/31/99 11:59:59 PM"), "c:\\", "a, b.txt");
    // 5 GiB is 5368709120 bytes, more than 32 bits hold, so a size narrowed on the way would show
    // in the text.
    WriteRecord(out, 5LL * 1024 * 1024 * 1024, PadStamp("1/5/98 3:04:05 PM"), "c:\\big\\", "disk.img");
    out.Close();
  }
  EXPECT_EQ(ReadFileBytes(path),
            "2048,\"1/5/98 3:04:05 PM   \",\"c:\\beta\\\",\"e.txt\"\r\n"
            "0,\"12/31/99 11:59:59 PM\",\"c:\\\",\"a, b.txt\"\r\n"
            "5368709120,\"1/5/98 3:04:05 PM   \",\"c:\\big\\\",\"disk.img\"\r\n");
}

// The padded width is 20: the first stamp has 17 characters and gets three blanks, the second has
// exactly 20, and a longer one is not cut.
TEST(SnapshotRecord, PadsShortStampsAndKeepsLongOnesWhole) {
  EXPECT_EQ(PadStamp("1/5/98 3:04:05 PM"), "1/5/98 3:04:05 PM   ");
  EXPECT_EQ(PadStamp("12/31/99 11:59:59 PM"), "12/31/99 11:59:59 PM");
  EXPECT_EQ(PadStamp("Wednesday 12/31/1999 11:59:59 PM"), "Wednesday 12/31/1999 11:59:59 PM");
}

TEST(SnapshotRecord, ReadsBackWhatWasWrittenIncludingCommasBlanksAndBigSizes) {
  TempTree tmp;
  const std::string path = tmp.Path("rt.ddf");
  // Commas and outer blanks survive because the texts stand in quotes. The stamp "x" comes back
  // unpadded: padding is left to the caller of WriteRecord, through PadStamp.
  const std::vector<SnapshotRecord> records = {
      {3072, "1/5/98 3:04:05 PM   ", "c:\\beta\\", "e.txt"},
      {0, "1/5/98 3:04:05 PM   ", "c:\\my docs, old\\", " lead, and trail "},
      {kMaxRecordSize, "x", "c:\\", "the largest size"},
      {9000000000LL, "12/31/99 11:59:59 PM", "c:\\", "huge"},
  };
  {
    TextWriter out(path);
    for (const auto& r : records) WriteRecord(out, r.size, r.stamp, r.dir, r.name);
    out.Close();
  }
  TextReader in(path);
  for (const auto& expected : records) {
    ASSERT_FALSE(in.AtEnd());
    SnapshotRecord got;
    ASSERT_EQ(ReadRecord(in, got), RecordRead::Ok);
    EXPECT_EQ(got.size, expected.size);
    EXPECT_EQ(got.stamp, expected.stamp);
    EXPECT_EQ(got.dir, expected.dir);
    EXPECT_EQ(got.name, expected.name);
  }
  EXPECT_TRUE(in.AtEnd());
}

TEST(SnapshotRecord, AnEmptySnapshotIsAtItsEndAtOnce) {
  TempTree tmp;
  WriteFileBytes(tmp.Path("empty.ddf"), "");
  TextReader in(tmp.Path("empty.ddf"));
  EXPECT_TRUE(in.AtEnd());
}

TEST(SnapshotRecord, DamagedRecordsAreRecognised) {
  // The last two sizes are 2^63, which does not fit a signed 64-bit number, and 2^62 + 1, which
  // fits but is one past the limit.
  const char* damaged[] = {
      "100,\"1/5/98 3:04:05 PM   \",\"c:\\beta\\\",\"c.t",  // ends inside the name
      "100,\"1/5/98 3:04:05 PM   \",\"c:\\beta\\\"\r\n",    // three fields only
      "1x0,\"1/5/98 3:04:05 PM   \",\"c:\\\",\"a\"\r\n",    // size is not a number
      ",\"1/5/98 3:04:05 PM   \",\"c:\\\",\"a\"\r\n",       // no size at all
      "100,\"s\",\"c:\\\",\"a\",\"extra\"\r\n",             // five fields
      "100",                                                // ends after the size
      // sizes outside 0 ... 2^62
      "-1,\"s\",\"c:\\\",\"a\"\r\n",
      "-9223372036854775808,\"s\",\"c:\\\",\"a\"\r\n",
      "9223372036854775808,\"s\",\"c:\\\",\"a\"\r\n",
      "4611686018427387905,\"s\",\"c:\\\",\"a\"\r\n",
  };
  TempTree tmp;
  for (const char* bytes : damaged) {
    WriteFileBytes(tmp.Path("bad.ddf"), bytes);
    TextReader in(tmp.Path("bad.ddf"));
    SnapshotRecord r;
    EXPECT_EQ(ReadRecord(in, r), RecordRead::Damaged) << bytes;
  }
}

// The item reader that printing uses: an item ends at a comma or a line end,
// blanks in front are dropped, quotes hold commas, an empty line is an item.
TEST(ItemReader, SplitsReportLinesIntoItems) {
  TempTree tmp;
  WriteFileBytes(tmp.Path("r.rpt"),
                 "Disk Activity on c: Since 1/5/98\r\n"
                 " \r\n"
                 ".     e.txt Grew from 2.000K to 3.000K\r\n"
                 "Total of Files Added = 1,234.50K\r\n"
                 "\"quoted, kept\" \r\n"
                 "last");
  TextReader in(tmp.Path("r.rpt"));
  std::vector<std::string> items;
  std::string item;
  ItemEnd end{};
  while (!in.AtEnd() && in.ReadItem(item, end)) items.push_back(item);
  // The unquoted comma in 1,234.50K makes two items of it. The line holding one blank gives an
  // empty item, and the last line counts though no line end follows it.
  EXPECT_EQ(items,
            (std::vector<std::string>{"Disk Activity on c: Since 1/5/98", "", ".     e.txt Grew from 2.000K to 3.000K",
                                      "Total of Files Added = 1", "234.50K", "quoted, kept", "last"}));
}

// A snapshot's fingerprint is the same however its bytes come (the writer's
// buffers, the reader's pieces), and tells files apart that differ in a
// byte or in their length.
TEST(Fingerprint, DependsOnTheBytesNotOnHowTheyAreHandedOver) {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += std::to_string(i) + ",\"1/5/98 3:04:05 PM   \",\"c:\\d\\\",\"f\"\r\n";
  const auto whole = [](std::string_view text) {
    Fingerprinter f;
    f.Add(text);
    return f.Result();
  };
  const FileFingerprint once = whole(bytes);
  EXPECT_EQ(once.size, bytes.size());
  for (const std::size_t piece :
       {std::size_t{1}, std::size_t{7}, std::size_t{63}, std::size_t{64}, std::size_t{4096}}) {
    Fingerprinter f;
    // substr shortens the last piece to what is left, so the length need not be a multiple of the
    // piece.
    for (std::size_t at = 0; at < bytes.size(); at += piece) f.Add(std::string_view(bytes).substr(at, piece));
    EXPECT_EQ(f.Result(), once) << piece;
  }
  std::string flipped = bytes;
  // Flips the lowest bit of one byte and keeps the length, so only the content can change the
  // hash.
  flipped[bytes.size() / 2] ^= 1;
  EXPECT_NE(whole(flipped).hash, once.hash);
  EXPECT_NE(whole(bytes + " ").hash, once.hash);
  // Both texts are all zero bytes, so a hash that filled a short last piece with zeros and left
  // out the length could not tell them apart.
  EXPECT_NE(whole(std::string(64, '\0')).hash, whole(std::string(65, '\0')).hash);
}

}  // namespace
}  // namespace quarro
