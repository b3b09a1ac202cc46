/*
 * Keeps the process-wide record of the functions and script steps that plug-ins have registered.
 * The functions in rt add and remove entries, identified by plug-in id and number together, and
 * the lookups find them that way or, for functions, by case-folded name. One mutex guards the
 * lists, the name index and the refused numbers. Entries are shared pointers to const data, so a
 * found entry stays valid after it is removed. The name index is derived from the function list,
 * and whatever changes one must update the other under the same lock.
 */
#include "registry.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <unordered_map>

#include "text_encoding.h"

namespace vlhost {
namespace {

// The lookup key of a name: folded, as UTF-8. ASCII names (all of them, in practice) are
// folded in place without a conversion.
std::string name_key(std::string_view utf8) {
  std::string key(utf8);
  bool ascii = true;
  for (auto& c : key) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  }
  if (ascii) return key;
  // Starts again from the original bytes, because the loop may have folded part of key already:
  // "GetÄ" left "getÄ" there and becomes "getä" here.
  std::u16string units = rt::utf8_to_utf16(utf8);
  for (auto& u : units) u = rt::fold_case(u);
  return rt::utf16_to_utf8(units);
}

struct Registry {
  std::mutex mutex;
  std::vector<std::shared_ptr<const FunctionInfo>> functions;  // registration order
  std::unordered_map<std::string, std::shared_ptr<const FunctionInfo>> by_name;
  std::vector<std::shared_ptr<const ScriptStepInfo>> steps;
  // Numbers that add_function turns down, whichever plug-in asks.
  std::set<int16_t> refused;

  // The caller holds the mutex. Rebuilding lets a hidden duplicate surface: if two plug-ins
  // register "Sum" and the first is removed, "sum" then finds the second.
  void reindex() {
    by_name.clear();
    // The first registration of a name answers to it.
    for (const auto& f : functions) by_name.emplace(name_key(f->name), f);
  }
};

Registry& registry() {
  static Registry r;
  return r;
}

// A linear search that needs the mutex held, as does any use of the iterator it returns.
template <class List>
auto find_entry(List& list, const std::string& plugin_id, int16_t number) {
  return std::find_if(list.begin(), list.end(), [&](const auto& e) {
    return e->plugin_id == plugin_id && e->number == number;
  });
}

}  // namespace

std::vector<FunctionInfo> registered_functions() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  std::vector<FunctionInfo> out;
  // Copies the entries themselves, so the caller can walk the result without the lock.
  for (const auto& f : r.functions) out.push_back(*f);
  return out;
}

std::vector<ScriptStepInfo> registered_script_steps() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  std::vector<ScriptStepInfo> out;
  for (const auto& s : r.steps) out.push_back(*s);
  return out;
}

std::shared_ptr<const FunctionInfo> find_function(const std::string& name) {
  auto& r = registry();
  // The key is made before locking, which keeps the conversion out of the locked section.
  const std::string key = name_key(name);
  std::lock_guard lock(r.mutex);
  const auto it = r.by_name.find(key);
  return it == r.by_name.end() ? nullptr : it->second;
}

std::shared_ptr<const FunctionInfo> find_function(const std::u16string& name) {
  return find_function(rt::utf16_to_utf8(name));
}

std::shared_ptr<const FunctionInfo> find_function(const std::string& plugin_id, int16_t number) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  const auto it = find_entry(r.functions, plugin_id, number);
  return it == r.functions.end() ? nullptr : *it;
}

std::shared_ptr<const ScriptStepInfo> find_script_step(const std::string& plugin_id,
                                                       int16_t number) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  const auto it = find_entry(r.steps, plugin_id, number);
  return it == r.steps.end() ? nullptr : *it;
}

void refuse_registration(int16_t number) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.refused.insert(number);
}

// Leaves the refused numbers in place; clear_registry drops those too.
void clear_registrations() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.functions.clear();
  r.by_name.clear();
  r.steps.clear();
}

void clear_registry() {
  // Must come before the lock below: it takes the same mutex, which is not recursive.
  clear_registrations();
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.refused.clear();
}

namespace rt {

fmx::errcode add_function(FunctionInfo info) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  if (r.refused.count(info.number) ||
      find_entry(r.functions, info.plugin_id, info.number) != r.functions.end())
    return kRegistrationRefused;
  auto entry = std::make_shared<const FunctionInfo>(std::move(info));
  r.functions.push_back(entry);
  // Reads the name from entry since info has been moved from. If the name is taken, emplace
  // changes nothing, and the function is still reachable by plug-in id and number.
  r.by_name.emplace(name_key(entry->name), entry);
  return 0;
}

fmx::errcode remove_function(const std::string& plugin_id, int16_t number) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  const auto it = find_entry(r.functions, plugin_id, number);
  if (it == r.functions.end()) return kNotRegistered;
  r.functions.erase(it);
  r.reindex();
  return 0;
}

fmx::errcode add_script_step(ScriptStepInfo info) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  // Only a duplicate id and number is turned down here; the refused set is not consulted for
  // steps.
  if (find_entry(r.steps, info.plugin_id, info.number) != r.steps.end())
    return kRegistrationRefused;
  r.steps.push_back(std::make_shared<const ScriptStepInfo>(std::move(info)));
  return 0;
}

fmx::errcode remove_script_step(const std::string& plugin_id, int16_t number) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  const auto it = find_entry(r.steps, plugin_id, number);
  if (it == r.steps.end()) return kNotRegistered;
  r.steps.erase(it);
  return 0;
}

}  // namespace rt
}  // namespace vlhost
