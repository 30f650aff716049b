// Many machines' histories in a real PostgreSQL server (started by
// tests/fleet/servers.sh as a ctest fixture, on a socket in a folder of its
// own): the real quarro-cli pushes them, pushes again without duplicates,
// and the server's growth equals the local growth of every machine; a
// server that refuses the connection, a wrong password, a server stopped
// half way and a database without tables each end as they should.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "changes/changes_file.h"
#include "changes/growth.h"
#include "changes/history.h"
#include "engine/snapshot_record.h"
#include "engine/text_file.h"
#include "fleet/pg_session.h"
#include "fleet/server_growth.h"
#include "platform/fixed_us_settings.h"
#include "platform/system_file_system.h"
#include "tests/cli/cli_runner.h"
#include "tests/support/temp_tree.h"

namespace quarro {
namespace {

using test::CliResult;
using test::RunCli;

// A NAME=VALUE line of the state file the fixture's setup wrote.
std::string ServerValue(const char* variable, const std::string& name) {
  const char* file = std::getenv(variable);
  if (file == nullptr) return {};
  std::ifstream in(file);
  std::string line, value;
  while (std::getline(in, line)) {
    if (line.rfind(name + "=", 0) == 0) value = line.substr(name.size() + 1);
  }
  return value;
}

std::string SocketDir() { return ServerValue("QUARRO_TEST_POSTGRES", "PG_SOCKET_DIR"); }

std::string Uri(const std::string& db, const std::string& socketDir = SocketDir(),
                const std::string& user = "postgres") {
  return "postgresql:///" + db + "?host=" + socketDir + "&user=" + user;
}

// A database of its own for each test, on the fixture's server.
std::string FreshDatabase(const std::string& socketDir = SocketDir(), const std::string& owner = "postgres") {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("t_") + info->name();
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  PgSession admin(Uri("postgres", socketDir));
  admin.Exec("DROP DATABASE IF EXISTS " + name);
  admin.Exec("CREATE DATABASE " + name + " OWNER " + owner);
  return name;
}

class Server : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SocketDir().empty()) GTEST_FAIL() << "no PostgreSQL: these tests run under ctest, whose fixture starts it";
  }
};

// One change of a generated run.
struct Change {
  ChangeKind kind;
  std::string folder;
  std::string name;
  std::int64_t oldSize, newSize;
  bool moved = false;  // one of a deleted and an added file that share their name, size and time
};

// Writes a run into a data folder's history with the program's own changes
// writer, as an update run leaves it. Returns its path.
std::string WriteRun(const std::string& home, char letter, std::int64_t started, const std::vector<Change>& changes,
                     bool damaged = false) {
  const std::string folder = HistoryFolder(home, letter);
  std::filesystem::create_directories(folder);
  chmod((home + "history").c_str(), 0700);
  chmod(folder.c_str(), 0700);
  std::string path = folder + HistoryFileName(started);
  FixedUsSettings regional;
  SystemFileSystem fs;
  ChangesWriter writer("/srv/" + std::string(1, letter), regional, fs, home + "changes.tmp");
  TextWriter out(path);
  writer.AddOutput(out);
  const std::string oldStamp = PadStamp("11/2/26 9:15:00 AM");
  const std::string newStamp = PadStamp("12/1/26 10:00:00 AM");
  for (const Change& c : changes) {
    ChangeNote note;
    note.kind = c.kind;
    note.folder = c.folder;
    note.name = c.name;
    note.oldSize = c.oldSize;
    note.newSize = c.newSize;
    if (c.kind != ChangeKind::Added) note.oldStamp = c.moved ? newStamp : oldStamp;
    if (c.kind != ChangeKind::Deleted) note.newStamp = newStamp;
    writer.Changed(note);
  }
  RunSummary summary;
  summary.drive = std::string(1, letter) + ':';
  summary.root = "/srv/" + std::string(1, letter);
  summary.snapshotBefore = started - 86400;
  summary.snapshotAfter = started + 90;
  summary.started = started;
  summary.durationSeconds = 1.25;
  if (damaged) summary.baselineDamagedAt = 17;
  writer.Finish(summary);
  out.Close();
  chmod(path.c_str(), 0600);
  return path;
}

