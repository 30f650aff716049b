#include "fleet/server_growth.h"

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "fleet/schema.h"

namespace quarro {
namespace {

// The runs to sum: each drive's newest, or every one since a moment.
constexpr const char* kNewestRuns = R"sql(
SELECT DISTINCT ON (machine, drive) run_id, machine, extract(epoch FROM started)::bigint, baseline_damaged
FROM quarro_runs
WHERE ($1::text IS NULL OR machine = $1) AND ($2::text IS NULL OR drive = $2)
ORDER BY machine, drive, started DESC, sequence DESC)sql";

constexpr const char* kRunsSince = R"sql(
SELECT run_id, machine, extract(epoch FROM started)::bigint, baseline_damaged
FROM quarro_runs
WHERE ($1::text IS NULL OR machine = $1) AND ($2::text IS NULL OR drive = $2) AND started >= to_timestamp($3))sql";

// The changes of the runs chosen, summed per machine and folder first (one
// pass that only groups), then per machine and folder cut to its first $2
// names (the drive counts as one): the sums of the folders below come up to
// the deepest one shown. A run's changes lie in the partitions of its start,
// so $3 (the period's start, or none) leaves the others unread.
constexpr const char* kSums = R"sql(
WITH per_folder AS (
  SELECT r.machine, c.folder,
    sum(greatest(coalesce(c.new_size, 0) - coalesce(c.old_size, 0), 0)) AS grew,
    sum(greatest(coalesce(c.old_size, 0) - coalesce(c.new_size, 0), 0)) AS shrank,
    count(*) FILTER (WHERE c.kind = 'added') AS added,
    count(*) FILTER (WHERE c.kind = 'deleted') AS deleted,
    count(*) FILTER (WHERE c.kind NOT IN ('added', 'deleted')) AS changed
  FROM quarro_changes c JOIN quarro_runs r ON r.run_id = c.run_id
  WHERE c.run_id = ANY ($1::bigint[]) AND ($3::bigint IS NULL OR c.started >= to_timestamp($3))
  GROUP BY 1, 2)
SELECT machine,
  array_to_string((string_to_array(left(folder, -1), E'\\'))[1:$2::int], E'\\') || E'\\',
  least(sum(grew), 9223372036854775807)::bigint,
  least(sum(shrank), 9223372036854775807)::bigint,
  sum(added)::bigint,
  sum(deleted)::bigint,
  sum(changed)::bigint
FROM per_folder
GROUP BY 1, 2)sql";

}  // namespace

ServerGrowth QueryServerGrowth(PgSession& db, const ServerGrowthRequest& request) {
  RequireFleetSchema(db);
  ServerGrowth growth;
  const SqlParam machine = request.allMachines ? std::nullopt : SqlParam(request.machine);
  const SqlParam since = request.since ? SqlParam(std::to_string(*request.since)) : std::nullopt;
  const PgRows runs = request.since ? db.Query(kRunsSince, {machine, request.drive, since})
                                    : db.Query(kNewestRuns, {machine, request.drive});

  std::string ids = "{";
  std::set<std::string> machines;
  for (int i = 0; i < runs.Count(); ++i) {
    if (runs.Text(i, 3) == "t") {
      ++growth.damaged;
      continue;
    }
    if (growth.runs > 0) ids += ',';
    ids += runs.Text(i, 0);
    ++growth.runs;
    machines.insert(runs.Text(i, 1));
    const std::int64_t started = runs.Number(i, 2);
    growth.newest = std::max(growth.newest.value_or(started), started);
  }
  ids += '}';
  growth.machines = machines.size();
  if (growth.runs == 0) return growth;

  // Above the recorded folders: the root of every machine and each
  // machine, or the machine alone above its drives, or nothing for one
  // drive of one machine, whose tree is the local one's.
  const int levelsAbove = request.allMachines ? 2 : (request.drive ? 0 : 1);
  const int namesKept = std::max(1, request.depth - levelsAbove + 1);
  // The grouping holds a row per machine and folder: with the server's
  // default of 4 MB it sorts on the disk, with 64 MB (for this session
  // alone) it hashes in memory.
  db.Exec("SET work_mem = '64MB'");
  const PgRows sums = db.Query(kSums, {ids, std::to_string(namesKept), since});
  for (int i = 0; i < sums.Count(); ++i) {
    std::string folder;
    if (request.allMachines) folder = std::string(kAllMachinesRoot) + '\\';
    if (levelsAbove > 0) folder += sums.Text(i, 0) + '\\';
    folder += sums.Text(i, 1);
    GrowthFigures f;
    f.grewBytes = sums.Number(i, 2);
    f.shrankBytes = sums.Number(i, 3);
    f.filesAdded = sums.Number(i, 4);
    f.filesDeleted = sums.Number(i, 5);
    f.filesChanged = sums.Number(i, 6);
    growth.tree.AddFigures(folder, f);
  }
  return growth;
}

}  // namespace quarro
