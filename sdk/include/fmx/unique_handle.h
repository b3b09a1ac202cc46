// Owning wrapper for a host object: creates it through the class's `create` and releases it
// through `destroy` (which never throws).
#pragma once

#include <type_traits>
#include <utility>

namespace fmx {

template <class T>
class UniqueHandle {
 public:
  // Makes a new host object from the class's constructor arguments.
  template <class... A,
            class = std::enable_if_t<!(sizeof...(A) == 1 &&
                                       (std::is_same_v<std::decay_t<A>, UniqueHandle> || ...))>>
  explicit UniqueHandle(A&&... args) : p_(T::create(std::forward<A>(args)...)) {}

  UniqueHandle(UniqueHandle&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      reset();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  // Takes ownership of an object the host handed out.
  static UniqueHandle adopt(T* p) noexcept { return UniqueHandle(p, Adopt{}); }

  T& operator*() const noexcept { return *p_; }
  T* operator->() const noexcept { return p_; }
  T* get() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  T* release() noexcept { return std::exchange(p_, nullptr); }
  void reset() noexcept {
    if (p_) T::destroy(std::exchange(p_, nullptr));
  }

 private:
  struct Adopt {};
  UniqueHandle(T* p, Adopt) noexcept : p_(p) {}
  T* p_;
};

}  // namespace fmx