// The changes of a run: folders a few levels deep, every kind, files moved
// from one folder to another, and names that COPY must escape.
std::vector<Change> GeneratedChanges(std::mt19937& random, char letter, std::size_t count) {
  const std::string drive = std::string(1, letter) + ":\\";
  const std::vector<std::string> folders = {
      drive,
      drive + "home\\",
      drive + "home\\ann\\",
      drive + "home\\ann\\photos\\2026\\",
      drive + "home\\bob\\src\\lib\\",
      drive + "home\\bob\\src\\lib\\deep\\er\\",
      drive + "var\\log\\",
      drive + "var\\lib\\pg\\base\\",
      drive + "tmp\\build\\obj\\",
      drive + "srv\\data\\\xc3\xa9t\xc3\xa9\\",
  };
  std::vector<Change> changes;
  std::uniform_int_distribution<std::size_t> folderOf(0, folders.size() - 1);
  std::uniform_int_distribution<int> kindOf(0, 4);
  std::uniform_int_distribution<std::int64_t> sizeOf(0, 5'000'000);
  // `count` changes: a moved file is two of them, its deleted and its added file.
  for (std::size_t i = 0; changes.size() < count; ++i) {
    if (i % 23 == 5 && changes.size() + 2 <= count) {
      const std::size_t from = folderOf(random);
      const std::size_t to = (from + 1 + folderOf(random) % (folders.size() - 1)) % folders.size();
      const std::string name = "moved" + std::to_string(i) + (i % 2 == 0 ? "\twith a tab" : ".dat");
      const std::int64_t size = sizeOf(random);
      changes.push_back(Change{ChangeKind::Deleted, folders[from], name, size, 0, true});
      changes.push_back(Change{ChangeKind::Added, folders[to], name, 0, size, true});
      continue;
    }
    Change c;
    c.kind = static_cast<ChangeKind>(kindOf(random));
    c.folder = folders[folderOf(random)];
    c.name = "f" + std::to_string(i) + (i % 17 == 0 ? "\twith a tab" : i % 19 == 0 ? "back\\slash\r" : ".dat");
    c.oldSize = c.kind == ChangeKind::Added ? 0 : sizeOf(random);
    c.newSize = c.kind == ChangeKind::Deleted   ? 0
                : c.kind == ChangeKind::Retimed ? c.oldSize
                : c.kind == ChangeKind::Grew    ? c.oldSize + 1 + sizeOf(random)
                : c.kind == ChangeKind::Shrunk  ? c.oldSize / 2
                                                : sizeOf(random);
    if (c.kind == ChangeKind::Shrunk && c.oldSize == 0) c.kind = ChangeKind::Retimed;
    changes.push_back(std::move(c));
  }
  return changes;
}

constexpr std::int64_t kFirstRun = 1793527200;               // 2026-11-01T10:00:00Z
constexpr std::int64_t kRunEvery = std::int64_t{9} * 86400;  // so that the runs of five reach December

// Twenty machines, each with its data folder and history: three to five
// runs of drive c:, a d: on every fourth, a run whose old snapshot
// was damaged on some.
struct Fleet {
  struct Machine {
    std::string name;
    std::unique_ptr<test::TempTree> home;
    std::map<char, std::vector<std::pair<std::int64_t, std::string>>> runs;  // drive: (start, file)
  };
  std::vector<Machine> machines;

