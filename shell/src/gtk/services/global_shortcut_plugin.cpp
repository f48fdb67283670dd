// The "global_shortcut" plugin: key chords grabbed on the X root window, whose
// presses and releases are reported on the registering page's channel.
#include "accelerator.hpp"
#include "key_grab.hpp"

#include <shell/args.hpp>
#include <shell/services.hpp>

#include <X11/XKBlib.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <vector>

namespace shell {

namespace {

// gdk_window_add_filter for every window's events, removed with its owner.
class EventFilter {
 public:
  EventFilter(GdkFilterFunc fn, gpointer data) : fn_(fn), data_(data) { gdk_window_add_filter(nullptr, fn_, data_); }
  EventFilter(const EventFilter&) = delete;
  EventFilter& operator=(const EventFilter&) = delete;
  ~EventFilter() { gdk_window_remove_filter(nullptr, fn_, data_); }

 private:
  GdkFilterFunc fn_;
  gpointer data_;
};

unsigned x_modifiers(unsigned modifiers) {
  unsigned m = 0;
  if (modifiers & shortcut::control) m |= ControlMask;
  if (modifiers & shortcut::alt) m |= Mod1Mask;
  if (modifiers & shortcut::shift) m |= ShiftMask;
  if (modifiers & shortcut::super) m |= Mod4Mask;
  return m;
}

constexpr unsigned chord_modifier_mask = ControlMask | Mod1Mask | ShiftMask | Mod4Mask;

class GlobalShortcutPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "global_shortcut"; }
  std::span<const Command> commands() const override { return commands_; }

  void stop() override {
    registrations_.clear();
    filter_.reset();
  }

 private:
  struct Chord {
    KeyCode code;
    unsigned modifiers;  // X modifier bits
    bool operator==(const Chord&) const = default;
  };

  struct Registration {
    std::string text;  // as the page gave it, echoed in reports
    std::int64_t id;
    std::unique_ptr<x11::KeyGrab> grab;
    std::function<void(Json)> report;
    bool down = false;
    Chord chord() const { return {grab->code(), grab->modifiers()}; }
  };
  using Registrations = std::vector<std::unique_ptr<Registration>>;

  Registrations::iterator find(const Chord& c) {
    return std::find_if(registrations_.begin(), registrations_.end(), [&](const auto& r) { return r->chord() == c; });
  }

  static GdkDisplay* x11_display() {
    GdkDisplay* display = gdk_display_get_default();
    return display && GDK_IS_X11_DISPLAY(display) ? display : nullptr;
  }

  // The chord of an accelerator on this display. A text that is no accelerator is
  // an argument error; one that no key of this keyboard gives fails.
  static Expected<Chord> resolve(const args::Reader& r, std::string_view arg, const std::string& text) {
    const auto accelerator = shortcut::parse_accelerator(text);
    if (!accelerator) r.fail(arg, accelerator.error());
    GdkDisplay* display = x11_display();
    if (!display) return Unexpected("global shortcuts need an X11 display");
    const KeyCode code = XKeysymToKeycode(GDK_DISPLAY_XDISPLAY(display), accelerator->keysym);
    if (code == 0) return Unexpected("accelerator \"" + text + "\": no key of this keyboard gives it");
    return Chord{code, x_modifiers(accelerator->modifiers)};
  }

  static InvokeResult failed(const std::string& why) { return InvokeResult::error(InvokeError::failed(why)); }

  // `register` and `register_all` do the same; only their names differ in errors.
  Command registering(std::string_view command) {
    return {command, [this, full = "global_shortcut." + std::string(command)](const Json& args, const InvokeContext& ctx) {
              return register_chords(full, args, ctx);
            }};
  }

