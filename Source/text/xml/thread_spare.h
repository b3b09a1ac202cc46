// Library objects a thread keeps from one call to the next (parser and XPath contexts, the
// last compiled stylesheet and schema): making them anew takes the XML library's one
// process-wide dictionary lock, which many threads calling at once queue on. Each thread
// has its own; they go when the thread ends, or when the library is cleaned up (every
// thread's at once, see `ReleaseEveryThreadSpare`), whichever comes first.
#pragma once

#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

// The holders of every live thread, so that the library's clean-up can free what other
// threads keep: an object made under one set-up of the library must never be used or freed
// after its clean-up. A thread's holder leaves the list when the thread ends.
class ThreadSpareRegistry {
 public:
  class Entry {
   public:
    // Frees what the holder keeps; the holder stays usable (empty).
    virtual void release() noexcept = 0;

   protected:
    Entry() noexcept;  // joins the list
    ~Entry() = default;
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

   private:
    friend class ThreadSpareRegistry;
    Entry* previous_ = nullptr;
    Entry* next_ = nullptr;
  };

  // Frees what every thread keeps and holds the list until the lock returned is released:
  // a thread that ends meanwhile waits, so the library's clean-up done under the lock races
  // with no thread freeing its own objects.
  [[nodiscard]] static std::unique_lock<std::mutex> release_every_thread() noexcept;

  // Leaves the list and frees what the entry keeps, never while the library is being
  // cleaned up. Called by the holder's own destructor, while `release` still reaches it.
  static void leave(Entry& entry) noexcept;
};

template <class T>
class ThreadSpare {
  static_assert(std::is_nothrow_default_constructible_v<T> &&
                    std::is_nothrow_move_assignable_v<T>,
                "a kept object is released by assigning an empty one");

 public:
  // This thread's object, made on first use; null once the thread's objects are being
  // destroyed (a clean-up at process exit may come after them).
  static T* get() noexcept { return gone_ ? nullptr : &holder_.value; }

 private:
  struct Holder final : ThreadSpareRegistry::Entry {
    T value{};
    void release() noexcept override { value = T{}; }
    ~Holder() {
      gone_ = true;
      ThreadSpareRegistry::leave(*this);
    }
  };
  static thread_local Holder holder_;
  // Without a destructor of its own, so it outlives the holder.
  static thread_local bool gone_;
};

template <class T>
thread_local typename ThreadSpare<T>::Holder ThreadSpare<T>::holder_;
template <class T>
thread_local bool ThreadSpare<T>::gone_ = false;

// What a thread compiled last from a text (a stylesheet, a schema), kept for a call with the
// same text.
template <class Compiled>
class LastCompiled {
 public:
  // The compiled form of this text when it is the one kept (it is then no longer kept);
  // otherwise an empty one.
  Compiled take(const std::string& text) {
    if (!held_ || text != text_) return Compiled{};
    held_ = false;
    return std::move(compiled_);
  }
  void keep(std::string text, Compiled compiled) noexcept {
    text_ = std::move(text);
    compiled_ = std::move(compiled);
    held_ = true;
  }
  void clear() noexcept {
    compiled_ = Compiled{};
    held_ = false;
  }

 private:
  std::string text_;
  Compiled compiled_{};
  bool held_ = false;
};
