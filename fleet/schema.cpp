/*
 * Creates and checks the program's PostgreSQL tables, and adds the monthly partitions that hold
 * the changes. Both creating functions follow one pattern: begin a transaction, take the same
 * advisory lock, look for what is missing, create it, commit. Each needs a session with no
 * transaction open, since its COMMIT would end the caller's. The tables must exist before a
 * partition can be attached to them.
 */
#include "fleet/schema.h"

#include <string>

#include "changes/changes_file.h"

namespace quarro {
namespace {

// The key of the advisory lock under which tables and partitions are made.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7735126189)";

// The changes table has no default partition, so PostgreSQL refuses a row whose month has no
// partition yet. The UNIQUE constraint keeps the same run from being stored twice.
constexpr const char* kCreateTables = R"sql(
CREATE TABLE quarro_schema (
  version integer NOT NULL,
  created timestamptz NOT NULL DEFAULT now()
);
CREATE TABLE quarro_runs (
  run_id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  machine text NOT NULL,
  drive text NOT NULL,
  started timestamptz NOT NULL,
  sequence integer NOT NULL,
  root text NOT NULL,
  snapshot_before timestamptz,
  snapshot_after timestamptz,
  duration_seconds double precision NOT NULL,
  complete boolean NOT NULL,
  baseline_damaged boolean NOT NULL,
  baseline_damaged_record bigint,
  added_bytes bigint NOT NULL,
  deleted_bytes bigint NOT NULL,
  changed_bytes bigint NOT NULL,
  net_bytes bigint NOT NULL,
  added_files bigint NOT NULL,
  deleted_files bigint NOT NULL,
  grew_files bigint NOT NULL,
  shrunk_files bigint NOT NULL,
  retimed_files bigint NOT NULL,
  pushed timestamptz NOT NULL DEFAULT now(),
  UNIQUE (machine, drive, started, sequence)
);
CREATE INDEX quarro_runs_started ON quarro_runs (started);
CREATE TABLE quarro_changes (
  run_id bigint NOT NULL,
  started timestamptz NOT NULL,
  kind text NOT NULL,
  folder text NOT NULL,
  name text NOT NULL,
  path text,
  old_size bigint,
  new_size bigint,
  old_time text,
  new_time text,
  old_time_iso timestamptz,
  new_time_iso timestamptz
) PARTITION BY RANGE (started);
CREATE INDEX quarro_changes_run ON quarro_changes (run_id);
)sql";

// The schema's version; nullopt when the program's tables are not there.
std::optional<int> SchemaVersion(PgSession& db) {
  // to_regclass gives NULL for a missing table where naming it directly would raise an error and
  // abort the caller's transaction.
  const PgRows there = db.Query("SELECT to_regclass('quarro_schema') IS NOT NULL");
  if (there.Text(0, 0) != "t") return std::nullopt;
  const PgRows version = db.Query("SELECT max(version) FROM quarro_schema");
  // max() over an empty table is one NULL row; 0 differs from the known version, so both callers
  // refuse such tables.
  if (version.IsNull(0, 0)) return 0;
  return static_cast<int>(version.Number(0, 0));
}

[[noreturn]] void OtherVersion(PgSession& db, int version) {
  throw ServerError(ServerFailure::Tables, "the tables in " + db.Where() + " are of schema version " +
                                               std::to_string(version) + "; this program knows version " +
                                               std::to_string(kFleetSchemaVersion));
}

// The first day of the month `months` after January of year 0, "2026-12-01".
std::string MonthStart(std::int64_t months) {
  const std::int64_t year = months / 12;
  const std::int64_t month = months % 12 + 1;
  // Four digits keep the year and month at fixed positions, where MonthPartitionName cuts them
  // out.
  std::string text = std::to_string(year);
  while (text.size() < 4) text.insert(0, "0");
  return text + (month < 10 ? "-0" : "-") + std::to_string(month) + "-01";
}

std::int64_t MonthIndex(std::int64_t started) {
  const std::string iso = IsoUtc(started);  // "2026-12-17T13:16:21Z"
  // Months are counted from 0 so that adding 1 carries into the next year: December 2026 is 2026 *
  // 12 + 12 - 1 = 24323, and 24324 gives "2027-01-01".
  return std::stoll(iso.substr(0, 4)) * 12 + std::stoll(iso.substr(5, 2)) - 1;
}

}  // namespace

void EnsureFleetSchema(PgSession& db) {
  try {
    db.Exec("BEGIN");
    db.Exec(kSchemaLock);
    // Looked up only once the lock is held: a machine that waited for another's commit then finds
    // the tables made.
    const std::optional<int> version = SchemaVersion(db);
    if (!version) {
      db.Exec(kCreateTables);
      db.Query("INSERT INTO quarro_schema (version) VALUES ($1)", {std::to_string(kFleetSchemaVersion)});
    } else if (*version != kFleetSchemaVersion) {
      OtherVersion(db, *version);
    }
    db.Exec("COMMIT");
  } catch (...) {
    // Ending the transaction undoes a half-made schema and releases the lock, which lasts as long
    // as the transaction.
    db.RollBack();
    throw;
  }
}

void RequireFleetSchema(PgSession& db) {
  const std::optional<int> version = SchemaVersion(db);
  if (!version) {
    throw ServerError(ServerFailure::Tables,
                      db.Where() + " has no tables of quarro-cli's: push the history to it first (quarro-cli push)");
  }
  if (*version != kFleetSchemaVersion) OtherVersion(db, *version);
}

std::string MonthPartitionName(std::int64_t started) {
  const std::string start = MonthStart(MonthIndex(started));
  return "quarro_changes_" + start.substr(0, 4) + "_" + start.substr(5, 2);
}

void EnsureMonthPartition(PgSession& db, std::int64_t started) {
  const std::int64_t month = MonthIndex(started);
  const std::string name = MonthPartitionName(started);
  try {
    db.Exec("BEGIN");
    db.Exec(kSchemaLock);
    const PgRows there = db.Query("SELECT to_regclass($1) IS NOT NULL", {name});
    if (there.Text(0, 0) != "t") {
      // The name and the bounds are the program's own text, made of digits.
      db.Exec("CREATE TABLE " + name + " PARTITION OF quarro_changes FOR VALUES FROM ('" + MonthStart(month) +
              " 00:00:00+00') TO ('" + MonthStart(month + 1) + " 00:00:00+00')");
    }
    db.Exec("COMMIT");
  } catch (...) {
    db.RollBack();
    throw;
  }
}

}  // namespace quarro
