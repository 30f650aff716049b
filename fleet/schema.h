// The program's tables on a PostgreSQL server:
//   quarro_schema   the schema version, one row
//   quarro_runs     one row per pushed run: machine, drive, start (and its
//                   place among runs of the same second), the summary
//   quarro_changes  one row per changed file, partitioned by the month of
//                   its run's start (quarro_changes_2026_12, ...)
// docs/fleet.md describes every column.
#pragma once

#include <cstdint>
#include <string>

#include "fleet/pg_session.h"

namespace quarro {

inline constexpr int kFleetSchemaVersion = 1;

// Creates the tables where they are missing, under a lock, so that machines
// that push at once create them once. Throws ServerError: Tables when they
// are there with another schema version.
void EnsureFleetSchema(PgSession& db);

// For a reader: throws ServerError (Tables) unless the tables are there
// with this schema version.
void RequireFleetSchema(PgSession& db);

// Creates the changes' partition of the month `started` lies in, when it is
// missing. Throws ServerError.
void EnsureMonthPartition(PgSession& db, std::int64_t started);

// "quarro_changes_2026_12" for a moment in December 2026 (UTC).
std::string MonthPartitionName(std::int64_t started);

}  // namespace quarro
