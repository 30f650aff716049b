// What push and growth --from share: the machine's name and how a failure
// of the server is said.
#pragma once

#include <optional>
#include <string>

#include "cli/cli.h"
#include "fleet/pg_session.h"

namespace quarro::cli {

// The machine's name: the one given with --machine, else the system's
// machine id. nullopt after saying why there is none.
std::optional<std::string> MachineName(const Context& ctx, const std::optional<std::string>& given);

// Says what failed and returns its exit status: 2 for an address that
// cannot be read, 7 for a server that cannot be reached or refused the
// login, 8 for tables that are missing or of another version, 1 otherwise.
ExitStatus ServerFailed(const ServerError& e);

}  // namespace quarro::cli
