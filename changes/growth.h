// Growth by folder: the changes of one run or of many summed per folder, each
// folder's figures including everything below it. A folder that only lost
// files, or was deleted whole, has a negative net change.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "changes/changes_file.h"

namespace quarro {

struct GrowthFigures {
  std::int64_t grewBytes = 0;    // the sum of every file's growth (added files count whole)
  std::int64_t shrankBytes = 0;  // the sum of every file's shrinking (deleted files count whole), as a positive figure
  std::int64_t filesAdded = 0;
  std::int64_t filesDeleted = 0;
  std::int64_t filesChanged = 0;  // grew, shrunk or re-dated

  std::int64_t NetBytes() const { return grewBytes - shrankBytes; }
  std::int64_t NetFiles() const { return filesAdded - filesDeleted; }
  // How large the change is, for ordering: the net change's absolute value.
  std::int64_t Magnitude() const;
};

// What a growth tree's bytes measure: the sizes of the files, or the space
// their folders take on the disk (each run's folder lines of it); the file
// counts are the changed files' either way.
enum class GrowthMeasure : std::uint8_t { Sizes, Disk };

class GrowthTree {
 public:
  struct Node {
    std::string name;    // "lib"; the root's is the drive text, "c:"
    std::string folder;  // the recorded folder text, "c:\usr\lib\"
    int parent = -1;
    int depth = 0;  // the root is 0
    GrowthFigures figures;
    std::vector<int> children;
  };

  GrowthTree() : GrowthTree(GrowthMeasure::Sizes) {}
  explicit GrowthTree(GrowthMeasure measure);
  GrowthMeasure Measure() const { return measure_; }

  // Adds one change to its folder and to every folder above it (measuring
  // the disk, its count alone); a moved file counts as deleted from its old
  // folder and added to its new one.
  void Add(const ChangeRecord& change);
  // Measuring the disk: adds a folder's change on it to the folder and to
  // every folder above it; measuring sizes, nothing.
  void Add(const DiskChange& change);
  // Adds figures already summed for a folder (by a database server) to it
  // and to every folder above it.
  void AddFigures(std::string_view folder, const GrowthFigures& figures);
  // Adds every change of a changes file; returns its summary, if it has one.
  std::optional<RunSummary> AddFile(const ChangesSource& file);

  // Node 0 is the root: the sum of everything added. With changes of one
  // drive it stands for the drive's root folder.
  const std::vector<Node>& Nodes() const { return nodes_; }
  const Node& Root() const { return nodes_.front(); }
  // A node's subfolders, the largest absolute net change first (ties by name).
  std::vector<int> SortedChildren(int node) const;
  // The node of a recorded folder text, or -1.
  int Find(std::string_view folder) const;

 private:
  int FolderNode(std::string_view folder);

  GrowthMeasure measure_;
  std::vector<Node> nodes_;
  std::unordered_map<std::string, int> byFolder_;
  std::string lastFolder_;
  int lastNode_ = 0;
};

// The runs a sum leaves out, and why.
struct LeftOutRuns {
  std::size_t damaged = 0;              // runs whose old snapshot was damaged
  std::size_t withoutDisk = 0;          // measuring the disk: runs without figures of it
  std::vector<std::string> unreadable;  // "cannot read ...": files that are no whole changes file
};

// Adds a run's changes to the tree, unless they cannot be trusted: a run
// whose old snapshot was damaged only counts in `leftOut.damaged`, one
// without figures of the disk, when the tree measures it, in
// `leftOut.withoutDisk`, and a file that cannot be read or has no summary
// (cut short, or no changes file) is named in `leftOut.unreadable`.
// Returns the summary of a run it added.
std::optional<RunSummary> AddRun(GrowthTree& tree, const ChangesSource& file, LeftOutRuns& leftOut);

// The same for any reader of a run that measures by `measure`: `read` reads
// the changes of a run that can be trusted (and throws SystemError when it
// cannot); the others are counted or named as AddRun says.
std::optional<RunSummary> ReadTrustedRun(const ChangesSource& file, LeftOutRuns& leftOut,
                                         const std::function<void()>& read,
                                         GrowthMeasure measure = GrowthMeasure::Sizes);

// "1 run left out: its old snapshot was damaged", "2 runs left out: their
// old snapshots were damaged"; empty for none.
std::string DamagedLeftOutText(std::size_t damaged);
// "1 run left out: it has no on-disk figures", "2 runs left out: they have
// no on-disk figures"; empty for none.
std::string WithoutDiskLeftOutText(std::size_t runs);
// Each reason the runs were left out for, in the order above.
std::vector<std::string> LeftOutTexts(const LeftOutRuns& leftOut);

// The start of a period: "7d" (days), "12h" (hours), "2w" (weeks) before
// `now`, a date "2026-12-01" (local midnight), an ISO time without a zone
// "2026-12-01T10:00:00" (local time) or with one ("...Z", "...+01:00");
// nullopt for anything else, an impossible date too.
std::optional<std::int64_t> ParseSince(std::string_view text, std::int64_t now);

}  // namespace quarro
