#include "fleet/push.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <utility>

#include "changes/changes_file.h"
#include "changes/history.h"
#include "fleet/schema.h"
#include "platform/api/error.h"

namespace quarro {
namespace {

constexpr const char* kInsertRun = R"sql(
INSERT INTO quarro_runs (machine, drive, started, sequence, root, snapshot_before, snapshot_after,
  duration_seconds, complete, baseline_damaged, baseline_damaged_record, added_bytes, deleted_bytes,
  changed_bytes, net_bytes, added_files, deleted_files, grew_files, shrunk_files, retimed_files)
VALUES ($1, $2, to_timestamp($3), $4, $5, to_timestamp($6), to_timestamp($7), $8, $9, $10, $11, $12, $13,
  $14, $15, $16, $17, $18, $19, $20)
ON CONFLICT (machine, drive, started, sequence) DO NOTHING
RETURNING run_id)sql";

constexpr const char* kCopyChanges =
    "COPY quarro_changes (run_id, started, kind, folder, name, path, old_size, new_size, old_time, new_time, "
    "old_time_iso, new_time_iso) FROM STDIN";

SqlParam Optional(const std::optional<std::int64_t>& value) {
  return value ? SqlParam(std::to_string(*value)) : std::nullopt;
}

std::vector<SqlParam> RunParams(const std::string& machine, const std::string& drive, const HistoryRun& run,
                                const RunSummary& s) {
  char duration[32];
  std::snprintf(duration, sizeof duration, "%.3f", s.durationSeconds);
  const auto n = [](std::int64_t v) { return SqlParam(std::to_string(v)); };
  return {machine,
          drive,
          n(run.time),
          n(run.sequence),
          s.root,
          Optional(s.snapshotBefore),
          Optional(s.snapshotAfter),
          std::string(duration),
          std::string(s.complete ? "true" : "false"),
          std::string(s.baselineDamagedAt ? "true" : "false"),
          Optional(s.baselineDamagedAt),
          n(s.addedBytes),
          n(s.deletedBytes),
          n(s.changedBytes),
          n(s.netBytes),
          n(s.addedFiles),
          n(s.deletedFiles),
          n(s.grewFiles),
          n(s.shrunkFiles),
          n(s.retimedFiles)};
}

// The key of a run the server holds: its start and its place in that second.
using RunKey = std::pair<std::int64_t, int>;

std::set<RunKey> RunsOnServer(PgSession& db, const std::string& machine, const std::string& drive) {
  const PgRows rows = db.Query(
      "SELECT extract(epoch FROM started)::bigint, sequence FROM quarro_runs WHERE machine = $1 AND drive = $2",
      {machine, drive});
  std::set<RunKey> keys;
  for (int i = 0; i < rows.Count(); ++i) keys.emplace(rows.Number(i, 0), static_cast<int>(rows.Number(i, 1)));
  return keys;
}

void AppendSize(std::string& line, std::int64_t size, bool present) {
  if (present) {
    line += std::to_string(size);
  } else {
    line += kCopyNull;
  }
}

void AppendText(std::string& line, const std::string& text) {
  if (text.empty()) {
    line += kCopyNull;
  } else {
    AppendCopyField(line, text);
  }
}

void AppendMoment(std::string& line, const std::optional<std::int64_t>& epoch) {
  if (epoch) {
    line += IsoUtc(*epoch);
  } else {
    line += kCopyNull;
  }
}

// One change as a line of COPY's text format.
void AppendRow(std::string& line, const std::string& runId, const std::string& started, const ChangeRecord& c) {
  line += runId;
  line += '\t';
  line += started;
  line += '\t';
  line += KindName(c.kind);
  line += '\t';
  AppendCopyField(line, c.folder);
  line += '\t';
  AppendCopyField(line, c.name);
  line += '\t';
  AppendText(line, c.path);
  line += '\t';
  AppendSize(line, c.oldSize, c.kind != ChangeKind::Added);
  line += '\t';
  AppendSize(line, c.newSize, c.kind != ChangeKind::Deleted);
  line += '\t';
  AppendText(line, c.oldTime);
  line += '\t';
  AppendText(line, c.newTime);
  line += '\t';
  AppendMoment(line, c.oldEpoch);
  line += '\t';
  AppendMoment(line, c.newEpoch);
  line += '\n';
}

// The deleted or the added file a moved one stands for.
ChangeRecord HalfOfMove(const ChangeRecord& moved, ChangeKind kind) {
  ChangeRecord half = moved;
  half.kind = kind;
  if (kind == ChangeKind::Deleted) {
    half.folder = moved.oldFolder;
    half.path = moved.oldPath;
    half.newTime.clear();
    half.newEpoch.reset();
  } else {
    half.oldTime.clear();
    half.oldEpoch.reset();
  }
  half.oldFolder.clear();
  half.oldPath.clear();
  return half;
}

// One change as the rows the server keeps. A moved file goes as the deleted
// and the added file it stands for, as the report counts it: the server's
// sums by folder stay what they were, with no table of another shape.
void AppendChange(std::string& line, const std::string& runId, const std::string& started, const ChangeRecord& c) {
  if (c.kind != ChangeKind::Moved) {
    AppendRow(line, runId, started, c);
    return;
  }
  for (const ChangeKind half : {ChangeKind::Deleted, ChangeKind::Added}) {
    AppendRow(line, runId, started, HalfOfMove(c, half));
  }
}

// Sends one run in a transaction of its own. Returns false when the server
// held it already (another push sent it meanwhile).
bool SendRun(PgSession& db, FileSystem& fs, const std::string& machine, const std::string& drive, const HistoryRun& run,
             const RunSummary& summary) {
  EnsureMonthPartition(db, run.time);
  try {
    db.Exec("BEGIN");
    const PgRows inserted = db.Query(kInsertRun, RunParams(machine, drive, run, summary));
    if (inserted.Count() == 0) {
      db.Exec("ROLLBACK");
      return false;
    }
    const std::string runId = inserted.Text(0, 0);
    const std::string started = IsoUtc(run.time);
    // The changes go as they are read, in pieces of some 256 KB.
    constexpr std::size_t kPiece = std::size_t{256} << 10;
    std::string lines;
    lines.reserve(kPiece + 4096);
    db.BeginCopy(kCopyChanges);
    ReadChangesFile(ChangesSource(fs, run.path), [&](const ChangeRecord& change) {
      AppendChange(lines, runId, started, change);
      if (lines.size() >= kPiece) {
        db.PutCopy(lines);
        lines.clear();
      }
    });
    db.PutCopy(lines);
    db.EndCopy();
    db.Exec("COMMIT");
    return true;
  } catch (...) {
    db.RollBack();
    throw;
  }
}

}  // namespace

