// A SQL command deferred to the next idle message (statements that alter, create or drop).
#pragma once

#include <atomic>

class VLSQLCommand {
 public:
  // Runs the command in the host's current evaluation environment and records its outcome.
  void execute();
};

// At most one pending command; changed only by atomic exchange, so each command runs or is
// destroyed exactly once.
extern std::atomic<VLSQLCommand*> g_ddl_command;
