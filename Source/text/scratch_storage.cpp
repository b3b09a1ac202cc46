/*
 * Keeps arrays in a vector, and variables and stacks in maps by name, separately for each thread,
 * so no locking is needed. Arrays are known only by position, which changes when an earlier one is
 * deleted. They are handed out as shared pointers, so a change made through one shows in the
 * store.
 */
#include "text/scratch_storage.h"

#include <deque>
#include <map>
#include <vector>

namespace scratch {
namespace {

thread_local std::vector<std::shared_ptr<VLStringList>> arrays;

// Created on a thread's first use, destroyed with the thread.
std::map<std::string, std::string>& variables() {
  thread_local std::map<std::string, std::string> store;
  return store;
}

std::map<std::string, std::deque<std::string>>& stacks() {
  thread_local std::map<std::string, std::deque<std::string>> store;
  return store;
}

// The sign is tested first, because -1 cast to unsigned would become a huge number.
bool in_range(int64_t index) noexcept {
  return index >= 0 && static_cast<uint64_t>(index) < arrays.size();
}

}  // namespace

std::size_t add_array(std::shared_ptr<VLStringList> list) {
  arrays.push_back(std::move(list));
  return arrays.size();
}

std::shared_ptr<VLStringList> array_at(int64_t index) {
  return in_range(index) ? arrays[static_cast<std::size_t>(index)] : nullptr;
}

// Later arrays move down by one: with three arrays, deleting position 0 leaves the former 1 and 2
// at 0 and 1, so numbers kept by a caller then mean other arrays.
void delete_array(int64_t index) {
  if (in_range(index)) arrays.erase(arrays.begin() + index);
}

std::size_t array_count() noexcept { return arrays.size(); }

bool set_variable(const std::string& name, const std::string& value) {
  if (value.empty()) {
    variables().erase(name);
    return false;
  }
  variables()[name] = value;
  return true;
}

std::string variable(const std::string& name) {
  const auto& store = variables();
  const auto found = store.find(name);
  return found == store.end() ? std::string() : found->second;
}

// The first push under a name creates its stack.
void push(const std::string& name, const std::string& value) { stacks()[name].push_back(value); }

std::optional<std::string> pop(const std::string& name) {
  auto& store = stacks();
  const auto found = store.find(name);
  if (found == store.end() || found->second.empty()) return std::nullopt;
  // Moved out before pop_back destroys the element. A stack emptied this way keeps its name in the
  // map until delete_stack, but counts 0 like a missing one.
  std::string top = std::move(found->second.back());
  found->second.pop_back();
  return top;
}

std::size_t stack_size(const std::string& name) {
  const auto& store = stacks();
  const auto found = store.find(name);
  return found == store.end() ? 0 : found->second.size();
}

void delete_stack(const std::string& name) { stacks().erase(name); }

}  // namespace scratch
