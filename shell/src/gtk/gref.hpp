#pragma once
// Owning handles for GLib objects: the only place where references are dropped.
// GRef for GObjects (widgets, web views, streams, ...); GBoxed for the boxed and
// reference-counted values that are not GObjects (GBytes, GError, a main loop, a
// WebKit user script, a string GLib allocated, ...); SourceId for a main-loop source.
#include <shell/unique_handle.hpp>

#include <glib-object.h>

#include <utility>

namespace shell::gtk {

// One strong reference to a GObject.
template <typename T>
class GRef {
 public:
  GRef() = default;
  // Takes over a reference the caller already owns (a "transfer full" result).
  static GRef adopt(T* p) { return GRef(p); }
  // Adds a reference of our own.
  static GRef ref(T* p) { return GRef(p ? static_cast<T*>(g_object_ref(p)) : nullptr); }
  // Sinks a floating reference (new widgets), otherwise adds one.
  static GRef ref_sink(T* p) { return GRef(p ? static_cast<T*>(g_object_ref_sink(p)) : nullptr); }

  GRef(const GRef& o) : p_(o.p_ ? static_cast<T*>(g_object_ref(o.p_)) : nullptr) {}
  GRef(GRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  GRef& operator=(GRef o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~GRef() {
    if (p_) g_object_unref(p_);
  }

  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  explicit GRef(T* p) : p_(p) {}
  T* p_ = nullptr;
};

// One owned reference to, or the one copy of, a value that `Release` frees:
// `GBoxed<WebKitUserScript, webkit_user_script_unref>`.
template <typename T, auto Release>
using GBoxed = UniqueHandle<T*, Release>;

using GChars = GBoxed<char, g_free>;  // a string allocated by GLib
using GErrorPtr = GBoxed<GError, g_error_free>;
using GBytesPtr = GBoxed<GBytes, g_bytes_unref>;
using GMainLoopPtr = GBoxed<GMainLoop, g_main_loop_unref>;

// A source attached to the main loop (a timeout, a watch), removed when this goes.
// A source that ends itself (its callback gives G_SOURCE_REMOVE) must call
// `release` first.
using SourceId = UniqueHandle<guint, g_source_remove>;

}  // namespace shell::gtk
