// One SQL query for the host. Queries that change the structure (ALTER, CREATE, DROP) are
// not run inside the calculation that asks for them: a copy waits as the one pending
// command and runs at the host's next idle message.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "fmx/fmx.h"

class VLSQLCommand {
 public:
  static constexpr uint16_t kDefaultColumnSeparator = 9;  // TAB
  static constexpr uint16_t kDefaultRowSeparator = 13;    // CR

  // Copies both texts; no parameters, an empty result, default separators, not deferred.
  VLSQLCommand(const fmx::Text& expression, const fmx::Text& file_name);
  VLSQLCommand(const VLSQLCommand&) = delete;
  VLSQLCommand& operator=(const VLSQLCommand&) = delete;

  // The separator becomes the text's first UTF-16 unit; an empty text sets 0.
  void set_column_separator(const fmx::Text& text);
  void set_row_separator(const fmx::Text& text);
  uint16_t column_separator() const noexcept { return column_separator_; }
  uint16_t row_separator() const noexcept { return row_separator_; }
  bool deferred() const noexcept { return deferred_; }

  bool is_ddl_command() const;

  // A DDL command that is not the deferred copy is deferred: its copy replaces the pending
  // command. Any other runs now; its host code goes to the thread's last DDL error when it
  // is DDL (the deferred copy), to the last error otherwise.
  void execute(const fmx::ExprEnv& environment);
  // Runs in the host's current environment (the idle message). A host failure is recorded
  // as the last DDL error (7 out of memory, -1 otherwise) and does not escape.
  void execute() noexcept;

  // The query's result text; empty for the deferred copy.
  fmx::TextUniquePtr get_text_result() const;

 private:
  fmx::TextUniquePtr expression_;
  fmx::TextUniquePtr file_name_;
  fmx::DataVectUniquePtr parameters_;
  fmx::DataUniquePtr result_;
  uint16_t column_separator_ = kDefaultColumnSeparator;
  uint16_t row_separator_ = kDefaultRowSeparator;
  bool deferred_ = false;
};

// Whether a query starting with these UTF-16 units is DDL: ALTER, CREATE or DROP in any
// case at position 0, with nothing before it. What follows the word is not looked at.
bool is_ddl_query(std::u16string_view start) noexcept;

// The pending deferred command, owned through this pointer; changed only by atomic
// exchange, so each command is run or destroyed exactly once.
extern std::atomic<VLSQLCommand*> g_ddl_command;
