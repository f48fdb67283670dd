#pragma once
// COM without WRL (mingw-w64 has none): an owning interface pointer, and callback
// objects made from lambdas for the SDK's handler interfaces.
#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

namespace shell::win32 {

// An HRESULT as the system writes it in its own messages: "0x80070005".
inline std::string hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(hr));
  return text;
}

// Owns one reference to a COM interface.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes over a reference the caller already owns.
  static ComPtr adopt(T* p) {
    ComPtr c;
    c.p_ = p;
    return c;
  }
  // Adds a reference of its own.
  static ComPtr ref(T* p) {
    if (p) p->AddRef();
    return adopt(p);
  }
  ComPtr(const ComPtr& o) : p_(o.p_) {
    if (p_) p_->AddRef();
  }
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ComPtr& operator=(ComPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~ComPtr() { reset(); }

  void reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For out-parameters: releases what it held and gives the slot to fill.
  T** put() {
    reset();
    return &p_;
  }

  // The same object under another of its interfaces; empty when it has none.
  template <typename U>
  ComPtr<U> as(const IID& iid) const {
    ComPtr<U> other;
    if (p_) p_->QueryInterface(iid, reinterpret_cast<void**>(other.put()));
    return other;
  }

 private:
  T* p_ = nullptr;
};

namespace detail {
template <typename Method>
struct InvokeOf;
template <typename C, typename... Args>
struct InvokeOf<HRESULT (C::*)(Args...)> {
  using Function = std::function<HRESULT(Args...)>;
  template <typename Interface>
  class Object final : public Interface {
   public:
    Object(const IID& iid, Function fn) : iid_(iid), fn_(std::move(fn)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
      if (!out) return E_POINTER;
      if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
        *out = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
      }
      *out = nullptr;
      return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
      const ULONG left = --refs_;
      if (left == 0) delete this;
      return left;
    }
    // Nothing may unwind into the runtime's own code.
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
      try {
        return fn_(args...);
      } catch (...) {
        return E_UNEXPECTED;
      }
    }

   private:
    const IID& iid_;
    Function fn_;
    std::atomic<ULONG> refs_{1};
  };
};
}  // namespace detail

// A handler object for a callback interface with one Invoke method, e.g.
// handler<ICoreWebView2WebMessageReceivedEventHandler>(IID_..., [](ICoreWebView2*, ...) { ... }).
template <typename Interface, typename Fn>
ComPtr<Interface> handler(const IID& iid, Fn fn) {
  using Invoke = detail::InvokeOf<decltype(&Interface::Invoke)>;
  using Object = typename Invoke::template Object<Interface>;
  return ComPtr<Interface>::adopt(new Object(iid, typename Invoke::Function(std::move(fn))));
}

// Frees a string the COM allocator gave us.
struct CoTaskString {
  wchar_t* text = nullptr;
  CoTaskString() = default;
  CoTaskString(const CoTaskString&) = delete;
  CoTaskString& operator=(const CoTaskString&) = delete;
  ~CoTaskString() { CoTaskMemFree(text); }
  wchar_t** put() {
    CoTaskMemFree(std::exchange(text, nullptr));
    return &text;
  }
};

}  // namespace shell::win32
