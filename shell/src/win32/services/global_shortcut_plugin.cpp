// The "global_shortcut" plugin on Windows: key chords registered with RegisterHotKey,
// whose presses and releases are reported on the registering page's channel. Windows
// reports only the press (WM_HOTKEY); the release is found by watching the chord's
// keys while it is held.
#include "../../gtk/services/accelerator.hpp"
#include "virtual_key.hpp"

#include <shell/args.hpp>
#include <shell/services.hpp>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <variant>
#include <vector>

namespace shell {

namespace {

constexpr UINT_PTR release_timer = 1;
constexpr UINT release_poll_ms = 15;
constexpr const wchar_t* class_name = L"shell.global-shortcuts";

struct Chord {
  unsigned modifiers;  // MOD_* bits
  unsigned key;        // virtual-key code
  bool operator==(const Chord&) const = default;
};

unsigned hotkey_modifiers(unsigned modifiers) {
  unsigned m = 0;
  if (modifiers & shortcut::control) m |= MOD_CONTROL;
  if (modifiers & shortcut::alt) m |= MOD_ALT;
  if (modifiers & shortcut::shift) m |= MOD_SHIFT;
  if (modifiers & shortcut::super) m |= MOD_WIN;
  return m;
}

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
    return std::unique_ptr<HotKey>(new HotKey(window, id, chord));
  }
  HotKey(const HotKey&) = delete;
  HotKey& operator=(const HotKey&) = delete;
  ~HotKey() { UnregisterHotKey(window_, id_); }

  int id() const { return id_; }
  const Chord& chord() const { return chord_; }

 private:
  HotKey(HWND window, int id, Chord chord) : window_(window), id_(id), chord_(chord) {}
  HWND window_;
  int id_;
  Chord chord_;
};

class GlobalShortcutPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "global_shortcut"; }
  std::span<const Command> commands() const override { return commands_; }

  void stop() override {
    registrations_.clear();
    window_.reset();
  }

 private:
  struct Registration {
    std::string text;  // as the page gave it, echoed in reports
    std::int64_t id;
    std::unique_ptr<HotKey> hotkey;
    std::function<void(Json)> report;
    bool down = false;
  };
  using Registrations = std::vector<std::unique_ptr<Registration>>;

  Registrations::iterator find(const Chord& chord) {
    return std::find_if(registrations_.begin(), registrations_.end(),
                        [&](const auto& r) { return r->hotkey->chord() == chord; });
  }

  static Chord resolve(const args::Reader& r, std::string_view arg, const std::string& text) {
    const auto parsed = shortcut::parse_accelerator(text);
    if (!parsed) r.fail(arg, parsed.error());
    const shortcut::Accelerator& acc = *parsed;
    const auto key = win32::virtual_key_for(acc.keysym);
    if (!key) r.fail(arg, "accelerator \"" + text + "\": no key of this keyboard gives it");
    return {hotkey_modifiers(acc.modifiers), *key};
  }

  static std::string refusal(const std::string& text, DWORD error) {
    std::string why = error == ERROR_HOTKEY_ALREADY_REGISTERED
                          ? "another program holds it"
                          : "the system refused it (error " + std::to_string(error) + ")";
    return "accelerator \"" + text + "\" cannot be registered: " + why;
  }

  // `register` and `register_all` do the same; only their names differ in errors.
  Command registering(std::string_view command) {
    return {command, [this, full = "global_shortcut." + std::string(command)](const Json& args, const InvokeContext& ctx) {
              return register_chords(full, args, ctx);
            }};
  }

  InvokeResult is_registered(const Json& args, const InvokeContext&) {
    args::Reader r(args, "global_shortcut.is_registered");
    const Chord chord = resolve(r, "shortcut", r.get<std::string>("shortcut"));
    return InvokeResult::ok(find(chord) != registrations_.end());
  }

  InvokeResult unregister_all(const Json&, const InvokeContext&) {
    registrations_.clear();
    return InvokeResult::ok();
  }

  InvokeResult register_chords(const std::string& command, const Json& args, const InvokeContext& ctx) {
    args::Reader r(args, command);
    const auto texts = r.get<std::vector<std::string>>("shortcuts");
    const int channel = r.get<int>("handler");
    if (channel <= 0) r.fail("handler", "expected a channel id (a positive integer)");

    // All or nothing, whatever the list: first the whole list is checked, then the
    // new chords are registered, and only once every one holds is anything recorded.
    struct Entry {
      const std::string& text;
      Chord chord;
      Registration* held;  // this chord's registration before the call, if any
    };
    std::vector<Entry> entries;
    for (const auto& text : texts) {
      const Chord chord = resolve(r, "shortcuts", text);
      for (const auto& e : entries)
        if (e.chord == chord)
          r.fail("shortcuts", "accelerator \"" + text + "\" gives the same key chord as \"" + e.text + "\"");
      auto held = find(chord);
      entries.push_back({text, chord, held == registrations_.end() ? nullptr : held->get()});
    }

    if (!window_) window_ = std::make_unique<HotkeyWindow>([this](UINT message, WPARAM wparam) { on_message(message, wparam); });
    Registrations fresh;  // a refused chord gives back the ones this call registered
    for (const auto& e : entries) {
      if (e.held) continue;
      auto hotkey = HotKey::acquire(window_->get(), next_hotkey_id_++, e.chord);
      if (auto* error = std::get_if<DWORD>(&hotkey)) return InvokeResult::error(InvokeError::failed(refusal(e.text, *error)));
      fresh.push_back(std::make_unique<Registration>(Registration{e.text, next_id_++, std::move(std::get<0>(hotkey)), nullptr, false}));
    }

    auto send = ctx.send_to_channel;
    auto reporter = [send, channel](Json payload) {
      if (send) send(channel, std::move(payload));
    };
    // Registering a held chord again moves its reports to the new channel.
    for (const auto& e : entries) {
      if (!e.held) continue;
      e.held->text = e.text;
      e.held->report = reporter;
    }
    for (auto& reg : fresh) {
      reg->report = reporter;
      registrations_.push_back(std::move(reg));
    }
    return InvokeResult::ok();
  }

  InvokeResult unregister_chords(const Json& args, const InvokeContext&) {
    args::Reader r(args, "global_shortcut.unregister");
    const auto texts = r.get<std::vector<std::string>>("shortcuts");
    std::vector<Chord> chords;
    for (const auto& text : texts) chords.push_back(resolve(r, "shortcuts", text));
    std::string missing;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      auto it = find(chords[i]);
      if (it == registrations_.end()) missing += (missing.empty() ? "\"" : ", \"") + texts[i] + "\"";
      else registrations_.erase(it);
    }
    if (!missing.empty()) return InvokeResult::error(InvokeError::failed("accelerator " + missing + " is not registered"));
    return InvokeResult::ok();
  }

  void on_message(UINT message, WPARAM wparam) {
    if (message == WM_HOTKEY) {
      auto it = std::find_if(registrations_.begin(), registrations_.end(),
                             [&](const auto& r) { return r->hotkey->id() == static_cast<int>(wparam); });
      // Auto-repeat while held (where MOD_NOREPEAT is not honoured) is not a new press.
      if (it == registrations_.end() || (*it)->down) return;
      (*it)->down = true;
      SetTimer(window_->get(), release_timer, release_poll_ms, nullptr);
      report(**it, "Pressed");
      return;
    }
    if (message == WM_TIMER && wparam == release_timer) {
      bool any_down = false;
      // By id: the page may unregister while it handles a report.
      std::vector<std::int64_t> down;
      for (auto& r : registrations_)
        if (r->down) down.push_back(r->id);
      for (std::int64_t id : down) {
        auto it = std::find_if(registrations_.begin(), registrations_.end(), [&](const auto& r) { return r->id == id; });
        if (it == registrations_.end()) continue;
        if (held((*it)->hotkey->chord())) {
          any_down = true;
          continue;
        }
        (*it)->down = false;
        report(**it, "Released");
      }
      if (!any_down && window_) KillTimer(window_->get(), release_timer);
    }
  }

  static void report(const Registration& reg, const char* state) {
    auto send = reg.report;  // the page may unregister while it handles the report
    send(Json{{"shortcut", reg.text}, {"id", reg.id}, {"state", state}});
  }

  std::unique_ptr<HotkeyWindow> window_;  // made with the first registration
  Registrations registrations_;
  std::int64_t next_id_ = 1;
  int next_hotkey_id_ = 1;
  const Command commands_[5] = {
      registering("register"),
      registering("register_all"),
      bind_command("unregister", this, &GlobalShortcutPlugin::unregister_chords),
      bind_command("unregister_all", this, &GlobalShortcutPlugin::unregister_all),
      bind_command("is_registered", this, &GlobalShortcutPlugin::is_registered),
  };
};

}  // namespace

std::shared_ptr<Plugin> make_global_shortcut_plugin() { return std::make_shared<GlobalShortcutPlugin>(); }

}  // namespace shell
