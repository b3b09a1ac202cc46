// JavaScript evaluation on duktape: one fresh heap per evaluation, with two globals that
// reach back into the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What the script's globals VL_ScriptExecute and VL_Evaluate_FileMaker_Calculation do.
// Texts are UTF-8. Implementations may throw: the evaluation then ends, and the exception
// is raised again by Evaluate_JavaScript once the engine is left.
class JavaScriptHost {
 public:
  virtual ~JavaScriptHost() = default;
  virtual int script_execute(const std::string& script_name, const std::string& file_name,
                             const std::string& parameter) = 0;
  virtual std::string evaluate_calculation(const std::string& calculation) = 0;
};

constexpr std::size_t kNoHeapLimit = SIZE_MAX;
// What VL_EvaluateJavaScript lets a script's heap hold: a runaway script fails, the host's
// memory stays the host's.
constexpr std::size_t kScriptHeapLimit = std::size_t{512} << 20;

// The completion value of the script as text, or the text of the error that stopped it
// ("undefined" when the last statement has no value). Raises std::bad_alloc when the heap
// runs out of memory (heap_limit bytes, or the system's) and the script fails for it, and
// raises again what a host call from the script raised.
std::string Evaluate_JavaScript(const std::string& script, JavaScriptHost& host,
                                std::size_t heap_limit = kNoHeapLimit);

// The engine keeps characters outside the Basic Multilingual Plane as surrogate pairs of
// three bytes each (CESU-8); this joins each pair into its four-byte UTF-8 form. Every
// other byte is copied unchanged.
std::string utf8_from_engine_text(std::string_view text);
