// Parameter readers: parameter i (from 0) of a call in the plug-in's own types. A missing
// parameter, or one the host refuses to convert, gives the default; readers never raise
// for that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "core/encoding.h"
#include "core/value_list.h"
#include "fmx/fmx.h"

bool ParameterAsBoolean(const fmx::DataVect& parameters, uint32_t i, bool default_value = false);
double ParameterAsDouble(const fmx::DataVect& parameters, uint32_t i, bool default_value = false);
// The host's 32-bit integer of the number, widened with its sign; the default unchanged.
int64_t ParameterAsLong(const fmx::DataVect& parameters, uint32_t i, uint64_t default_value = 0);
// A 1-based position from the user made 0-based (ParameterAsLong - 1).
int64_t ParameterAsIndex(const fmx::DataVect& parameters, uint32_t i, uint64_t default_value = 0);
std::string ParameterAsUTF8String(const fmx::DataVect& parameters, uint32_t i,
                                  const std::string& default_value = {});
// The same in the buffer the host wrote it into, without a copy; no bytes by default.
UTF8Buffer ParameterAsUTF8Buffer(const fmx::DataVect& parameters, uint32_t i);
// ParameterAsUTF8String's bytes handed to the sink in pieces, in order, never whole: a text costs
// one piece of memory. False when a host failure came after pieces were handed over (they
// are then no text: ParameterAsUTF8String gives the empty one).
bool ParameterAsUTF8Pieces(const fmx::DataVect& parameters, uint32_t i,
                           const std::function<void(const char* bytes, std::size_t size)>& sink);
// One wide character per UTF-16 unit, up to the first U+0000.
std::wstring ParameterAsWideString(const fmx::DataVect& parameters, uint32_t i,
                                   const std::wstring& default_value = {});
// A text holding a zero character is no path: VLPlugin_Exception 22.
boost::filesystem::path ParameterAsPath(const fmx::DataVect& parameters, uint32_t i,
                                        const boost::filesystem::path& default_value = {});
std::shared_ptr<VLStringList> ParameterAsStringValueList(const fmx::DataVect& parameters,
                                                         uint32_t i, bool case_sensitive = true,
                                                         bool keep_empty = true);
std::vector<double> ParameterAsVectorDouble(const fmx::DataVect& parameters, uint32_t i);

// Single values (no default; host failures raise).
std::string DataAsUTF8String(const fmx::Data& data);
// True when the text holds a zero character, where the text readers stop.
bool HoldsZeroUnit(const fmx::Text& text);
int32_t DataAsLong(const fmx::Data& data);
double DataAsDouble(const fmx::Data& data);

// Keeps a header map from a setter's parameters: none clears it, a name alone erases it,
// a name and a value set it.
void set_name_value_pair(const fmx::DataVect& parameters,
                         std::map<std::string, std::string>& pairs);
