// The calculation of a plug-in script step with its parameters filled in.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// "###i###": the placeholder of parameter i, counted from 0.
std::string step_placeholder(std::size_t i);

// Replaces the placeholders of parameters 0, 1, ... by their values, one parameter per
// pass, left to right. A pass resumes after the text it inserted, so a value is never
// searched by its own pass, while later passes do search it. A placeholder inside a quoted
// text literal is filled with the value escaped for it (`\`, `"` and `¶` preceded by `\`);
// one outside quotes with the value as it is (the step's author writes code there).
std::string fill_step_placeholders(std::string calculation, const std::vector<std::string>& values);
