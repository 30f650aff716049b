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

std::string Runs(std::size_t n) { return std::to_string(n) + (n == 1 ? " run" : " runs"); }

}  // namespace

ExitStatus RunServerGrowth(Context& ctx, const GrowthOptions& o) {
  if (o.file) return UsageError(ctx, "growth takes --from or --file, not both");
  if (o.machine && o.allMachines) return UsageError(ctx, "growth takes --machine or --all-machines, not both");
  // Without a drive argument this stays unset, and so does the request's drive: no drive is picked
  // by default.
  std::optional<char> drive;
  if (!o.drive.empty()) {
    drive = ParseDriveLetter(o.drive);
    if (!drive) return UsageError(ctx, "not a drive letter: " + o.drive);
  }
  ServerGrowthRequest request;
  request.allMachines = o.allMachines;
  // The same depth limits the printed tree; --top is no part of the request and takes effect only
  // at printing.
  request.depth = o.depth;
  if (!o.allMachines) {
    const std::optional<std::string> machine = MachineName(ctx, o.machine);
    // A name given with --machine that yields nothing is a wrong argument; without one the command
    // line is not at fault, so the status is Failed.
    if (!machine) return o.machine ? ExitStatus::Usage : ExitStatus::Failed;
    request.machine = *machine;
  }
  if (drive) request.drive = DriveName(*drive);
  if (o.since) {
    // Read before the session opens, so a malformed moment is refused without reaching the server.
    request.since = ParseSince(*o.since, std::time(nullptr));
    if (!request.since) {
      return UsageError(
          ctx, "--since takes a span such as 7d, 12h or 2w, a date such as 2026-12-01 or an ISO time, not " + *o.since);
    }
  }

  // Both outlive the try block: the session ends with it, and the printing needs only these two.
  ServerGrowth growth;
  std::string where;
  try {
    PgSession db(*o.from);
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
  // With three runs this gives "in 3 runs since X (the last Y)" or, without --since, "in the
  // newest run of each drive (3 runs, the last Y)".
  if (growth.newest) period += request.since ? " (" + last + ")" : " (" + Runs(growth.runs) + ", " + last + ")";
  if (growth.damaged > 0) period += "; " + DamagedLeftOutText(growth.damaged);
  // Damaged runs alone do not count as no run: control goes on, and the period then says that they
  // were left out.
  if (growth.runs == 0 && growth.damaged == 0) {
    PutLine(stdout, "No run of " + what + " in " + where +
                        (request.since ? " since " + LocalTimeText(*request.since) : std::string()) + ".");
    return ExitStatus::Ok;
  }
  if (NothingChanged(growth.tree)) {
    PutLine(stdout, "No file changed on " + what + " " + period + ".");
    return ExitStatus::Ok;
  }
  PutLine(stdout, "Growth of " + what + " " + period + ", from " + where);
  PrintGrowthTree(ctx, growth.tree, o.depth, o.top);
  return ExitStatus::Ok;
}

}  // namespace quarro::cli
