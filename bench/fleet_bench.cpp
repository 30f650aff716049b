// The fleet on a real PostgreSQL server (started by tests/fleet/servers.sh
// in a folder of its own under /tmp, socket only):
//  - push: `quarro-cli push` of a history of 1,000,000 change records (10
//    runs of 100,000 over 20,000 folders, written by the program's own
//    writer), paired with its floor run just before it: psql's \copy of the
//    same rows, in the same COPY format, into the same tables;
//  - growth: `quarro-cli growth --from --all-machines` over 10,000,000 rows
//    (the history copied on the server as ten machines), paired with its
//    floor: one sequential pass over the same rows that reads the columns the
//    sums read;
// and the server's size of the tables. Prints every round and the medians.
//
//   fleet_bench [--runs N] [--changes N] [--machines N] [--rounds N]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include "changes/changes_file.h"
#include "changes/history.h"
#include "engine/snapshot_record.h"
#include "engine/text_file.h"
#include "fleet/pg_session.h"
#include "platform/fixed_us_settings.h"
#include "platform/system_file_system.h"

namespace {

using namespace quarro;
using Clock = std::chrono::steady_clock;

struct Options {
  int runs = 10;
  int changes = 100000;  // a run
  int machines = 10;     // copies of the history on the server for growth
  int rounds = 3;
};

constexpr std::int64_t kFirstRun = 1793527200;  // 2026-11-01T10:00:00Z

// The pieces of a command, one after the other.
std::string Cat(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (const std::string_view piece : pieces) text += piece;
  return text;
}

// Stops the server and removes the work folder, at the end or on a failure.
std::string cleanup;

void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "fleet_bench: failed: %s\n", command.c_str());
    if (!cleanup.empty()) std::system(cleanup.c_str());
    std::exit(1);
  }
}

