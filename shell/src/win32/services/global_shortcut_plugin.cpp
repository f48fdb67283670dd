// The "global_shortcut" plugin's keyboard on Windows: chords registered with
// RegisterHotKey. Windows reports only the press (WM_HOTKEY); the release is found by
// watching the chord's keys while it is held.
#include "../../services/global_shortcut_plugin.hpp"
#include "virtual_key.hpp"

#include <shell/services.hpp>

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>

namespace shell {

namespace {

constexpr UINT_PTR release_timer = 1;
constexpr UINT release_poll_ms = 15;
constexpr const wchar_t* class_name = L"shell.global-shortcuts";

// Chords here are a virtual-key code with MOD_* bits.
using shortcut::Chord;

constexpr shortcut::ModifierBits hotkey_modifiers{MOD_CONTROL, MOD_ALT, MOD_SHIFT, MOD_WIN};

bool key_down(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

// Whether every key of the chord is still held.
bool held(const Chord& c) {
  if (!key_down(static_cast<int>(c.key))) return false;
  if ((c.modifiers & MOD_CONTROL) && !key_down(VK_CONTROL)) return false;
  if ((c.modifiers & MOD_ALT) && !key_down(VK_MENU)) return false;
  if ((c.modifiers & MOD_SHIFT) && !key_down(VK_SHIFT)) return false;
  if ((c.modifiers & MOD_WIN) && !key_down(VK_LWIN) && !key_down(VK_RWIN)) return false;
  return true;
}

// A message-only window that receives WM_HOTKEY and the release timer.
class HotkeyWindow {
 public:
  using Handler = std::function<void(UINT message, WPARAM wparam)>;

  explicit HotkeyWindow(Handler handler) : handler_(std::move(handler)) {
    static const ATOM atom = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = &HotkeyWindow::procedure;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = class_name;
      return RegisterClassExW(&wc);
    }();
    if (!atom) throw std::runtime_error("cannot register the shortcut window class");
    hwnd_ = CreateWindowExW(0, class_name, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), this);
    if (!hwnd_) throw std::runtime_error("cannot create the shortcut window");
  }
  HotkeyWindow(const HotkeyWindow&) = delete;
  HotkeyWindow& operator=(const HotkeyWindow&) = delete;
  ~HotkeyWindow() { DestroyWindow(hwnd_); }

  HWND get() const { return hwnd_; }

 private:
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE)
      SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
    auto* self = reinterpret_cast<HotkeyWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && (message == WM_HOTKEY || message == WM_TIMER)) {
      try {
        self->handler_(message, wparam);
      } catch (...) {
        // Nothing may unwind into the system's dispatch.
      }
      return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }

  Handler handler_;
  HWND hwnd_ = nullptr;
};

// One chord held by RegisterHotKey until this goes.
class HotKey {
 public:
  // Gives the registration, or the system's error code.
  static std::variant<std::unique_ptr<HotKey>, DWORD> acquire(HWND window, int id, Chord chord) {
    // MOD_NOREPEAT: no WM_HOTKEY for auto-repeat where the system honours it.
    if (!RegisterHotKey(window, id, chord.modifiers | MOD_NOREPEAT, chord.key)) return GetLastError();
    return std::unique_ptr<HotKey>(new HotKey(window, id));
  }
  HotKey(const HotKey&) = delete;
  HotKey& operator=(const HotKey&) = delete;
  ~HotKey() { UnregisterHotKey(window_, id_); }

  int id() const { return id_; }

 private:
  HotKey(HWND window, int id) : window_(window), id_(id) {}
  HWND window_;
  int id_;
};

class HotkeyKeyboard final : public shortcut::Keyboard {
 public:
  explicit HotkeyKeyboard(shortcut::KeyEvents& events) : events_(events) {}

  Expected<void> available() override { return {}; }

  std::optional<Chord> chord_for(const shortcut::Accelerator& accelerator) override {
    const auto key = win32::virtual_key_for(accelerator.key);
    if (!key) return std::nullopt;
    return Chord{*key, shortcut::to_platform(accelerator.modifiers, hotkey_modifiers)};
  }

  Expected<std::unique_ptr<shortcut::Grab>> grab(const Chord& chord) override {
    if (!window_) window_ = std::make_unique<HotkeyWindow>([this](UINT message, WPARAM wparam) { on_message(message, wparam); });
    const int id = next_hotkey_id_++;
    auto hotkey = HotKey::acquire(window_->get(), id, chord);
    if (auto* error = std::get_if<DWORD>(&hotkey)) return Unexpected(refusal(*error));
    chords_[id] = chord;
    return std::unique_ptr<shortcut::Grab>(std::make_unique<Held>(std::move(std::get<0>(hotkey)), chords_));
  }

  void stop() override { window_.reset(); }

 private:
  // A registered hotkey, known by its id until it goes.
  struct Held final : shortcut::Grab {
    Held(std::unique_ptr<HotKey> hotkey, std::map<int, Chord>& chords)
        : hotkey(std::move(hotkey)), chords(chords) {}
    ~Held() override { chords.erase(hotkey->id()); }
    std::unique_ptr<HotKey> hotkey;
    std::map<int, Chord>& chords;
  };

  static std::string refusal(DWORD error) {
    return error == ERROR_HOTKEY_ALREADY_REGISTERED ? "another program holds it"
                                                    : "the system refused it (error " + std::to_string(error) + ")";
  }

  void on_message(UINT message, WPARAM wparam) {
    if (message == WM_HOTKEY) {
      auto it = chords_.find(static_cast<int>(wparam));
      // Auto-repeat while held (where MOD_NOREPEAT is not honoured) is no new press.
      if (it != chords_.end() && events_.pressed(it->second)) SetTimer(window_->get(), release_timer, release_poll_ms, nullptr);
      return;
    }
    if (message == WM_TIMER && wparam == release_timer) {
      bool any_down = false;
      for (const Chord& chord : events_.held()) {
        if (held(chord)) any_down = true;
        else events_.released(chord);
      }
      if (!any_down && window_) KillTimer(window_->get(), release_timer);
    }
  }

  shortcut::KeyEvents& events_;
  std::unique_ptr<HotkeyWindow> window_;  // made with the first grab
  std::map<int, Chord> chords_;  // by hotkey id
  int next_hotkey_id_ = 1;
};

}  // namespace

std::shared_ptr<Plugin> make_global_shortcut_plugin() {
  return shortcut::make_plugin([](shortcut::KeyEvents& events) { return std::make_unique<HotkeyKeyboard>(events); });
}

}  // namespace shell
