// Library objects a thread keeps from one call to the next (parser and XPath contexts, the
// last compiled stylesheet and schema): making them anew takes the XML library's one
// process-wide dictionary lock, which many threads calling at once queue on. Each thread
// has its own; they go when the thread ends.
#pragma once

#include <string>
#include <utility>

template <class T>
class ThreadSpare {
 public:
  // This thread's object, made on first use; null once the thread's objects are being
  // destroyed (a clean-up at process exit may come after them).
  static T* get() noexcept { return gone_ ? nullptr : &holder_.value; }

 private:
  struct Holder {
    T value;
    ~Holder() { gone_ = true; }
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