bool IsMachineName(std::string_view name) {
  return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
  });
}

std::string SystemMachineId() {
  for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::ifstream in(file);
    std::string id;
    if (in && std::getline(in, id) && IsMachineName(id)) return id;
  }
  return {};
}

std::vector<PushedDrive> PushHistory(PgSession& db, FileSystem& fs, const std::string& homePath,
                                     const std::string& machine, const std::vector<char>& letters) {
  EnsureFleetSchema(db);
  std::vector<PushedDrive> pushed;
  for (const char letter : letters) {
    PushedDrive d;
    d.letter = letter;
    const std::string drive = std::string(1, letter) + ':';
    const HistoryStore history(fs, homePath, letter);
    const std::vector<HistoryRun> runs = history.Runs();
    d.runs = runs.size();
    if (!runs.empty()) {
      const std::set<RunKey> there = RunsOnServer(db, machine, drive);
      for (const HistoryRun& run : runs) {
        if (there.contains({run.time, run.sequence})) {
          ++d.alreadyThere;
          continue;
        }
        std::optional<RunSummary> summary;
        try {
          summary = ReadSummary(ChangesSource(fs, run.path));
        } catch (const SystemError& e) {
          d.unreadable.push_back(e.Description());
          continue;
        }
        if (!summary) {
          d.unreadable.push_back("cannot read the changes file " + run.path +
                                 ": it has no summary (cut short, or not a changes file)");
          continue;
        }
        try {
          if (SendRun(db, fs, machine, drive, run, *summary)) {
            ++d.sent;
          } else {
            ++d.alreadyThere;
          }
        } catch (const SystemError& e) {
          // The file failed while it was read: its run was rolled back.
          d.unreadable.push_back(e.Description());
        }
      }
    }
    pushed.push_back(std::move(d));
  }
  return pushed;
}

}  // namespace quarro
