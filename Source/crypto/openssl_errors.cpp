/*
 * Takes the oldest queued error before clearing the queue, then throws a code made from it.
 */
#include "crypto/openssl_errors.h"

#include "core/errors.h"

void throw_openssl_error() {
  const unsigned long oldest = ERR_get_error();
  ERR_clear_error();
  const auto code = static_cast<fmx::errcode>(oldest & 0xFFFF);
  throw VLPlugin_Exception(code != 0 ? code : vl_code::kFailed);
}