  InvokeResult register_chords(std::string_view command, const Json& args, const InvokeContext& ctx) {
    args::Reader r(args, command);
    const auto texts = r.get<std::vector<std::string>>("shortcuts");
    const int channel = r.get<int>("handler");
    if (channel <= 0) r.fail("handler", "expected a channel id (a positive integer)");

    // All or nothing, whatever the list: first the whole list is checked, then the
    // new chords are grabbed, and only once every grab holds is anything recorded.
    struct Entry {
      const std::string& text;
      Chord chord;
      Registration* held;  // this chord's registration before the call, if any
    };
    std::vector<Entry> entries;
    for (const auto& text : texts) {
      const auto resolved = resolve(r, "shortcuts", text);
      if (!resolved) return failed(resolved.error());
      const Chord chord = *resolved;
      for (const auto& e : entries)
        if (e.chord == chord)
          r.fail("shortcuts", "accelerator \"" + text + "\" gives the same key chord as \"" + e.text + "\"");
      auto held = find(chord);
      entries.push_back({text, chord, held == registrations_.end() ? nullptr : held->get()});
    }
    GdkDisplay* display = x11_display();
    if (!display) return failed("global shortcuts need an X11 display");

    Registrations fresh;  // a refused grab gives back the ones this call took
    for (const auto& e : entries) {
      if (e.held) continue;
      auto grab = x11::KeyGrab::acquire(display, e.chord.code, e.chord.modifiers);
      if (!grab) return failed("accelerator \"" + e.text + "\" cannot be registered: " + grab.error());
      fresh.push_back(std::make_unique<Registration>(Registration{e.text, next_id_++, std::move(*grab), nullptr, false}));
    }

    auto send = ctx.send_to_channel;
    auto reporter = [send, channel](Json payload) {
      if (send) send(channel, std::move(payload));
    };
    if (!filter_) {
      filter_ = std::make_unique<EventFilter>(&GlobalShortcutPlugin::on_x_event, this);
      // Holding a key then gives repeated presses without releases, which we drop.
      Bool supported = False;
      XkbSetDetectableAutoRepeat(GDK_DISPLAY_XDISPLAY(display), True, &supported);
    }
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

  InvokeResult unregister_all(const Json&, const InvokeContext&) {
    registrations_.clear();
    return InvokeResult::ok();
  }

  InvokeResult is_registered(const Json& args, const InvokeContext&) {
    args::Reader r(args, "global_shortcut.is_registered");
    const auto chord = resolve(r, "shortcut", r.get<std::string>("shortcut"));
    if (!chord) return failed(chord.error());
    return InvokeResult::ok(find(*chord) != registrations_.end());
  }

  InvokeResult unregister_chords(const Json& args, const InvokeContext&) {
    args::Reader r(args, "global_shortcut.unregister");
    const auto texts = r.get<std::vector<std::string>>("shortcuts");
    std::vector<Chord> chords;
    for (const auto& text : texts) {
      const auto chord = resolve(r, "shortcuts", text);
      if (!chord) return failed(chord.error());
      chords.push_back(*chord);
    }
    std::string missing;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      auto it = find(chords[i]);
      if (it == registrations_.end()) missing += (missing.empty() ? "\"" : ", \"") + texts[i] + "\"";
      else registrations_.erase(it);
    }
    if (!missing.empty()) return failed("accelerator " + missing + " is not registered");
    return InvokeResult::ok();
  }

  static GdkFilterReturn on_x_event(GdkXEvent* native, GdkEvent*, gpointer data) {
    auto* self = static_cast<GlobalShortcutPlugin*>(data);
    const auto* e = static_cast<const XEvent*>(native);
    if (e->type != KeyPress && e->type != KeyRelease) return GDK_FILTER_CONTINUE;
    const auto& key = e->xkey;
    for (auto& reg : self->registrations_) {
      if (key.keycode != reg->grab->code()) continue;
      if (e->type == KeyPress) {
        if ((key.state & chord_modifier_mask) != reg->grab->modifiers()) continue;
        if (reg->down) return GDK_FILTER_REMOVE;  // auto-repeat while held
        reg->down = true;
        report(*reg, "Pressed");
        return GDK_FILTER_REMOVE;
      }
      // The modifiers are often released first: a release matches on the key alone.
      if (!reg->down) continue;
      reg->down = false;
      report(*reg, "Released");
      return GDK_FILTER_REMOVE;
    }
    return GDK_FILTER_CONTINUE;
  }

  static void report(const Registration& reg, const char* state) {
    auto send = reg.report;  // the page may unregister while it handles the report
    send(Json{{"shortcut", reg.text}, {"id", reg.id}, {"state", state}});
  }

  std::unique_ptr<EventFilter> filter_;  // installed with the first registration
  Registrations registrations_;
  std::int64_t next_id_ = 1;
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
