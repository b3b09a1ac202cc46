// Parameter readers of the cryptographic functions.
#pragma once

#include <cstdint>
#include <vector>

#include "fmx/fmx.h"

// A container's bytes (its preferred stream) when parameter i holds one, else the
// parameter's text decoded from hex (malformed hex raises std::invalid_argument).
std::vector<unsigned char> HexOrContainer(const fmx::DataVect& parameters, uint32_t i);
