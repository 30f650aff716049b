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

struct PushOptions {
  std::vector<char> letters;  // none: every drive that has a history
  std::optional<std::string> to;
  std::optional<std::string> machine;
};

// Returns kExitOk, or the status of a usage error it printed.
int ParsePushOptions(const std::vector<std::string>& args, PushOptions& o) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--to" || a == "--machine") {
      if (i + 1 >= args.size()) return UsageError(a + " needs a value");
      (a == "--to" ? o.to : o.machine) = args[++i];
    } else if (!a.empty() && a[0] == '-') {
      return UsageError("push has no option " + a);
    } else if (const auto letter = ParseDriveLetter(a)) {
      o.letters.push_back(*letter);
    } else {
      return UsageError("not a drive letter: " + a);
    }
  }
  if (!o.to) {
    // The shipped service passes the address in its environment, where
    // other users cannot read it, rather than on its command line.
    const char* variable = std::getenv("QUARRO_PUSH_TO");
    if (variable == nullptr || *variable == '\0') return UsageError("push needs --to URI (or QUARRO_PUSH_TO)");
    o.to = variable;
  }
  return kExitOk;
}

std::string Runs(std::size_t n) { return std::to_string(n) + (n == 1 ? " run" : " runs"); }

}  // namespace

std::optional<std::string> MachineName(const std::optional<std::string>& given) {
  if (given) {
    if (IsMachineName(*given)) return given;
    UsageError("--machine takes 1 to 64 letters, digits, '.', '-' or '_', not " + *given);
    return std::nullopt;
  }
  std::string id = SystemMachineId();
  if (id.empty()) {
    PutLine(stderr, "quarro-cli: this system has no machine id (/etc/machine-id): name the machine with --machine");
    return std::nullopt;
  }
  return id;
}

int ServerFailed(const ServerError& e) {
  PutLine(stderr, std::string("quarro-cli: ") + e.what());
  switch (e.Failure()) {
    case ServerFailure::BadAddress: return kExitUsage;
    case ServerFailure::Unreachable: return kExitServerUnreachable;
    case ServerFailure::Tables: return kExitServerTables;
    case ServerFailure::Failed: break;
  }
  return kExitFailed;
}

int RunPush(Context& ctx, const std::vector<std::string>& args) {
  PushOptions o;
  if (const int status = ParsePushOptions(args, o); status != kExitOk) return status;
  const std::optional<std::string> machine = MachineName(o.machine);
  if (!machine) return o.machine ? kExitUsage : kExitFailed;
  const bool named = !o.letters.empty();
  if (!named) {
    for (char l = 'a'; l <= 'z'; ++l) o.letters.push_back(l);
  }

  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  std::vector<PushedDrive> pushed;
  std::string where;
  try {
    fs->CheckDataFolder(ctx.homePath);
    PgSession db(*o.to);
    where = db.Where();
    pushed = PushHistory(db, *fs, ctx.homePath, *machine, o.letters);
  } catch (const ServerError& e) {
    return ServerFailed(e);
  } catch (const SystemError& e) {
    PutLine(stderr, e.Message());
    return kExitFailed;
  }

  int status = kExitOk;
  bool any = false;
  for (const PushedDrive& d : pushed) {
    for (const std::string& why : d.unreadable) PutLine(stderr, "quarro-cli: " + why + "; not sent");
    if (!d.unreadable.empty()) status = kExitFailed;
    if (d.runs == 0) {
      if (named) PutLine(stdout, NoHistoryText(d.letter));
      continue;
    }
    any = true;
    if (!ctx.quiet) {
      PutLine(stdout, std::string(1, d.letter) + ": " + Runs(d.sent) + " sent, " + Runs(d.alreadyThere) +
                          " already there (machine " + *machine + ", " + where + ")");
    }
  }
  if (!any && !named) PutLine(stdout, "No drive has a history to push.");
  return status;
}

}  // namespace quarro::cli
