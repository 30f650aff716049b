// Growth by folder from the runs a PostgreSQL server holds: the server sums
// the changes per machine and folder (cut at the depth that will be shown),
// and the sums fill the same tree the local growth prints. Runs whose old
// snapshot was damaged are left out, as they are of every local sum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "changes/growth.h"
#include "fleet/pg_session.h"

namespace quarro {

struct ServerGrowthRequest {
  // One machine's runs, or every machine's (then machines are the tree's
  // first level below its root, "machines").
  std::string machine;
  bool allMachines = false;
  // One drive ("c:"), or every drive (then, for one machine, the drives are
  // the first level below the machine).
  std::optional<std::string> drive;
  // Every run from this moment on; none: each drive's newest run.
  std::optional<std::int64_t> since;
  int depth = 3;  // the deepest level that will be shown
};

struct ServerGrowth {
  GrowthTree tree;
  std::size_t runs = 0;     // runs summed
  std::size_t damaged = 0;  // runs left out: their old snapshot was damaged
  std::size_t machines = 0;
  std::optional<std::int64_t> newest;  // the start of the newest run summed
};

// Throws ServerError: Tables when the server has none of the program's.
ServerGrowth QueryServerGrowth(PgSession& db, const ServerGrowthRequest& request);

// The name of the root of the tree of every machine.
inline constexpr std::string_view kAllMachinesRoot = "machines";

}  // namespace quarro
