// Finds the variable names a calculation or script text uses, skipping quoted text and
// comments. Works on wide text, one character per UTF-16 unit.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// Calls found(name) for every variable name in order of appearance, repeats included. A
// name starts with "$" or "@" (when that character is among starters) and runs to the next
// terminator; quoted text, /* */ comments and // comments up to a carriage return are
// skipped. An unterminated quote or comment ends the scan.
void scan_script_variables(std::wstring_view text, std::wstring_view starters,
                           const std::function<void(std::wstring_view)>& found);
