// How vlhost shows results.
#pragma once

#include <ostream>
#include <string>

#include "vlhost/value.h"

namespace vlhost::cli {

// The stream that holds a container's content: the first that is no attribute ("FNAM",
// "SIZE", "DPI_") or "FORK" stream; null when there is none.
const StreamView* main_stream(const std::vector<StreamView>& streams);
bool is_container(const Value& value);
// Prints one result line.
void print_result(std::ostream& os, const Value& value, bool raw);
// Writes a container's main stream to `file`; false when it has none. Throws
// std::runtime_error when the file cannot be written.
bool write_main_stream(const Value& value, const std::string& file);

}  // namespace vlhost::cli
