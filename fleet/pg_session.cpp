#include "fleet/pg_session.h"

#include <charconv>
#include <cstring>

namespace quarro {
namespace {

// libpq ends its messages with a line feed; a message takes one line here.
std::string OneLine(const char* message) {
  std::string text = message == nullptr ? "" : message;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  return text;
}

constexpr std::string_view kUndefinedTable = "42P01";

}  // namespace

std::string AddressWithoutPassword(std::string_view address) {
  std::string text(address);
  // postgresql://user:password@host/db: the user part ends at the last '@'
  // before the path.
  const std::size_t scheme = text.find("://");
  if (scheme != std::string::npos) {
    const std::size_t from = scheme + 3;
    const std::size_t pathAt = text.find_first_of("/?", from);
    const std::size_t at = text.rfind('@', pathAt == std::string::npos ? std::string::npos : pathAt);
    if (at != std::string::npos && at >= from) {
      const std::size_t colon = text.find(':', from);
      if (colon != std::string::npos && colon < at) text.replace(colon + 1, at - colon - 1, "***");
    }
  }
  // ...?password=... and key=value strings: every password value goes.
  for (std::size_t at = text.find("password="); at != std::string::npos; at = text.find("password=", at + 1)) {
    const std::size_t from = at + std::strlen("password=");
    std::size_t end = text.find_first_of("& ", from);
    if (end == std::string::npos) end = text.size();
    text.replace(from, end - from, "***");
  }
  return text;
}

std::int64_t PgRows::Number(int row, int column) const {
  const char* text = PQgetvalue(result_.get(), row, column);
  std::int64_t value = 0;
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, value);
  if (error != std::errc() || stop != end) {
    throw ServerError(ServerFailure::Failed, std::string("the server gave no whole number: ") + text);
  }
  return value;
}

PgSession::PgSession(const std::string& address) {
  // The address is read first, so that one that cannot be read is said as
  // such, without what it holds of a password.
  char* parseError = nullptr;
  PQconninfoOption* options = PQconninfoParse(address.c_str(), &parseError);
  if (options == nullptr) {
    std::string why = parseError != nullptr ? OneLine(parseError) : "out of memory";
    PQfreemem(parseError);
    const std::string clean = AddressWithoutPassword(address);
    if (why.find(address) != std::string::npos || clean != address) why = "it cannot be read";
    throw ServerError(ServerFailure::BadAddress,
                      "not a PostgreSQL URI or connection string: " + clean + " (" + why + ")");
  }
  PQconninfoFree(options);

  // A server that does not answer is given up after 10 s unless the address
  // says otherwise; the program writes UTF-8 whatever the address says.
  const char* const keywords[] = {"connect_timeout", "dbname", "fallback_application_name", "client_encoding", nullptr};
  const char* const values[] = {"10", address.c_str(), "quarro-cli", "UTF8", nullptr};
  conn_ = PQconnectdbParams(keywords, values, 1);
  if (conn_ == nullptr) throw ServerError(ServerFailure::Unreachable, "cannot connect: out of memory");
  if (PQstatus(conn_) != CONNECTION_OK) {
    const std::string why = OneLine(PQerrorMessage(conn_));
    PQfinish(conn_);
    conn_ = nullptr;
    throw ServerError(ServerFailure::Unreachable, "cannot connect to the server: " + why);
  }
}

PgSession::~PgSession() {
  if (conn_ != nullptr) PQfinish(conn_);
}

std::string PgSession::Where() const {
  const char* host = PQhost(conn_);
  std::string where = std::string("database ") + PQdb(conn_) + " on " + (host != nullptr ? host : "?");
  const char* port = PQport(conn_);
  if (host != nullptr && host[0] != '/' && port != nullptr && port[0] != '\0') where += std::string(":") + port;
  return where;
}

