#pragma once

#include "core/external_function.h"

// 400: sets the thread's mail server (server, port, user, password).
VL_EXTERNAL_FUNCTION(VL_SMTPServer);
// 401: builds and sends one message (from, to, subject, text, Cc, Bcc, Reply-To, HTML text,
// attachment paths); the code is libcurl's. The attachment list is emptied afterwards.
VL_EXTERNAL_FUNCTION(VL_SMTPSend);
// 402: adds one attachment for the thread's next mail (a container's data as a copy, or a
// file by its path); without parameters removes them all.
VL_EXTERNAL_FUNCTION(VL_SMTPAddAttachment);
