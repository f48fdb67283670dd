#pragma once
// Owning handles for the GLib and GObject resources the services use.
#include <glib-object.h>

#include <memory>
#include <string>
#include <utility>

namespace shell::glib {

struct ErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using Error = std::unique_ptr<GError, ErrorFree>;

struct CharFree {
  void operator()(char* s) const { g_free(s); }
};
using CharPtr = std::unique_ptr<char, CharFree>;

// One strong reference to a GObject. `adopt` takes a reference the caller owns
// (a "new" or "ref" result); `retain` adds one of its own.
template <typename T>
class Ref {
 public:
  Ref() = default;
  static Ref adopt(T* p) {
    Ref r;
    r.p_ = p;
    return r;
  }
  static Ref retain(T* p) { return adopt(p ? static_cast<T*>(g_object_ref_sink(p)) : nullptr); }
  Ref(const Ref& o) : p_(o.p_ ? static_cast<T*>(g_object_ref(o.p_)) : nullptr) {}
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Ref& operator=(Ref o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~Ref() {
    if (p_) g_object_unref(p_);
  }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

}  // namespace shell::glib
