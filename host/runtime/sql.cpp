/*
 * Runs single SQL statements through SQLite and returns the rows as one UTF-16 string. execute_sql
 * picks the database for a file name, prepares the statement, binds the values and steps through
 * the rows. A database is opened in memory on first use, unless open_current_database has set one
 * for the current file, and stays open until it is replaced or close_databases is called. One
 * mutex guards the connections and is held for a whole query, so queries run one at a time. A
 * failed query leaves its message in a per-thread string for take_sql_failure.
 */
#include "sql.h"

#include <sqlite3.h>

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "data.h"
#include "text_encoding.h"
#include "vlhost/environment.h"

namespace vlhost {
namespace {

struct CloseDatabase {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinalizeStatement {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

std::mutex g_mutex;
thread_local std::string t_last_failure;  // SQLite's message for this thread's last failure
Database g_current;                           // the current file's
std::map<std::string, Database> g_by_name;   // every other file's, in memory

Database open(const std::string& path) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                 nullptr);
  // Owned before the check, because SQLite can hand back a connection even when opening fails, and
  // the throw must close it. The pointer is null if SQLite could not allocate one, hence the two
  // message sources.
  Database db(raw);
  if (rc != SQLITE_OK) {
    throw std::runtime_error("cannot open database " + path + ": " +
                             (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
  }
  return db;
}

// The caller holds g_mutex. The pointer is borrowed and must not outlive that lock.
sqlite3* database_for(const std::u16string& file_name) {
  const std::string name = rt::utf16_to_utf8(file_name);
  if (name.empty() || name == current_file_name()) {
    if (!g_current) g_current = open(":memory:");
    return g_current.get();
  }
  // If open throws, the empty entry stays in the map and the next call tries again. Each
  // ":memory:" connection is a separate database.
  auto& db = g_by_name[name];
  if (!db) db = open(":memory:");
  return db.get();
}

void append_units(std::u16string& out, const unsigned char* utf8, int bytes) {
  // A null pointer, as for SQL NULL, adds nothing. The explicit byte count keeps text with
  // embedded NULs whole.
  if (utf8) out += rt::utf8_to_utf16(std::string_view(reinterpret_cast<const char*>(utf8),
                                                      static_cast<std::size_t>(bytes)));
}

// Whether SQL text holds more than separators and white space.
bool has_statement(std::string_view rest) {
  return rest.find_first_not_of(" \t\r\n;") != std::string_view::npos;
}

rt::SqlResult failure(std::string message) {
  t_last_failure = std::move(message);
  return {kSqlError, {}};
}

}  // namespace

void open_current_database(const std::string& path) {
  // Opened before the old connection is touched, so a failure leaves the current database as it
  // was.
  Database db = open(path);
  std::lock_guard lock(g_mutex);
  g_current = std::move(db);
}

// Empties the string as it reads it, so a message is handed out once.
std::string take_sql_failure() { return std::exchange(t_last_failure, {}); }

void close_databases() {
  std::lock_guard lock(g_mutex);
  g_current.reset();
  g_by_name.clear();
}

namespace rt {

SqlResult execute_sql(const std::u16string& query, const std::u16string& file_name,
                      const std::vector<DataObj>& parameters, char16_t column_separator,
                      char16_t row_separator) {
  std::lock_guard lock(g_mutex);
  sqlite3* db = database_for(file_name);
  const std::string sql = utf16_to_utf8(query);
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, &tail) != SQLITE_OK)
    return failure(sqlite3_errmsg(db));
  Statement statement(raw);
  // SQLite compiles only the first statement and points tail past it. "SELECT 1; SELECT 2" leaves
  // " SELECT 2" and is refused before anything runs, while "SELECT 1;" passes.
  if (has_statement(std::string_view(tail, static_cast<std::size_t>(sql.c_str() + sql.size() - tail))))
    return failure("only one statement is run per query");
  if (!statement) return {0, {}};  // only white space or comments
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const DataObj& p = parameters[i];
    // SQLite numbers placeholders from 1.
    const int index = static_cast<int>(i + 1);
    int rc;
    if (p.type == kNumber || p.type == kBoolean) {
      const Number& n = number_of(p);
      // Whole values are bound as integers, so 3 reads back as "3" and not "3.0"; 2.5 is bound as
      // a double.
      rc = n.value == static_cast<long double>(static_cast<int64_t>(n.value))
               ? sqlite3_bind_int64(raw, index, static_cast<int64_t>(n.value))
               : sqlite3_bind_double(raw, index, static_cast<double>(n.value));
    } else {
      const std::string text = utf16_to_utf8(text_of(p));
      // SQLITE_TRANSIENT makes SQLite take its own copy, since text is gone at the end of this
      // block.
      rc = sqlite3_bind_text(raw, index, text.data(), static_cast<int>(text.size()),
                             SQLITE_TRANSIENT);
    }
    // More values than placeholders: SQLite refuses the extra ones; they are not an error.
    if (rc != SQLITE_OK && rc != SQLITE_RANGE) return failure(sqlite3_errmsg(db));
  }
  std::u16string out;
  // A flag is needed because out can still be empty after a first row of NULL. With ',' and ';' as
  // separators, rows (1, NULL) and (2, 'x') give "1,;2,x".
  bool first_row = true;
  for (;;) {
    const int rc = sqlite3_step(raw);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return failure(sqlite3_errmsg(db));
    if (!first_row) out += row_separator;
    first_row = false;
    const int columns = sqlite3_column_count(raw);
    for (int c = 0; c < columns; ++c) {
      if (c > 0) out += column_separator;
      append_units(out, sqlite3_column_text(raw, c), sqlite3_column_bytes(raw, c));
    }
  }
  return {0, std::move(out)};
}

}  // namespace rt
}  // namespace vlhost
