// Snapshots written by hand for the tree tests, and a read host whose pauses
// can "click" the Exit button.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "runs/run_state.h"
#include "tree/folder_entries.h"
#include "tree/tree_nodes.h"

namespace quarro::test {

struct SnapshotLine {
  std::string dir;
  std::int64_t size = 0;
};

// The example drive's snapshot: drive c: with six records in four folders.
std::vector<SnapshotLine> ExampleSnapshot();
// The same without the two records of the root folder.
std::vector<SnapshotLine> ExampleSnapshotWithoutRoot();

// Records as the walk writes them, e.g. 1000,"1/5/98 3:04:05 PM   ","c:\b\","f1.txt"
std::string SnapshotText(const std::vector<SnapshotLine>& lines);
// `count` records, each in a folder of its own (c:\f000001\, ...) or all in one.
std::vector<SnapshotLine> ManyRecords(int count, bool folderEach);

// A node as the user sees it (and quarro-cli tree prints it): its texts made
// with the default number signs, its pictures by their image-list keys.
struct NodeRow {
  int index = 0;
  int parent = 0;
  std::string text, image, expandedImage, tag;
  bool expanded = false;
  bool selected = false;
  friend bool operator==(const NodeRow&, const NodeRow&) = default;
};
void PrintTo(const NodeRow& n, std::ostream* os);
std::vector<NodeRow> Rows(const FolderTree& tree);

// An entry of a folder text with its kind.
FolderEntry Entry(std::string path, std::int64_t files, std::int64_t bytes = 0);

// Writes the file and gives it the modified time.
void WriteSnapshot(const std::string& path, const std::vector<SnapshotLine>& lines, std::int64_t mtime);
void WriteSnapshotBytes(const std::string& path, const std::string& bytes, std::int64_t mtime);

// The Exit button's state while a tree is being built.
struct TreeBuilding : WorkState {
  TreeBuilding() { StartTree(); }
};

// Pauses and status texts in one log ("pause", "status:..."); at the chosen
// pause the Exit click cancels, as the main window's handler does in the tree
// state.
class ScriptedReadHost final : public TreeReadHost {
 public:
  explicit ScriptedReadHost(WorkState& state) : state_(state) {}
  void SetStatus(std::string_view text) override { log.push_back("status:" + std::string(text)); }
  void LetEventsRun() override;
  bool CancelRequested() const override { return state_.Token().IsCancelled(); }

  int cancelAtPause = 0;  // 0: never
  int pauses = 0;
  std::vector<std::string> log;

 private:
  WorkState& state_;
};

}  // namespace quarro::test
