#include "core/sql_command.h"

std::atomic<VLSQLCommand*> g_ddl_command{nullptr};

void VLSQLCommand::execute() {}