double Timed(const std::string& command) {
  const auto start = Clock::now();
  Run(command);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Folders as a walk records them, down to eight levels.
std::vector<std::string> MakeFolders(std::mt19937_64& rng, int count) {
  std::vector<std::string> texts;
  std::vector<int> depth;
  for (int i = 0; i < count; ++i) {
    std::string parent = "c:\\";
    int d = 1;
    if (i >= 40) {
      std::uniform_int_distribution<int> pick(0, i - 1);
      int p = pick(rng);
      while (depth[static_cast<std::size_t>(p)] >= 8) p = pick(rng);
      parent = texts[static_cast<std::size_t>(p)];
      d = depth[static_cast<std::size_t>(p)] + 1;
    }
    texts.push_back(parent + "folder" + std::to_string(i) + "\\");
    depth.push_back(d);
  }
  return texts;
}

// A history of `runs` runs of `changes` changes each (none for a skeleton,
// which has the same runs with no change).
void WriteHistory(const std::string& home, const Options& o, bool skeleton) {
  std::mt19937_64 rng(18);
  const std::vector<std::string> folders = MakeFolders(rng, 20000);
  const std::string folder = HistoryFolder(home, 'c');
  std::filesystem::create_directories(folder);
  chmod((home + "history").c_str(), 0700);
  chmod(folder.c_str(), 0700);
  FixedUsSettings regional;
  std::uniform_int_distribution<std::size_t> folderOf(0, folders.size() - 1);
  std::uniform_int_distribution<int> kindOf(0, 4);
  std::uniform_int_distribution<std::int64_t> sizeOf(0, 50'000'000);
  const std::string stamp = PadStamp("12/1/26 10:00:00 AM");
  for (int r = 0; r < o.runs; ++r) {
    const std::int64_t started = kFirstRun + std::int64_t{5} * 86400 * r;
    const std::string path = folder + HistoryFileName(started);
    SystemFileSystem fs;
    ChangesWriter writer("/", regional, fs, home + "changes.tmp");
    TextWriter out(path);
    writer.AddOutput(out);
    for (int i = 0; i < (skeleton ? 0 : o.changes); ++i) {
      ChangeNote note;
      note.kind = static_cast<ChangeKind>(kindOf(rng));
      note.folder = folders[folderOf(rng)];
      const std::string name = "file" + std::to_string(i) + ".dat";
      note.name = name;
      note.oldSize = note.kind == ChangeKind::Added ? 0 : sizeOf(rng);
      note.newSize = note.kind == ChangeKind::Deleted   ? 0
                     : note.kind == ChangeKind::Retimed ? note.oldSize
                                                        : sizeOf(rng);
      if (note.kind != ChangeKind::Added) note.oldStamp = stamp;
      if (note.kind != ChangeKind::Deleted) note.newStamp = stamp;
      writer.Changed(note);
    }
    RunSummary summary;
    summary.drive = "c:";
    summary.root = "/";
    summary.started = started;
    summary.snapshotBefore = started - 86400;
    summary.snapshotAfter = started + 60;
    writer.Finish(summary);
    out.Close();
    chmod(path.c_str(), 0600);
  }
}

std::string StateValue(const std::string& state, const std::string& name) {
  FILE* f = std::fopen(state.c_str(), "r");
  std::string value;
  char line[4096];
  while (f != nullptr && std::fgets(line, sizeof line, f) != nullptr) {
    std::string l = line;
    if (!l.empty() && l.back() == '\n') l.pop_back();
    if (l.rfind(name + "=", 0) == 0) value = l.substr(name.size() + 1);
  }
  if (f != nullptr) std::fclose(f);
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    const int v = std::atoi(argv[i + 1]);
    if (a == "--runs") o.runs = v;
    else if (a == "--changes") o.changes = v;
    else if (a == "--machines") o.machines = v;
    else if (a == "--rounds") o.rounds = v;
  }
  const std::string work = std::filesystem::temp_directory_path() / ("quarro-fleet-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(work);
  chmod(work.c_str(), 0755);
  const std::string state = work + "/servers.env";
  const std::string servers = std::string("bash ") + QUARRO_SOURCE_DIR + "/tests/fleet/servers.sh";
  cleanup = servers + " stop " + state + "; rm -rf " + work;
  Run(servers + " start-postgres " + state);
  const std::string socket = StateValue(state, "PG_SOCKET_DIR");
  const auto uri = [&socket](const std::string& db) {
    return "postgresql:///" + db + "?host=" + socket + "&user=postgres";
  };
  const std::string psql = "psql -X -q -v ON_ERROR_STOP=1 -h " + socket + " -U postgres ";
  const std::string cli = std::string(QUARRO_CLI) + " --quiet ";

  const std::string home = work + "/home/", skeleton = work + "/skeleton/";
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(skeleton);
  chmod(home.c_str(), 0700);
  chmod(skeleton.c_str(), 0700);
  WriteHistory(home, o, false);
  WriteHistory(skeleton, o, true);
  const long records = static_cast<long>(o.runs) * o.changes;
  std::printf("history: %d runs of %d changes (%ld records), %.0f MB of JSON Lines\n", o.runs, o.changes, records,
              [&home] {
                double bytes = 0;
                for (const auto& e : std::filesystem::recursive_directory_iterator(home)) {
                  if (e.is_regular_file()) bytes += static_cast<double>(e.file_size());
                }
                return bytes / 1e6;
              }());

  // The rows in COPY's format, from a push that is not timed.
  Run(psql + "-d postgres -c 'CREATE DATABASE warm'");
  Run(cli + "--home " + home + " push --machine bench --to '" + uri("warm") + "'");
  const std::string dump = work + "/changes.copy";
  Run(psql + "-d warm -c '\\copy (SELECT * FROM quarro_changes) TO " + dump + "'");

  std::vector<double> floors, pushes;
  for (int r = 0; r < o.rounds; ++r) {
    const std::string f = "floor" + std::to_string(r), p = "push" + std::to_string(r);
    Run(Cat({psql, "-d postgres -c 'CREATE DATABASE ", f, "' -c 'CREATE DATABASE ", p, "'"}));
    // The same tables, partitions and runs, then the rows by \copy.
    Run(Cat({cli, "--home ", skeleton, " push --machine bench --to '", uri(f), "'"}));
    Run(Cat({psql, "-d ", f, " -c 'CHECKPOINT'"}));
    floors.push_back(Timed(Cat({psql, "-d ", f, " -c '\\copy quarro_changes FROM ", dump, "'"})));
    Run(Cat({psql, "-d ", p, " -c 'CHECKPOINT'"}));
    pushes.push_back(Timed(Cat({cli, "--home ", home, " push --machine bench --to '", uri(p), "'"})));
    std::printf("push round %d: floor (\\copy) %.2f s, quarro-cli push %.2f s, %.2fx\n", r + 1, floors.back(),
                pushes.back(), pushes.back() / floors.back());
    Run(Cat({psql, "-d postgres -c 'DROP DATABASE ", f, "' -c 'DROP DATABASE ", p, "'"}));
  }
  std::printf("push of %ld records: median %.2f s (%.0f records/s), floor %.2f s: %.2fx the floor\n", records,
              Median(pushes), static_cast<double>(records) / Median(pushes), Median(floors),
              Median(pushes) / Median(floors));

  // Ten machines' copies of the history on the server.
  for (int m = 1; m < o.machines; ++m) {
    const std::string machine = "bench" + std::to_string(m);
    const std::string sql = Cat(
        {"WITH runs AS (INSERT INTO quarro_runs (machine, drive, started, sequence, root, snapshot_before, "
         "snapshot_after, duration_seconds, complete, baseline_damaged, added_bytes, deleted_bytes, changed_bytes, "
         "net_bytes, added_files, deleted_files, grew_files, shrunk_files, retimed_files) SELECT '",
         machine,
         "', drive, started, sequence, root, snapshot_before, snapshot_after, duration_seconds, complete, "
         "baseline_damaged, added_bytes, deleted_bytes, changed_bytes, net_bytes, added_files, deleted_files, "
         "grew_files, shrunk_files, retimed_files FROM quarro_runs WHERE machine = 'bench' RETURNING run_id, "
         "started) INSERT INTO quarro_changes SELECT n.run_id, c.started, c.kind, c.folder, c.name, c.path, "
         "c.old_size, c.new_size, c.old_time, c.new_time, c.old_time_iso, c.new_time_iso FROM quarro_changes c "
         "JOIN quarro_runs o ON o.run_id = c.run_id AND o.machine = 'bench' JOIN runs n ON n.started = o.started"});
    Run(Cat({psql, "-d warm -c \"", sql, "\""}));
  }
  Run(psql + "-d warm -c 'VACUUM ANALYZE'");
  PgSession db(uri("warm"));
  const std::string rows = db.Query("SELECT count(*) FROM quarro_changes").Text(0, 0);
  const std::string size = db.Query(
                                 "SELECT pg_size_pretty(sum(pg_total_relation_size(inhrelid))) FROM pg_inherits "
                                 "WHERE inhparent = 'quarro_changes'::regclass")
                               .Text(0, 0);
  const std::string runsSize = db.Query("SELECT pg_size_pretty(pg_total_relation_size('quarro_runs'))").Text(0, 0);
  std::printf("server: %s change rows, the changes' tables %s with their index, the runs' %s\n", rows.c_str(),
              size.c_str(), runsSize.c_str());

  std::vector<double> scanFloors, everything, newest;
  const std::string floorQuery = Cat({psql,
                                      "-d warm -o /dev/null -c 'SELECT sum(coalesce(new_size, 0) - "
                                      "coalesce(old_size, 0)), sum(length(folder)), count(*) FROM quarro_changes'"});
  const std::string growth = Cat({cli, "growth --from '", uri("warm"), "' --all-machines"});
  const std::string growthSince = growth + " --since 2026-01-01 >/dev/null";
  const std::string growthNewest = growth + " >/dev/null";
  for (int r = 0; r < o.rounds; ++r) {
    scanFloors.push_back(Timed(floorQuery));
    everything.push_back(Timed(growthSince));
    newest.push_back(Timed(growthNewest));
    std::printf("growth round %d: floor (one pass) %.2f s, --since (every row) %.2f s, %.2fx; newest runs %.2f s\n",
                r + 1, scanFloors.back(), everything.back(), everything.back() / scanFloors.back(), newest.back());
  }
  std::printf("growth over %s rows: median %.2f s, floor %.2f s: %.2fx; the newest run of each machine %.2f s\n",
              rows.c_str(), Median(everything), Median(scanFloors), Median(everything) / Median(scanFloors),
              Median(newest));
  Run(cleanup);
  return 0;
}
