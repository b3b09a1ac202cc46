// Everything of the host SDK.
#pragma once

#include "fmx/binary_data.h"
#include "fmx/c_api.h"
#include "fmx/call_struct.h"
#include "fmx/data.h"
#include "fmx/data_vect.h"
#include "fmx/expr_env.h"
#include "fmx/fixpt.h"
#include "fmx/locale.h"
#include "fmx/quad_char.h"
#include "fmx/text.h"
#include "fmx/types.h"