void PgSession::Fail(const std::string& what, const PGresult* result) const {
  const std::string why = OneLine(result != nullptr ? PQresultErrorMessage(result) : PQerrorMessage(conn_));
  const std::string message = what + ": " + (why.empty() ? OneLine(PQerrorMessage(conn_)) : why);
  if (PQstatus(conn_) != CONNECTION_OK) {
    throw ServerError(ServerFailure::Unreachable, message + " (the connection to the server was lost)");
  }
  const char* state = result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  if (state != nullptr && state == kUndefinedTable) throw ServerError(ServerFailure::Tables, message);
  throw ServerError(ServerFailure::Failed, message);
}

void PgSession::Exec(const std::string& sql) {
  const std::unique_ptr<PGresult, ResultClear> result(PQexec(conn_, sql.c_str()));
  const ExecStatusType status = PQresultStatus(result.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail("the server refused a statement", result.get());
}

PgRows PgSession::Query(const std::string& sql, const std::vector<SqlParam>& params) {
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const SqlParam& p : params) values.push_back(p ? p->c_str() : nullptr);
  PGresult* result = PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                                  nullptr, 0);
  const ExecStatusType status = PQresultStatus(result);
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
    const std::unique_ptr<PGresult, ResultClear> failed(result);
    Fail("the server refused a query", failed.get());
  }
  return PgRows(result);
}

void PgSession::BeginCopy(const std::string& sql) {
  const std::unique_ptr<PGresult, ResultClear> start(PQexec(conn_, sql.c_str()));
  if (PQresultStatus(start.get()) != PGRES_COPY_IN) Fail("the server refused to take the changes", start.get());
  copying_ = true;
}

void PgSession::PutCopy(std::string_view lines) {
  if (lines.empty()) return;
  if (PQputCopyData(conn_, lines.data(), static_cast<int>(lines.size())) != 1) {
    copying_ = false;
    const std::string why = DrainResults();
    throw ServerError(PQstatus(conn_) != CONNECTION_OK ? ServerFailure::Unreachable : ServerFailure::Failed,
                      "cannot send the changes to the server: " + (why.empty() ? OneLine(PQerrorMessage(conn_)) : why));
  }
}

std::string PgSession::DrainResults() {
  std::string why;
  while (PGresult* r = PQgetResult(conn_)) {
    const std::unique_ptr<PGresult, ResultClear> result(r);
    if (PQresultStatus(r) == PGRES_COPY_IN) {
      PQputCopyEnd(conn_, "the sender stopped");
      continue;
    }
    if (PQresultStatus(r) != PGRES_COMMAND_OK && why.empty()) why = OneLine(PQresultErrorMessage(r));
    if (PQstatus(conn_) != CONNECTION_OK) break;
  }
  return why;
}

void PgSession::EndCopy() {
  copying_ = false;
  const bool ended = PQputCopyEnd(conn_, nullptr) == 1;
  const std::string why = DrainResults();
  if (PQstatus(conn_) != CONNECTION_OK) {
    throw ServerError(ServerFailure::Unreachable,
                      "the server did not take the changes: " + (why.empty() ? OneLine(PQerrorMessage(conn_)) : why) +
                          " (the connection to the server was lost)");
  }
  if (!why.empty()) throw ServerError(ServerFailure::Failed, "the server did not take the changes: " + why);
  if (!ended) Fail("cannot send the changes to the server", nullptr);
}

void PgSession::RollBack() noexcept {
  if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) return;
  if (copying_) {
    // A copy left open ends as failed, so that nothing of it is kept.
    copying_ = false;
    PQputCopyEnd(conn_, "the sender stopped");
    DrainResults();
  }
  PGresult* r = PQexec(conn_, "ROLLBACK");
  PQclear(r);
}

void AppendCopyField(std::string& line, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '\\': line += "\\\\"; break;
      case '\t': line += "\\t"; break;
      case '\n': line += "\\n"; break;
      case '\r': line += "\\r"; break;
      default: line += c;
    }
  }
}

}  // namespace quarro
