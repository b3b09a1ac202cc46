// The host's SQL: one SQLite database per file name; the current file's is in memory unless
// a file is opened for it.
#pragma once

#include <string>

#include "fmx/types.h"

namespace vlhost {

// The fixed host code of every SQLite failure.
constexpr fmx::errcode kSqlError = 8310;

// Opens (creating) `path` as the current file's database; throws std::runtime_error.
void open_current_database(const std::string& path);
// SQLite's message for the last SQL failure on this thread since the last call, then
// forgets it; empty when none failed.
std::string take_sql_failure();
// Closes every database (the next use opens fresh in-memory ones).
void close_databases();

}  // namespace vlhost
