// How vlhost shows results.
#pragma once

#include <ostream>
#include <string>

#include "vlhost/value.h"

namespace vlhost::cli {

// The stream that holds a container's content: the first that is no attribute ("FNAM",
// "SIZE", "DPI_") or "FORK" stream; null when there is none.
const StreamBytes* main_stream(const std::vector<StreamBytes>& streams);
// Prints one result line; a container's main stream goes to `out_file` when given.
// Throws std::runtime_error when the file cannot be written.
void print_result(std::ostream& os, const Value& value, bool raw, const std::string& out_file);

}  // namespace vlhost::cli
