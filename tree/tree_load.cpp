/*
 * Turns a snapshot file into a folder tree in two guarded steps, the read and then the build; the
 * result's end stays at its default, Failed, until the last step has succeeded.
 */
#include "tree/tree_load.h"

#include <cerrno>

#include "platform/api/error.h"

namespace quarro {
namespace {

std::string DamagedText(const std::string& treePath, std::int64_t record, bool foldersBefore) {
  return "Record " + std::to_string(record) + " of " + treePath + " is damaged; the tree shows " +
         (foldersBefore ? "the folders before it." : "no folder.");
}

}  // namespace

TreeLoadResult LoadTree(const std::string& treePath, const TreeLoadServices& services) {
  TreeLoadResult result;
  FolderEntries entries;
  TreeRead read;
  try {
    TextReader snapshot(services.fs.OpenFile(treePath, FileUse::ReadOwn), treePath);
    read = LoadEntData(snapshot, services.host, entries);
  } catch (const SystemError& e) {
    result.failure = e.Description();
    return result;
  }
  // Asked again after the read, so a cancel drops whatever entries were gathered.
  if (services.host.CancelRequested()) {
    result.end = TreeLoadEnd::Cancelled;
    return result;
  }

  services.host.SetStatus("Formatting");
  try {
    const auto modified = services.fs.ModifiedTime(treePath);
    if (!modified) throw ErrnoError(ENOENT, treePath);
    // Taken before the entries are moved into BuildTree.
    const bool anyFolder = !entries.empty();
    result.tree = BuildTree(std::move(entries), services.regional.DateTimeText(*modified));
    // The read counts good records only: after 4 of them, the damaged one is record 5. The tree is
    // still kept.
    if (read.end == TreeReadEnd::Damaged) result.failure = DamagedText(treePath, read.records + 1, anyFolder);
  } catch (const SystemError& e) {
    result.tree = FolderTree{};
    result.failure = e.Description();
    return result;
  }
  result.end = TreeLoadEnd::Built;
  return result;
}

}  // namespace quarro
