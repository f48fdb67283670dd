#pragma once
// One owned native handle (an X display, a main-loop source, a GLib boxed value),
// released by `Close` when the owner goes: `UniqueHandle<Display*, XCloseDisplay>`.
// For handles whose release is one call; anything with more to it is a class of
// its own.
#include <utility>

namespace shell {

template <typename Handle, auto Close, Handle Null = Handle{}>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(Handle handle) : handle_(handle) {}
  UniqueHandle(UniqueHandle&& o) noexcept : handle_(std::exchange(o.handle_, Null)) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    reset(std::exchange(o.handle_, Null));
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != Null; }

  // Closes the handle held so far, then holds `handle`.
  void reset(Handle handle = Null) {
    if (handle_ != Null) Close(handle_);
    handle_ = handle;
  }
  // Gives the handle up without closing it, e.g. when its owner has already ended it.
  Handle release() { return std::exchange(handle_, Null); }
  // For a call that fills in a handle through an out-parameter (a GError**):
  // closes the one held so far.
  Handle* put() {
    reset();
    return &handle_;
  }

 private:
  Handle handle_ = Null;
};

}  // namespace shell
