// Reaching the host from inside an external function: host texts and values made from the
// plug-in's strings, the callbacks of the call structure, calculations.
#pragma once

#include <cstdint>
#include <string>

#include "fmx/fmx.h"

// A new host text holding the UTF-8 bytes (zero bytes included); text of 4 GiB or more,
// which the host cannot hold, raises std::length_error.
fmx::TextUniquePtr make_text(const std::string& utf8);
// A new host text copied from parameter i, empty when fewer parameters were passed.
fmx::TextUniquePtr text_parameter(const fmx::DataVect& parameters, uint32_t i);
// A new host value holding the text as text, under the system locale.
fmx::DataUniquePtr text_value(const fmx::Text& text);

// A new environment the host filled with its current one (the call structure's callback).
fmx::ExprEnvUniquePtr current_environment();
// The host's start-script callback of the call structure.
fmx::StartScriptCall start_script_callback();

// Evaluates a calculation given as UTF-8; the evaluation's own code is not looked at.
fmx::DataUniquePtr evaluate(const fmx::ExprEnv& environment, const std::string& calculation);
