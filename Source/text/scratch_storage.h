// The calling thread's numbered arrays, named variables and named stacks. Every store is
// thread_local: a thread sees only its own, and its stores are freed when it ends.
// Positions here are 0-based; a negative or too large position is out of range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/value_list.h"

namespace scratch {

// Appends the list; answers the new number of arrays (the new array's 1-based number).
std::size_t add_array(std::shared_ptr<VLStringList> list);
// The array, kept alive by the caller's copy; null when out of range.
std::shared_ptr<VLStringList> array_at(int64_t index);
void delete_array(int64_t index);
std::size_t array_count() noexcept;

// Stores a non-empty value (and answers true); an empty value removes the name.
bool set_variable(const std::string& name, const std::string& value);
// Empty text for a name never set.
std::string variable(const std::string& name);

void push(const std::string& name, const std::string& value);
// The top value taken off; nothing when the stack is missing or empty (none is created).
std::optional<std::string> pop(const std::string& name);
std::size_t stack_size(const std::string& name);
void delete_stack(const std::string& name);

}  // namespace scratch
