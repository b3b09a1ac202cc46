/*
 * Defines the thread's signer slot, which is null when a thread starts.
 */
#include "net/request_signer.h"

thread_local std::unique_ptr<VLRequestSigner> g_oauth;
