/*
 * Defines the per-thread variables; each thread starts with zero error codes and UTF-8.
 */
#include "core/thread_state.h"

thread_local fmx::errcode g_last_error = 0;
thread_local fmx::errcode g_last_ddl_error = 0;
thread_local std::string g_text_encoding = "UTF-8";
