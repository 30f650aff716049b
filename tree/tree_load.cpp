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

TreeLoadResult LoadTree(const std::string& treePath, FolderEntries& entries, const TreeLoadServices& services) {
  TreeLoadResult result;
  entries.Reset();
  TreeRead read;
  try {
    TextReader snapshot(services.fs.OpenFile(treePath, FileUse::ReadOwn), treePath);
    read = LoadEntData(snapshot, services.regional.Numbers(), services.host, entries);
  } catch (const SystemError& e) {
    result.failure = e.Description();
    return result;
  }
  if (services.host.CancelRequested()) {
    result.end = TreeLoadEnd::Cancelled;
    return result;
  }

  services.host.SetStatus("Formatting");
  try {
    const auto modified = services.fs.ModifiedTime(treePath);
    if (!modified) throw ErrnoError(ENOENT, treePath);
    result.nodes = BuildTree(entries, services.regional.DateTimeText(*modified));
  } catch (const SystemError& e) {
    result.nodes.clear();
    result.failure = e.Description();
    return result;
  }
  result.end = TreeLoadEnd::Built;
  if (read.end == TreeReadEnd::Damaged) result.failure = DamagedText(treePath, read.records + 1, entries.Count() > 0);
  return result;
}

}  // namespace quarro
