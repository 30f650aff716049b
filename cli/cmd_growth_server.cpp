// growth --from URI: where the space went on many machines. A PostgreSQL
// server that the machines push their histories to sums the changes by
// folder (fleet/server_growth.h); the tree prints as the local growth's.
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "changes/growth.h"
#include "cli/change_text.h"
#include "cli/cli.h"
#include "cli/fleet_cli.h"
#include "cli/growth_text.h"
#include "cli/terminal_text.h"
#include "fleet/server_growth.h"
#include "platform/drives.h"

namespace quarro::cli {
namespace {

struct ServerGrowthOptions {
  std::string from;
  std::optional<std::string> machine;
  bool allMachines = false;
  std::optional<char> drive;
  std::optional<std::string> since;
  int depth = 3;
  int top = 10;
};

// Returns kExitOk, or the status of a usage error it printed.
int ParseServerGrowthOptions(const std::vector<std::string>& args, ServerGrowthOptions& o) {
  bool from = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--all-machines") {
      o.allMachines = true;
    } else if (a == "--from" || a == "--machine" || a == "--since" || a == "--depth" || a == "--top") {
      if (i + 1 >= args.size()) return UsageError(a + " needs a value");
      const std::string& v = args[++i];
      if (a == "--from") {
        o.from = v;
        from = true;
      } else if (a == "--machine") {
        o.machine = v;
      } else if (a == "--since") {
        o.since = v;
      } else {
        const int least = a == "--depth" ? 0 : 1;
        const std::optional<int> n = ReadCount(v, least);
        if (!n) return CountUsageError(a, least, v);
        (a == "--depth" ? o.depth : o.top) = *n;
      }
    } else if (!a.empty() && a[0] == '-') {
      return UsageError("growth --from has no option " + a);
    } else if (const auto letter = ParseDriveLetter(a); letter && !o.drive) {
      o.drive = *letter;
    } else {
      return UsageError(letter ? "growth takes one drive" : "not a drive letter: " + a);
    }
  }
  if (!from) return UsageError("growth --from needs a URI");
  if (o.machine && o.allMachines) return UsageError("growth takes --machine or --all-machines, not both");
  return kExitOk;
}

std::string Runs(std::size_t n) { return std::to_string(n) + (n == 1 ? " run" : " runs"); }

}  // namespace

int RunServerGrowth(Context& ctx, const std::vector<std::string>& args) {
  ServerGrowthOptions o;
  if (const int status = ParseServerGrowthOptions(args, o); status != kExitOk) return status;
  ServerGrowthRequest request;
  request.allMachines = o.allMachines;
  request.depth = o.depth;
  if (!o.allMachines) {
    const std::optional<std::string> machine = MachineName(o.machine);
    if (!machine) return o.machine ? kExitUsage : kExitFailed;
    request.machine = *machine;
  }
  if (o.drive) request.drive = DriveName(*o.drive);
  if (o.since) {
    request.since = ParseSince(*o.since, std::time(nullptr));
    if (!request.since) {
      return UsageError("--since takes a span such as 7d, 12h or 2w, a date such as 2026-12-01 or an ISO time, not " +
                        *o.since);
    }
  }

  ServerGrowth growth;
  std::string where;
  try {
    PgSession db(o.from);
    where = db.Where();
    growth = QueryServerGrowth(db, request);
  } catch (const ServerError& e) {
    return ServerFailed(e);
  }

  // "c: of lab-01", "lab-01", "every machine"
  std::string what = o.allMachines ? "every machine" : request.machine;
  if (request.drive) what = *request.drive + (o.allMachines ? " of " : " of machine ") + what;
  const std::string last = growth.newest ? "the last " + LocalTimeText(*growth.newest) : "";
  std::string period = request.since ? "in " + Runs(growth.runs) + " since " + LocalTimeText(*request.since)
                                     : "in the newest run of each drive";
  if (growth.newest) period += request.since ? " (" + last + ")" : " (" + Runs(growth.runs) + ", " + last + ")";
  if (growth.damaged > 0) period += "; " + DamagedLeftOutText(growth.damaged);
  if (growth.runs == 0 && growth.damaged == 0) {
    PutLine(stdout, "No run of " + what + " in " + where +
                        (request.since ? " since " + LocalTimeText(*request.since) : std::string()) + ".");
    return kExitOk;
  }
  if (NothingChanged(growth.tree)) {
    PutLine(stdout, "No file changed on " + what + " " + period + ".");
    return kExitOk;
  }
  PutLine(stdout, "Growth of " + what + " " + period + ", from " + where);
  PrintGrowthTree(ctx, growth.tree, o.depth, o.top);
  return kExitOk;
}

}  // namespace quarro::cli