  explicit Fleet(int count) {
    std::mt19937 random(20261218);
    for (int m = 0; m < count; ++m) {
      Machine machine;
      machine.name = "m" + std::string(m < 10 ? "0" : "") + std::to_string(m);
      machine.home = std::make_unique<test::TempTree>();
      const std::string home = machine.home->Root() + "/";
      for (const char letter : m % 4 == 0 ? std::string("cd") : std::string("c")) {
        for (int k = 0; k < 3 + m % 3; ++k) {
          const std::int64_t started = kFirstRun + k * kRunEvery + std::int64_t{60} * m;
          const bool damaged = m % 7 == 3 && k == 1;
          machine.runs[letter].emplace_back(
              started,
              WriteRun(home, letter, started, GeneratedChanges(random, letter, 20 + (m * 37 + k * 11) % 180), damaged));
        }
      }
      machines.push_back(std::move(machine));
    }
  }

  // The local growth of one machine's drive since a moment, as `growth` sums it.
  GrowthTree LocalGrowth(const Machine& machine, char letter, std::int64_t since) const {
    GrowthTree tree;
    LeftOutRuns leftOut;
    for (const auto& [started, file] : machine.runs.at(letter)) {
      if (started >= since) AddRun(tree, file, leftOut);
    }
    return tree;
  }
};

std::vector<std::string> Push(const Fleet::Machine& machine, const std::string& uri) {
  const CliResult r = RunCli({"--home", machine.home->Root(), "push", "--to", uri, "--machine", machine.name});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.find(" (machine")));
  return lines;
}

std::int64_t Count(PgSession& db, const std::string& sql) { return db.Query(sql).Number(0, 0); }

void ExpectSameFigures(const GrowthFigures& a, const GrowthFigures& b, const std::string& where) {
  EXPECT_EQ(a.grewBytes, b.grewBytes) << where;
  EXPECT_EQ(a.shrankBytes, b.shrankBytes) << where;
  EXPECT_EQ(a.filesAdded, b.filesAdded) << where;
  EXPECT_EQ(a.filesDeleted, b.filesDeleted) << where;
  EXPECT_EQ(a.filesChanged, b.filesChanged) << where;
}

// The lines after the first (the heading, which names where the runs came from).
std::string AfterHeading(const std::string& out) { return out.substr(out.find('\n') + 1); }

