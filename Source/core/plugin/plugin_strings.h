// The plug-in's localised strings: function names, prototypes and descriptions for
// registration, and the host's get-string message.
#pragma once

#include <cstdint>
#include <string>

#include "fmx/fmx.h"

enum StringKind : int { kStringName = 0, kStringPrototype = 1, kStringDescription = 2 };

constexpr uint32_t kDescriptionStringId = 65000;
constexpr char kPluginVersion[] = "4.1.4";

// The localised string of an id as UTF-16 (65000 and 129: the plug-in description with
// its "%@" replaced by the version).
std::u16string LocalisedString(uint32_t id);
// One piece of a function string "name (parameters) | description".
std::u16string CutFunctionString(const std::u16string& s, int kind);

// Copies the localised string of an id into buffer, at most size - 1 units and a NUL;
// nothing when there is no buffer or size is below 2. Answers 0.
int Sub_LoadString(uint32_t id, fmx::unichar16* buffer, uint64_t size);
// The host's get-string message: 129 is the description, 131 the key "1".
void Do_GetString(uint32_t id, uint64_t language, uint64_t size, fmx::unichar16* buffer);
// Fills text with one piece of a function number's localised string.
void Do_GetString(int16_t number, fmx::Text& text, int kind);
