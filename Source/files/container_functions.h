// External functions that inspect, compress and re-type container values.
#pragma once

#include "core/external_function.h"

// 250: 1 when the value is a container holding a "ZLIB" stream, else 0.
VL_EXTERNAL_FUNCTION(VL_ContainerIsCompressed);
// 251: the value's bytes as a "ZLIB" container.
VL_EXTERNAL_FUNCTION(VL_ContainerCompress);
// 252: the value's bytes (inflated when stored as "ZLIB") as a "FILE" container.
VL_EXTERNAL_FUNCTION(VL_ContainerUncompress);
// 253: the types of the value's streams, one per line.
VL_EXTERNAL_FUNCTION(VL_ContainerListTypes);
// 254: one stream of the value by its type.
VL_EXTERNAL_FUNCTION(VL_ContainerGetType);
// 260: the gzip stream of the value's bytes as a "FILE" container.
VL_EXTERNAL_FUNCTION(VL_Gzip);
// 261: the decoded bytes of a gzip or zlib stream as a "FILE" container.
VL_EXTERNAL_FUNCTION(VL_UnGzip);
// 700: the value's bytes re-typed as a new container.
VL_EXTERNAL_FUNCTION(VL_ConvertContainer);
