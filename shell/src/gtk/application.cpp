// The GTK application: display, web context, windows, the page bridge and the
// main loop; and the application handle's hop onto that loop.
#include "../backend.hpp"
#include "display.hpp"
#include "instance_watch.hpp"
#include "../page_bridge.hpp"
#include "web_context.hpp"
#include "window.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>

namespace shell::detail {

namespace {

using namespace shell::gtk;

class GtkApplication;

// Where emitted events go. Touched on the main thread only; `app` is cleared
// when the application ends, so late deliveries fall on the floor.
struct EventTarget {
  GtkApplication* app = nullptr;
};

class MainLoopCore final : public AppCore {
 public:
  explicit MainLoopCore(std::shared_ptr<EventTarget> target) : target_(std::move(target)) {}
  bool emit(std::string_view event, Json payload) override;
  void close() { open_.store(false, std::memory_order_release); }

 private:
  std::shared_ptr<EventTarget> target_;
  std::atomic<bool> open_{true};
};

class GtkApplication final : public App {
 public:
  GtkApplication(Builder::Extensions extensions, Context context, bool automation, std::optional<instance::Guard> guard)
      : instance_(guard ? std::make_unique<InstanceWatch>(std::move(*guard), [this]() { activate(); }) : nullptr),
        context_(std::move(context)),
        extensions_(std::move(extensions)),
        target_(std::make_shared<EventTarget>(EventTarget{this})),
        core_(std::make_shared<MainLoopCore>(target_)),
        loop_(g_main_loop_new(nullptr, FALSE)),
        web_(context_.config.identity, context_.config.asset_scheme, context_.assets),
        automation_(automation) {
    bridge_ = std::make_unique<PageBridge>(
        context_, extensions_, PageOrigin{context_.config.asset_scheme, std::string(page_host)},
        [this](std::string_view label, std::string script) {
          for (auto& w : windows_)
            if (w->view().options().label == label && w->alive()) w->view().run_script(script);
        },
        [this](std::string_view label) -> window::Controller* {
          for (auto& w : windows_)
            if (w->label() == label && w->alive()) return &w->controller();
          return nullptr;
        });
    if (automation_)
      web_.allow_automation(context_.config.identity,
                            [this]() { return windows_.empty() ? nullptr : windows_.front()->view().get(); });
  }

  ~GtkApplication() override {
    core_->close();
    target_->app = nullptr;
    windows_.clear();
  }

  AppHandle handle() const override { return AppHandle(core_); }
  const Context& context() const override { return context_; }
  std::string display_name() const override {
    GdkDisplay* display = gdk_display_get_default();
    const char* name = display ? gdk_display_get_name(display) : nullptr;
    return name ? name : "";
  }

  void deliver(std::string_view event, const Json& payload) { bridge_->emit(event, payload); }

  Expected<void> run() {
    for (const WindowConfig& config : context_.config.windows)
      if (config.create_at_start) create_window(config);
    if (windows_.empty()) return Unexpected("the configuration creates no window at start");

    bridge_->start(handle());
    // The setup hook runs from the loop, once it is turning.
    g_idle_add_full(G_PRIORITY_HIGH, &GtkApplication::run_setup, this, nullptr);
    g_main_loop_run(loop_.get());
    if (instance_) instance_->stop();
    bridge_->stop();
    return std::move(result_);
  }

 private:
  void create_window(const WindowConfig& config) {
    WebViewOptions options{config.label, config.label, config.transparent, automation_,
                           context_.config.unresponsive_page_text};
    auto view = std::make_unique<WebView>(web_.get(), *bridge_, options, [this]() { quit(); });
    auto window = std::make_unique<Window>(config, std::move(view), [this]() { on_window_gone(); });
    window->view().on_page_lost([w = window.get(), &config] { w->controller().restore_start_form(config); });
    window->view().load(bridge_->page_url(config.url));
    window->present(config);
    windows_.push_back(std::move(window));
  }

  void on_window_gone() {
    if (std::none_of(windows_.begin(), windows_.end(), [](const auto& w) { return w->alive(); })) quit();
  }

  void quit() { g_main_loop_quit(loop_.get()); }

  // A later start asked for the program: its window comes to the front, shown
  // again if it was hidden, and nothing else changes.
  void activate() {
    for (auto& w : windows_) {
      if (!w->alive()) continue;
      w->controller().bring_forward();
      return;
    }
  }

  static gboolean run_setup(gpointer data) {
    auto* self = static_cast<GtkApplication*>(data);
    if (self->extensions_.setup) {
      if (auto done = self->extensions_.setup(*self); !done) {
        self->result_ = Unexpected("setup failed: " + done.error());
        self->quit();
      }
    }
    return G_SOURCE_REMOVE;
  }

  // First, so that it goes last: the guard is held until everything else has gone.
  std::unique_ptr<InstanceWatch> instance_;
  Context context_;
  Builder::Extensions extensions_;
  std::shared_ptr<EventTarget> target_;
  std::shared_ptr<MainLoopCore> core_;
  GMainLoopPtr loop_;
  WebContext web_;
  bool automation_ = false;
  std::unique_ptr<PageBridge> bridge_;
  std::vector<std::unique_ptr<Window>> windows_;
  Expected<void> result_;
};

struct Emission {
  std::shared_ptr<EventTarget> target;
  std::string event;
  Json payload;
};

bool MainLoopCore::emit(std::string_view event, Json payload) {
  if (!open_.load(std::memory_order_acquire)) return false;
  auto* emission = new Emission{target_, std::string(event), std::move(payload)};
  // Thread-safe and never waits: the delivery runs later on the main loop.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* e = static_cast<Emission*>(data);
        if (e->target->app) e->target->app->deliver(e->event, e->payload);
        return G_SOURCE_REMOVE;
      },
      emission, [](gpointer data) { delete static_cast<Emission*>(data); });
  return true;
}

}  // namespace

Expected<void> run_application(Builder::Extensions extensions, Context context) {
  std::vector<std::string> args = command_line();
  bool automation = std::find(args.begin(), args.end(), "--automation") != args.end();

  // One instance per user: a later start brings the running window forward and ends.
  auto claimed = instance::claim(instance::default_folder(), context.config.identity.identifier,
                                 std::chrono::seconds(10));
  std::optional<instance::Guard> guard;
  if (!claimed) {
    instance::report_unclaimed(claimed.error());
  } else if (auto* held = std::get_if<instance::Guard>(&*claimed)) {
    guard = std::move(*held);
  } else {
    return {};  // the running instance came forward
  }

  if (auto opened = open_display(args); !opened) return opened;
  GtkApplication app(std::move(extensions), std::move(context), automation, std::move(guard));
  return app.run();
}

}  // namespace shell::detail

namespace shell {

void tell_user_fatal(std::string_view, std::string_view) {}

}  // namespace shell
