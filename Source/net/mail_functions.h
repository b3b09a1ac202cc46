#pragma once

#include "core/external_function.h"

// 402: adds one attachment for the thread's next mail (a container's data as a copy, or a
// file by its path); without parameters removes them all.
VL_EXTERNAL_FUNCTION(VL_SMTPAddAttachment);
