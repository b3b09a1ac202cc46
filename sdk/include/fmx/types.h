// Basic types shared by the host and the plug-in side of the interface.
#pragma once

#include <cstdint>

namespace fmx {

class Text;
class FixPt;
class Locale;
class QuadChar;
class BinaryData;
class Data;
class DataVect;
class ExprEnv;

using errcode = int16_t;     // host error code; 0 is success
using unichar16 = uint16_t;  // one UTF-16 code unit
using ptrtype = uint64_t;    // pointer-sized host value (session and file ids)

// Status out-parameter of every C function: 0 success, 1 out of memory, 2 any other failure.
using status_t = int32_t;
constexpr status_t kStatusOk = 0;
constexpr status_t kStatusNoMemory = 1;
constexpr status_t kStatusFailure = 2;

constexpr uint32_t kSizeEnd = 0xFFFFFFFFu;  // "to the end" for sizes, "not found" for positions

}  // namespace fmx

// An external function (and a plug-in script step callback).
using fmx_ExtPluginType = fmx::errcode (*)(int16_t function_id, const fmx::ExprEnv& env,
                                           const fmx::DataVect& parameters, fmx::Data& result);