TEST_F(Server, TwentyMachinesPushTwiceAndSumAsEachMachineLocally) {
  const std::string uri = Uri(FreshDatabase());
  const Fleet fleet(20);
  for (const auto& machine : fleet.machines) {
    const std::vector<std::string> lines = Push(machine, uri);
    ASSERT_EQ(lines.size(), machine.runs.size());
    const std::size_t runs = machine.runs.at('c').size();
    EXPECT_EQ(lines[0], "c: " + std::to_string(runs) + " runs sent, 0 runs already there");
  }
  PgSession db(uri);
  const std::int64_t runs = Count(db, "SELECT count(*) FROM quarro_runs");
  const std::int64_t changes = Count(db, "SELECT count(*) FROM quarro_changes");
  // Every run whole: as many change rows as its summary counts.
  EXPECT_EQ(Count(db,
                  "SELECT count(*) FROM quarro_runs r WHERE added_files + deleted_files + grew_files + shrunk_files + "
                  "retimed_files <> (SELECT count(*) FROM quarro_changes c WHERE c.run_id = r.run_id)"),
            0);
  // A moved file arrives as the deleted and the added file it stands for,
  // which every sum below counts as before.
  const std::int64_t movedDeleted = Count(
      db, "SELECT count(*) FROM quarro_changes WHERE name LIKE 'moved%' AND kind = 'deleted'");
  EXPECT_GT(movedDeleted, 0);
  EXPECT_EQ(Count(db, "SELECT count(*) FROM quarro_changes WHERE name LIKE 'moved%' AND kind = 'added'"), movedDeleted);
  EXPECT_EQ(Count(db, "SELECT count(*) FROM quarro_changes WHERE name LIKE 'moved%'"), 2 * movedDeleted);
  std::int64_t movedLines = 0;  // the histories hold each as one line
  for (const auto& machine : fleet.machines) {
    for (const auto& [letter, files] : machine.runs) {
      for (const auto& run : files) movedLines += ReadSummary(run.second).value().movedFiles;
    }
  }
  EXPECT_EQ(movedLines, movedDeleted);
  // Names COPY must escape arrive as they were written.
  EXPECT_GT(Count(db, "SELECT count(*) FROM quarro_changes WHERE strpos(name, E'\\twith a tab') > 0"), 0);
  EXPECT_GT(Count(db, "SELECT count(*) FROM quarro_changes WHERE strpos(name, E'back\\\\slash\\r') > 0"), 0);
  EXPECT_GT(Count(db, "SELECT count(*) FROM quarro_changes WHERE strpos(folder, E'\\\\\u00e9t\u00e9\\\\') > 0"), 0);
  EXPECT_EQ(Count(db, "SELECT count(*) FROM pg_inherits WHERE inhparent = 'quarro_changes'::regclass"), 2);

  for (const auto& machine : fleet.machines) {
    const std::vector<std::string> again = Push(machine, uri);
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again[0], "c: 0 runs sent, " + std::to_string(machine.runs.at('c').size()) + " runs already there");
  }
  EXPECT_EQ(Count(db, "SELECT count(*) FROM quarro_runs"), runs);
  EXPECT_EQ(Count(db, "SELECT count(*) FROM quarro_changes"), changes);

  // The server's tree of every machine since the second day: below each
  // machine, each drive's tree is the local one, node for node.
  const std::int64_t since = kFirstRun + kRunEvery - 3600;
  ServerGrowthRequest request;
  request.allMachines = true;
  request.since = since;
  request.depth = 64;
  const ServerGrowth server = QueryServerGrowth(db, request);
  EXPECT_EQ(server.machines, 20U);
  EXPECT_EQ(server.damaged, 3U);  // m03, m10 and m17 found their old snapshot damaged in their second run
  GrowthFigures total;
  std::size_t nodes = 1;
  for (const auto& machine : fleet.machines) {
    ++nodes;
    for (const auto& [letter, files] : machine.runs) {
      const GrowthTree local = fleet.LocalGrowth(machine, letter, since);
      nodes += local.Nodes().size();
      const std::string above = std::string(kAllMachinesRoot) + "\\" + machine.name + "\\";
      for (const GrowthTree::Node& node : local.Nodes()) {
        const int there = server.tree.Find(above + node.folder);
        ASSERT_GE(there, 0) << above + node.folder;
        ExpectSameFigures(server.tree.Nodes()[static_cast<std::size_t>(there)].figures, node.figures,
                          above + node.folder);
      }
      total.grewBytes += local.Root().figures.grewBytes;
      total.shrankBytes += local.Root().figures.shrankBytes;
      total.filesAdded += local.Root().figures.filesAdded;
      total.filesDeleted += local.Root().figures.filesDeleted;
      total.filesChanged += local.Root().figures.filesChanged;
    }
  }
  EXPECT_EQ(server.tree.Nodes().size(), nodes);
  ExpectSameFigures(server.tree.Root().figures, total, "every machine");

  // The printed tree of one machine's drive is the local growth's, to the
  // character: the server cuts the folders at the depth shown.
  const auto& m05 = fleet.machines[5];
  const std::string sinceText = IsoUtc(since);
  for (const std::vector<std::string>& cut : {std::vector<std::string>{}, {"--depth", "1"}, {"--top", "2"}}) {
    std::vector<std::string> local = {"--home", m05.home->Root(), "--drive", "c=" + m05.home->Root(), "growth",
                                      "c:",     "--since",        sinceText};
    local.insert(local.end(), cut.begin(), cut.end());
    std::vector<std::string> remote = {"growth", "c:", "--from", uri, "--machine", m05.name, "--since", sinceText};
    remote.insert(remote.end(), cut.begin(), cut.end());
    const CliResult l = RunCli(local);
    const CliResult r = RunCli(remote);
    ASSERT_EQ(l.status, 0) << l.err;
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(AfterHeading(r.out), AfterHeading(l.out));
    EXPECT_EQ(r.out.rfind(
                  "Growth of c: of machine m05 in " + std::to_string(m05.runs.at('c').size() - 1) + " runs since ", 0),
              0U)
        << r.out;
  }

  // Every machine's printed tree: the machines are the first level, the
  // damaged runs are said.
  const CliResult all = RunCli(
      {"growth", "--from", uri, "--all-machines", "--since", sinceText, "--depth", "1", "--top", "30"});
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_NE(all.out.find("3 runs left out: their old snapshots were damaged"), std::string::npos) << all.out;
  for (const auto& machine : fleet.machines) {
    EXPECT_NE(all.out.find("  " + machine.name + "\\\n"), std::string::npos) << machine.name;
  }
}

