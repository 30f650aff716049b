// One connection to a PostgreSQL server through libpq, as every libpq
// program makes it: the address is a URI or a key=value string, and the
// password comes from it, from PGPASSFILE (~/.pgpass), the service file or
// PGPASSWORD; sslmode and the other settings pass through as given. A
// password never appears in a message: libpq's own say none, and an address
// that cannot be read is named without its user part.
#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quarro {

// Why a step with the server failed; each has its exit status.
enum class ServerFailure {
  BadAddress,   // the URI or connection string cannot be read
  Unreachable,  // no connection, the login was refused, or the connection was lost
  Tables,       // the program's tables are missing, or of another schema version
  Failed        // the server refused a statement
};

class ServerError : public std::runtime_error {
 public:
  ServerError(ServerFailure failure, const std::string& message) : std::runtime_error(message), failure_(failure) {}
  ServerFailure Failure() const noexcept { return failure_; }

 private:
  ServerFailure failure_;
};

// The address with any password it holds replaced by "***", for messages.
std::string AddressWithoutPassword(std::string_view address);

struct ResultClear {
  void operator()(PGresult* r) const { PQclear(r); }
};

// The rows a query returned.
class PgRows {
 public:
  explicit PgRows(PGresult* result) : result_(result) {}
  int Count() const { return PQntuples(result_.get()); }
  bool IsNull(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }
  std::string Text(int row, int column) const { return PQgetvalue(result_.get(), row, column); }
  // A whole number the server gave; throws ServerError for anything else.
  std::int64_t Number(int row, int column) const;

 private:
  std::unique_ptr<PGresult, ResultClear> result_;
};

using SqlParam = std::optional<std::string>;  // nullopt is SQL's NULL

class PgSession {
 public:
  // Connects; throws ServerError (BadAddress or Unreachable).
  explicit PgSession(const std::string& address);
  ~PgSession();
  PgSession(const PgSession&) = delete;
  PgSession& operator=(const PgSession&) = delete;

  // Runs statements that return no rows. Throws ServerError.
  void Exec(const std::string& sql);
  // Runs one statement with its values as parameters, never as SQL text.
  // Throws ServerError.
  PgRows Query(const std::string& sql, const std::vector<SqlParam>& params = {});
  // COPY ... FROM STDIN: BeginCopy starts it, PutCopy sends lines of
  // COPY's text format (whole lines, in pieces of any size), EndCopy ends
  // it and reads what the server made of them. Each throws ServerError; the
  // statement then failed whole.
  void BeginCopy(const std::string& sql);
  void PutCopy(std::string_view lines);
  void EndCopy();

  // Ends a transaction that failed, if the connection still stands. Never
  // fails.
  void RollBack() noexcept;

  // "database quarro on /tmp/x" or "database quarro on db.example.org:5432".
  std::string Where() const;

 private:
  [[noreturn]] void Fail(const std::string& what, const PGresult* result) const;

  // The results of a statement that ended, read to the last; the first
  // failure's message, or an empty text.
  std::string DrainResults();

  PGconn* conn_ = nullptr;
  bool copying_ = false;
};

// COPY's text format: a field with backslash, tab, line feed and carriage
// return escaped, so that no value can end a field or a line.
void AppendCopyField(std::string& line, std::string_view text);
inline constexpr std::string_view kCopyNull = "\\N";

}  // namespace quarro
