#include "text/xml/thread_spare.h"

namespace {

// Plain objects with constant initialisation and nothing to destroy: they stay usable while
// the threads' holders go at process exit, whatever the order.
constinit std::mutex g_registry_lock;
constinit ThreadSpareRegistry::Entry* g_first_entry = nullptr;

}  // namespace

ThreadSpareRegistry::Entry::Entry() noexcept {
  const std::lock_guard<std::mutex> hold(g_registry_lock);
  next_ = g_first_entry;
  if (next_ != nullptr) next_->previous_ = this;
  g_first_entry = this;
}

void ThreadSpareRegistry::leave(Entry& entry) noexcept {
  const std::lock_guard<std::mutex> hold(g_registry_lock);
  if (entry.previous_ != nullptr)
    entry.previous_->next_ = entry.next_;
  else
    g_first_entry = entry.next_;
  if (entry.next_ != nullptr) entry.next_->previous_ = entry.previous_;
  entry.previous_ = entry.next_ = nullptr;
  entry.release();
}

std::unique_lock<std::mutex> ThreadSpareRegistry::release_every_thread() noexcept {
  std::unique_lock<std::mutex> hold(g_registry_lock);
  for (Entry* entry = g_first_entry; entry != nullptr; entry = entry->next_) entry->release();
  return hold;
}
