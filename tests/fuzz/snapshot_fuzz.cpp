// A fuzz target over everything that reads a snapshot: the record reader, the
// folder totals of the tree, and a whole update run that merges the snapshot,
// as the old one, with a small fixed drive. Whatever the snapshot holds, the
// update finishes and commits exactly the drive's own records.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/drive_names.h"
#include "engine/snapshot_record.h"
#include "engine/text_file.h"
#include "platform/fixed_us_settings.h"
#include "platform/system_file_system.h"
#include "runs/scan_run.h"
#include "tests/support/temp_tree.h"
#include "tree/folder_entries.h"

namespace quarro {
namespace {

// A finding: says what and ends the process, so the fuzzer keeps the input.
[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "snapshot fuzz: %s\n", what.c_str());
  std::abort();
}

class QuietHost final : public RunHost, public TreeReadHost {
 public:
  void SetStatus(std::string_view) override {}
  void AddPreviewLine(std::string_view, std::optional<Rgb>) override { ++lines_; }
  std::size_t PreviewLineCount() const override { return lines_; }
  void ScrollPreviewToLast() override {}
  void LetEventsRun() override {}
  void ShowMessage(std::string_view) override {}
  bool CancelRequested() const override { return false; }

 private:
  std::size_t lines_ = 0;
};

// The drive and the program folder, made once per process in temporary
// folders of their own.
struct Fixture {
  test::TempTree tree, home;
  Drive drive{'c', "c: [drive]", tree.Root()};
  DriveNames names = DriveNamesOf(drive.text, home.Root() + "/");
  std::string expected;  // the drive's snapshot
  SystemFileSystem fs;
  FixedUsSettings us;

  Fixture() {
    const struct {
      const char* rel;
      std::int64_t size;
    } files[] = {{"a.txt", 512},     {"b.txt", 0},         {"alpha/c.txt", 1536},
                 {"beta/d.txt", 10}, {"beta/e.txt", 2048}, {"beta/gamma/f.txt", 3000}};
    for (const auto& f : files) tree.File(f.rel, f.size, test::kTime1998);
    if (Run(RunKind::Initialize) != RunOutcome::Finished) Fail("the initialize run did not finish");
    expected = test::ReadFileBytes(names.snapshotPath);
    if (expected.empty()) Fail("the drive's snapshot is empty");
  }

  RunOutcome Run(RunKind kind) {
    QuietHost host;
    CancelToken cancel;
    ScanRequest request;
    request.kind = kind;
    request.drive = drive;
    request.names = names;
    request.reportPath = home.Path("r.rpt");
    return ScanRun(RunServices{fs, us, host, cancel, home.Root() + "/"}, request).Execute();
  }
};

}  // namespace
}  // namespace quarro

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quarro;
  static Fixture f;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  test::WriteFileBytes(f.names.snapshotPath, bytes);

  // The reader: record after record until the end or the first damage.
  std::int64_t whole = 0;
  {
    TextReader in(f.names.snapshotPath);
    SnapshotRecord record;
    while (!in.AtEnd() && ReadRecord(in, record) == RecordRead::Ok) ++whole;
  }

  // The folder totals read the same records, into no more folders than records.
  {
    TextReader in(f.names.snapshotPath);
    QuietHost host;
    FolderEntries entries;
    const TreeRead read = LoadEntData(in, host, entries);
    if (read.end == TreeReadEnd::Cancelled) Fail("the folder totals were cancelled");
    if (read.records != whole) {
      Fail("the folder totals read " + std::to_string(read.records) + " records, the reader " + std::to_string(whole));
    }
    if (entries.size() > static_cast<std::size_t>(whole)) Fail("more folders than records");
  }

  // The update: whatever the old snapshot held, the new one is the drive's.
  if (f.Run(RunKind::Update) != RunOutcome::Finished) Fail("the update run did not finish");
  if (test::ReadFileBytes(f.names.snapshotPath) != f.expected)
    Fail("the update committed another snapshot than the drive's");
  return 0;
}
