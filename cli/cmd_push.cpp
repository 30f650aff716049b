// push: the history's runs the server does not hold yet, sent to a
// PostgreSQL server (fleet/push.h), and what push and growth --from share.
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "changes/history.h"
#include "cli/change_text.h"
#include "cli/cli.h"
#include "cli/fleet_cli.h"
#include "cli/terminal_text.h"
#include "fleet/push.h"
#include "platform/api/error.h"
#include "platform/drives.h"
#include "platform/system_file_system.h"

namespace quarro::cli {
namespace {

std::string Runs(std::size_t n) { return std::to_string(n) + (n == 1 ? " run" : " runs"); }

}  // namespace

// An empty result means the message is already on stderr, so a caller adds none and only picks the
// exit status. A given name is checked and, if refused, never replaced by the system's id.
std::optional<std::string> MachineName(const Context& ctx, const std::optional<std::string>& given) {
  if (given) {
    if (IsMachineName(*given)) return given;
    UsageError(ctx, "--machine takes 1 to 64 letters, digits, '.', '-' or '_', not " + *given);
    return std::nullopt;
  }
  std::string id = SystemMachineId();
  if (id.empty()) {
    PutLine(stderr, "quarro-cli: this system has no machine id (/etc/machine-id): name the machine with --machine");
    return std::nullopt;
  }
  return id;
}

// Says the failure on stderr and maps its kind to the exit status, so that a script can tell a
// wrong address from an unreachable server. Failed leaves the switch for the general status below.
ExitStatus ServerFailed(const ServerError& e) {
  PutLine(stderr, std::string("quarro-cli: ") + e.what());
  switch (e.Failure()) {
    case ServerFailure::BadAddress: return ExitStatus::Usage;
    case ServerFailure::Unreachable: return ExitStatus::ServerUnreachable;
    case ServerFailure::Tables: return ExitStatus::ServerTables;
    case ServerFailure::Failed: break;
  }
  return ExitStatus::Failed;
}

// The address, the drive letters and the machine name are all settled before the data folder or
// the server is touched, so a usage error sends nothing. The per-drive lines come only after
// PushHistory has returned; an exception from it prints its own message and none of them.
ExitStatus RunPush(Context& ctx, const PushOptions& options) {
  std::optional<std::string> to = options.to;
  if (!to) {
    // The shipped service passes the address in its environment, where
    // other users cannot read it, rather than on its command line.
    const char* variable = std::getenv("QUARRO_PUSH_TO");
    // A variable set to nothing counts as unset. With --to given, the environment is not read at
    // all.
    if (variable == nullptr || *variable == '\0') return UsageError(ctx, "push needs --to URI (or QUARRO_PUSH_TO)");
    to = variable;
  }
  std::vector<char> letters;
  for (const std::string& word : options.drives) {
    const std::optional<char> letter = ParseDriveLetter(word);
    if (!letter) return UsageError(ctx, "not a drive letter: " + word);
    letters.push_back(*letter);
  }
  const std::optional<std::string> machine = MachineName(ctx, options.machine);
  // A refused --machine is the caller's mistake; a system without an id is a failure of the run.
  if (!machine) return options.machine ? ExitStatus::Usage : ExitStatus::Failed;
  // Taken before the loop below fills in a to z, after which the list is never empty.
  const bool named = !letters.empty();
  if (!named) {
    for (char l = 'a'; l <= 'z'; ++l) letters.push_back(l);
  }

  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  std::vector<PushedDrive> pushed;
  // Declared outside the try block because the session ends with that block, while the lines below
  // still name the server.
  std::string where;
  try {
    fs->CheckDataFolder(ctx.homePath);
    PgSession db(*to);
    where = db.Where();
    pushed = PushHistory(db, *fs, ctx.homePath, *machine, letters);
  } catch (const ServerError& e) {
    return ServerFailed(e);
  } catch (const SystemError& e) {
    PutLine(stderr, e.Message());
    return ExitStatus::Failed;
  }

  ExitStatus status = ExitStatus::Ok;
  bool any = false;
  for (const PushedDrive& d : pushed) {
    // Unreadable runs make the command fail in the end, but the loop goes on, so the remaining
    // drives are still reported.
    for (const std::string& why : d.unreadable) PutLine(stderr, "quarro-cli: " + why + "; not sent");
    if (!d.unreadable.empty()) status = ExitStatus::Failed;
    if (d.runs == 0) {
      if (named) PutLine(stdout, NoHistoryText(d.letter));
      continue;
    }
    // Set ahead of the quiet check; otherwise a quiet push of existing runs would end by saying
    // that no drive has a history.
    any = true;
    if (!ctx.quiet) {
      // For drive c with 3 sent and 1 there before: "c: 3 runs sent, 1 run already there (machine
      // ...)".
      PutLine(stdout, std::string(1, d.letter) + ": " + Runs(d.sent) + " sent, " + Runs(d.alreadyThere) +
                          " already there (machine " + *machine + ", " + where + ")");
    }
  }
  if (!any && !named) PutLine(stdout, "No drive has a history to push.");
  return status;
}

}  // namespace quarro::cli
