// Reading the response header text a transfer left behind.
#pragma once

#include <string>

// The values of every line of the header named (compared without regard to ASCII case),
// in order, joined with "\r"; empty text when no line matches.
std::string header_values(const std::string& headers, const std::string& name);