// The servers.sh of the tests, for a server of a test's own.
std::string ServersScript() { return std::string(QUARRO_SOURCE_DIR) + "/tests/fleet/servers.sh"; }

int Servers(const std::string& action, const std::string& state) {
  return std::system(("bash " + ServersScript() + " " + action + " " + state).c_str());
}

// A server stopped while a push sends its runs: every run the server kept
// is whole, the push says the connection was lost (7), and the next push
// sends the rest.
TEST_F(Server, APushStoppedHalfWayLeavesWholeRunsAndTheNextOneCatchesUp) {
  test::TempTree own;
  const std::string state = own.Path("servers.env");
  ASSERT_EQ(Servers("start-postgres", state), 0);
  struct Stop {
    std::string state;
    ~Stop() { Servers("stop", state); }
  } stop{state};
  std::ifstream in(state);
  std::string socketDir;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("PG_SOCKET_DIR=", 0) == 0) socketDir = line.substr(14);
  }
  const std::string uri = Uri(FreshDatabase(socketDir), socketDir);

  test::TempTree home;
  std::mt19937 random(7);
  constexpr int kRuns = 6;
  constexpr int kChanges = 25'000;  // a run: enough for the server to stop before the last is sent
  for (int k = 0; k < kRuns; ++k) {
    WriteRun(home.Root() + "/", 'c', kFirstRun + k * kRunEvery, GeneratedChanges(random, 'c', kChanges));
  }

  const std::string out = own.Path("push.out"), err = own.Path("push.err");
  const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const pid_t push = test::StartCli({"--home", home.Root(), "push", "--to", uri, "--machine", "m1"}, outFd, errFd);
  ASSERT_GT(push, 0);
  {
    // Once the first run is in, the server stops at once.
    PgSession watch(uri);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < giveUp) {
      const PgRows there = watch.Query("SELECT to_regclass('quarro_runs') IS NOT NULL");
      if (there.Text(0, 0) == "t" && Count(watch, "SELECT count(*) FROM quarro_runs") > 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ASSERT_EQ(Servers("halt", state), 0);
  const int status = test::WaitForCli(push);
  close(outFd);
  close(errFd);
  ASSERT_EQ(status, 7) << test::ReadFileBytes(err);
  EXPECT_NE(test::ReadFileBytes(err).find("quarro-cli: "), std::string::npos);

  ASSERT_EQ(Servers("resume", state), 0);
  PgSession db(uri);
  const std::int64_t kept = Count(db, "SELECT count(*) FROM quarro_runs");
  EXPECT_GE(kept, 1);
  EXPECT_LT(kept, kRuns);
  const char* partial =
      "SELECT count(*) FROM quarro_runs r WHERE added_files + deleted_files + grew_files + shrunk_files + "
      "retimed_files <> (SELECT count(*) FROM quarro_changes c WHERE c.run_id = r.run_id)";
  EXPECT_EQ(Count(db, partial), 0);
  EXPECT_EQ(Count(db, "SELECT count(*) FROM quarro_changes"), kept * kChanges);

  const CliResult again = RunCli({"--home", home.Root(), "push", "--to", uri, "--machine", "m1"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out.substr(0, again.out.find(" (")), "c: " + std::to_string(kRuns - kept) + " runs sent, " +
                                                           std::to_string(kept) + (kept == 1 ? " run" : " runs") +
                                                           " already there");
  EXPECT_EQ(Count(db, "SELECT count(*) FROM quarro_runs"), kRuns);
  EXPECT_EQ(Count(db, partial), 0);
}

// Each way of not reaching the tables has its own status and a clear
// message, and no message shows a password.
TEST_F(Server, ServersThatCannotBeUsedSayWhyWithTheirOwnStatus) {
  const std::string db = FreshDatabase(SocketDir(), ServerValue("QUARRO_TEST_POSTGRES", "PG_PASSWORD_ROLE"));
  const std::string role = ServerValue("QUARRO_TEST_POSTGRES", "PG_PASSWORD_ROLE");
  const std::string password = ServerValue("QUARRO_TEST_POSTGRES", "PG_PASSWORD");
  test::TempTree home, nowhere;
  WriteRun(home.Root() + "/", 'c', kFirstRun, {{ChangeKind::Added, "c:\\a\\", "x", 0, 4096}});
  const std::string passfile = home.Path("pgpass");
  test::WriteFileBytes(passfile, "*:*:*:" + role + ":" + password + "\n");
  chmod(passfile.c_str(), 0600);
  const std::string withPassword = "postgresql://" + role + ":" + password + "@/" + db + "?host=" + SocketDir();
  const std::string wrongPassword = "postgresql://" + role + ":not-the-s3cret@/" + db + "?host=" + SocketDir();
  // The password the URI does not give comes from PGPASSFILE, as for any
  // libpq program.
  const std::string noPassword = "postgresql://" + role + "@/" + db + "?host=" + SocketDir();
  setenv("PGPASSFILE", passfile.c_str(), 1);

  struct Case {
    std::string name;
    std::vector<std::string> command;
    int status;
    std::string says;
  };
  const std::vector<std::string> push = {"--home", home.Root(), "push", "--machine", "lab-1", "--to"};
  const auto with = [](std::vector<std::string> a, const std::string& b) {
    a.push_back(b);
    return a;
  };
  const Case cases[] = {
      {"no tables yet", {"growth", "--from", Uri(db), "--all-machines"}, 8, "has no tables of quarro-cli's"},
      {"no server", with(push, Uri(db, nowhere.Root())), 7, "cannot connect to the server"},
      {"wrong password", with(push, wrongPassword), 7, "password authentication failed"},
      {"not a URI", with(push, "postgresql://u:not-the-s3cret@[::1/db"), 2, "not a PostgreSQL URI"},
      {"password in the URI", with(push, withPassword), 0, "c: 1 run sent"},
      {"password file", with(push, noPassword), 0, "c: 0 runs sent, 1 run already there"},
      {"the server's sums", {"growth", "--from", noPassword, "--machine", "lab-1"}, 0, "+1      -0      ~0      a\\\n"},
      {"a machine name with a blank", {"growth", "--from", noPassword, "--machine", "lab 1"}, 2, "--machine takes"},
  };
  for (const Case& c : cases) {
    const CliResult r = RunCli(c.command);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << c.name << "\n" << r.out << r.err;
    EXPECT_EQ((r.out + r.err).find("s3cret"), std::string::npos) << c.name;
    EXPECT_EQ((r.out + r.err).find(password), std::string::npos) << c.name;
  }

  unsetenv("PGPASSFILE");

  // Tables of another schema version are not written to.
  PgSession admin(Uri(db));
  admin.Exec("UPDATE quarro_schema SET version = 99");
  const CliResult other = RunCli(with(push, withPassword));
  EXPECT_EQ(other.status, 8) << other.err;
  EXPECT_NE(other.err.find("schema version 99"), std::string::npos) << other.err;
}

// The shipped service's steps after a run, as systemd runs them: with the
// environment file's variables set they push the drive and write the
// figures; without them they do nothing and succeed.
TEST_F(Server, TheServiceStepsAfterARunPushAndWriteTheFiguresWhenAsked) {
  std::ifstream unit(std::string(QUARRO_SOURCE_DIR) + "/packaging/quarro-update@.service.in");
  std::vector<std::string> steps;
  for (std::string line; std::getline(unit, line);) {
    const std::string key = "ExecStopPost=-";
    if (line.rfind(key, 0) != 0) continue;
    std::string command = line.substr(key.size());
    // What systemd makes of the line for quarro-update@c.service.
    for (std::size_t at = command.find("$$"); at != std::string::npos; at = command.find("$$", at + 1)) {
      command.erase(at, 1);
    }
    for (std::size_t at = command.find("%i"); at != std::string::npos; at = command.find("%i", at)) {
      command.replace(at, 2, "c");
    }
    const std::string bin = "@CMAKE_INSTALL_FULL_BINDIR@/quarro-cli";
    command.replace(command.find(bin), bin.size(), QUARRO_CLI);
    steps.push_back(command);
  }
  ASSERT_EQ(steps.size(), 2U);

  const std::string uri = Uri(FreshDatabase());
  test::TempTree home, textfile;
  WriteRun(home.Root() + "/", 'c', kFirstRun, {{ChangeKind::Added, "c:\\a\\", "x", 0, 4096}});
  setenv("QUARRO_HOME", home.Root().c_str(), 1);
  unsetenv("QUARRO_PUSH_TO");
  unsetenv("QUARRO_TEXTFILE_DIR");
  for (const std::string& step : steps) EXPECT_EQ(std::system(step.c_str()), 0) << step;
  EXPECT_FALSE(std::filesystem::exists(textfile.Path("quarro.prom")));

  setenv("QUARRO_PUSH_TO", uri.c_str(), 1);
  setenv("QUARRO_MACHINE", "svc-1", 1);
  setenv("QUARRO_TEXTFILE_DIR", textfile.Root().c_str(), 1);
  for (const std::string& step : steps) EXPECT_EQ(std::system(step.c_str()), 0) << step;
  for (const char* name : {"QUARRO_HOME", "QUARRO_PUSH_TO", "QUARRO_MACHINE", "QUARRO_TEXTFILE_DIR"}) unsetenv(name);
  PgSession db(uri);
  EXPECT_EQ(Count(db, "SELECT count(*) FROM quarro_runs WHERE machine = 'svc-1' AND drive = 'c:'"), 1);
  EXPECT_NE(test::ReadFileBytes(textfile.Path("quarro.prom")).find("quarro_run_net_bytes{drive=\"c:\"} 4096\n"),
            std::string::npos);
}

// A history file cut short (no summary) is no whole run: it is named and
// left unsent, the others go, and the status says the push is not whole.
TEST_F(Server, AHistoryFileCutShortIsNamedAndLeftUnsent) {
  const std::string uri = Uri(FreshDatabase());
  test::TempTree home;
  WriteRun(home.Root() + "/", 'c', kFirstRun, {{ChangeKind::Added, "c:\\a\\", "x", 0, 4096}});
  const std::string cut = WriteRun(home.Root() + "/", 'c', kFirstRun + kRunEvery,
                                   {{ChangeKind::Deleted, "c:\\a\\", "x", 4096, 0}});
  const std::string bytes = test::ReadFileBytes(cut);
  test::WriteFileBytes(cut, bytes.substr(0, bytes.find("{\"summary\"")));

  const CliResult r = RunCli({"--home", home.Root(), "push", "--to", uri, "--machine", "lab-2"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find(" (")), "c: 1 run sent, 0 runs already there");
  EXPECT_NE(r.err.find(cut + ": it has no summary"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("; not sent"), std::string::npos) << r.err;
  PgSession db(uri);
  EXPECT_EQ(Count(db, "SELECT count(*) FROM quarro_runs"), 1);
}

}  // namespace
}  // namespace quarro
