// The Win32 application: the WebView2 runtime check, the environment, the windows
// with their web views, the page bridge and the message loop; and the application
// handle's hop onto the window thread.
#include "../backend.hpp"
#include "../page_bridge.hpp"
#include "instance_guard.hpp"
#include "main_thread.hpp"
#include "monitors.hpp"
#include "notices.hpp"
#include "web_environment.hpp"
#include "web_view.hpp"
#include "webview2_loader.hpp"
#include "wide.hpp"
#include "window.hpp"

#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>

namespace shell::detail {

namespace {

using namespace shell::win32;

class Win32Application;

// Emission from any thread: posted to the window thread's queue, never waited for.
class QueueCore final : public AppCore {
 public:
  explicit QueueCore(std::shared_ptr<MainThreadQueue> queue) : queue_(std::move(queue)) {}
  bool emit(std::string_view event, Json payload) override;
  // The application is ending: later emissions are refused. Window thread.
  void close() { target_.store(nullptr, std::memory_order_release); }
  void attach(Win32Application* app) { target_.store(app, std::memory_order_release); }

 private:
  std::shared_ptr<MainThreadQueue> queue_;  // shared: handles may outlive the application
  std::atomic<Win32Application*> target_{nullptr};
};

// COM for this thread, for the application's life.
class ComApartment {
 public:
  ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComApartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  HRESULT result() const { return result_; }

 private:
  HRESULT result_;
};

// One window of the configuration with the rules of its operations and its web view.
struct Host {
  WindowConfig config;
  std::unique_ptr<Window> window;
  std::unique_ptr<window::Controller> controller;
  std::unique_ptr<WebView> view;
  std::string url;
  // The window's, not the view's: a view made anew after the browser process ended
  // goes on counting the crashes.
  ReloadBackoff backoff;
  // Runs when the window's timer (SetTimer with this host as its id) fires.
  std::function<void()> on_timer;

  static void CALLBACK timer_fired(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    KillTimer(hwnd, id);
    auto* self = reinterpret_cast<Host*>(id);
    if (self->on_timer) self->on_timer();
  }
};

void say(const std::string& line) {
  const std::string text = line + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

class Win32Application final : public App {
 public:
  Win32Application(Builder::Parts parts, Context context, std::unique_ptr<WebView2Loader> loader,
                   std::unique_ptr<InstanceGuard> guard, std::shared_ptr<MainThreadQueue> queue)
      : guard_(std::move(guard)),
        context_(std::move(context)),
        parts_(std::move(parts)),
        loader_(std::move(loader)),
        queue_(std::move(queue)),
        core_(std::make_shared<QueueCore>(queue_)) {
    bridge_ = std::make_unique<PageBridge>(
        context_, parts_, PageOrigin{std::string(asset_scheme), std::string(asset_host)},
        [this](std::string_view label, std::string script) {
          for (auto& h : hosts_)
            if (h->view && h->view->options().label == label) h->view->run_script(script);
        },
        [this](std::string_view label) -> window::Controller* {
          for (auto& h : hosts_)
            if (h->window->label() == label && h->window->alive()) return h->controller.get();
          return nullptr;
        });
    core_->attach(this);
    if (guard_) guard_->serve({[this] { activate(); }, [this] { close_all(); }});
  }

  ~Win32Application() override {
    if (guard_) guard_->serve({});
    core_->close();
    queue_->close();
    hosts_.clear();
  }

  AppHandle handle() const override { return AppHandle(core_); }
  const Context& context() const override { return context_; }
  std::string display_name() const override { return {}; }  // one desktop per session

  void deliver(std::string_view event, const Json& payload) { bridge_->emit(event, payload); }

  Expected<void> run() {
    for (const WindowConfig& config : context_.config.windows)
      if (config.create_at_start) create_window(config);
    if (hosts_.empty()) return Unexpected("the configuration creates no window at start");

    if (auto started = start_environment(); !started) return started;

    bridge_->start(handle());
    // The setup hook runs from the loop, once it is turning.
    queue_->post([this] {
      if (parts_.setup) {
        if (auto done = parts_.setup(*this); !done) fail("setup failed: " + done.error());
      }
    });
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    bridge_->stop();
    if (error_) return Unexpected(*error_);
    return {};
  }

 private:
  Expected<void> start_environment() {
    environment_ = std::make_unique<WebEnvironment>(
        *loader_, context_.config.identity,
        [this](HRESULT result, ComPtr<ICoreWebView2Environment> environment) { environment_ready(result, environment); });
    if (FAILED(environment_->started()))
      return Unexpected("cannot start the WebView2 environment (" + hex(environment_->started()) + ")");
    return {};
  }

  void create_window(const WindowConfig& config) {
    auto host = std::make_unique<Host>();
    Host* h = host.get();
    h->config = config;
    h->url = bridge_->page_url(config.url);
    Window::Events events;
    events.resized = [h](window::PhysicalSize inner) {
      if (h->controller) h->controller->resized(inner);
      if (h->view) h->view->fit(h->window->hwnd());
    };
    events.focused = [h] {
      if (h->view) h->view->focus();
    };
    events.rescaled = [h] {
      if (h->controller) h->controller->rescaled();
    };
    events.destroyed = [this, h] {
      h->view.reset();
      on_window_gone();
    };
    h->window = std::make_unique<Window>(config, widen(context_.config.identity.identifier) + L".window", std::move(events));
    h->controller = std::make_unique<window::Controller>(*h->window);
    // Through the controller, which keeps the limits so that turning resizing off and
    // on again gives them back.
    h->controller->set_size_constraints(window::configured_limits(config));
    if (const auto& reason = h->window->opaque_because()) see_through_unavailable(*h, *reason);
    h->window->present(config);
    hosts_.push_back(std::move(host));
  }

  // Said once per window, on standard error; the overlay form is refused from then on.
  void see_through_unavailable(Host& h, const std::string& reason) {
    if (h.controller->overlay_refusal()) return;
    h.controller->refuse_overlay(reason);
    h.controller->restore_start_form(h.config);
    say("window `" + h.config.label + "` cannot be see-through: " + reason + "; it stays a standalone window");
  }

  void make_view(Host& h, ICoreWebView2Environment* environment) {
    WebViewOptions options{h.config.label, h.config.label, h.config.transparent, context_.config.unresponsive_page_text};
    WebView::Events events;
    events.failed = [this](std::string error) { fail(std::move(error)); };
    // No full-monitor window is left over the game while its page is gone.
    events.page_lost = [&h] { h.controller->restore_start_form(h.config); };
    events.browser_gone = [this, &h](std::optional<ReloadBackoff::Duration> delay) { browser_gone(h, delay); };
    events.opaque = [this, &h](std::string reason) { see_through_unavailable(h, reason); };
    h.view = std::make_unique<WebView>(environment, h.window->hwnd(), *bridge_, context_.assets, options, h.url,
                                       h.backoff, std::move(events));
  }

  // The browser process ended: every view of the environment is closed for good. The
  // view goes once its own event has returned; a new environment and view follow after
  // the back-off's delay, or at once to show the notice when the page is given up.
  void browser_gone(Host& h, std::optional<ReloadBackoff::Duration> delay) {
    queue_->post([this, &h, delay] {
      h.view.reset();
      h.on_timer = [this] { restart_environment(); };
      const auto wait = delay.value_or(ReloadBackoff::Duration::zero());
      SetTimer(h.window->hwnd(), reinterpret_cast<UINT_PTR>(&h), static_cast<UINT>(wait.count()), &Host::timer_fired);
    });
  }

  void restart_environment() {
    if (restarting_) return;  // one new environment for all the views it lost
    restarting_ = true;
    if (auto started = start_environment(); !started) fail(started.error());
  }

  void environment_ready(HRESULT result, ComPtr<ICoreWebView2Environment> environment) {
    restarting_ = false;
    if (FAILED(result) || !environment) {
      fail("cannot create the WebView2 environment (" + hex(result) + ")");
      return;
    }
    for (auto& h : hosts_)
      if (h->window->alive() && !h->view) make_view(*h, environment.get());
  }

  // A later start asked for the program: the first window comes forward, shown if hidden.
  void activate() {
    for (auto& h : hosts_)
      if (h->window->alive()) return h->controller->bring_forward();
  }

  // Asked to end (by the installer): every window closes as the user's own close does.
  void close_all() {
    for (auto& h : hosts_)
      if (h->window->alive()) h->window->close();
  }

  void on_window_gone() {
    if (std::none_of(hosts_.begin(), hosts_.end(), [](const auto& h) { return h->window->alive(); })) PostQuitMessage(0);
  }

  void fail(std::string error) {
    if (!error_) error_ = std::move(error);
    PostQuitMessage(1);
  }

  // First, so that it goes last: later starts find this copy until everything has gone.
  std::unique_ptr<InstanceGuard> guard_;
  Context context_;
  Builder::Parts parts_;
  std::unique_ptr<WebView2Loader> loader_;
  std::shared_ptr<MainThreadQueue> queue_;
  std::shared_ptr<QueueCore> core_;
  std::unique_ptr<PageBridge> bridge_;
  std::unique_ptr<WebEnvironment> environment_;
  std::vector<std::unique_ptr<Host>> hosts_;
  std::optional<std::string> error_;
  bool restarting_ = false;  // a new environment is on its way
};

bool QueueCore::emit(std::string_view event, Json payload) {
  if (!target_.load(std::memory_order_acquire)) return false;
  // Runs only while the queue is open, that is while the application holds this core.
  return queue_->post([this, event = std::string(event), payload = std::move(payload)] {
    if (Win32Application* app = target_.load(std::memory_order_acquire)) app->deliver(event, payload);
  });
}

}  // namespace

namespace {

// Everything from the runtime check on; what fails comes back as the error, exceptions too.
Expected<void> run_with_runtime(Builder::Parts parts, Context context, std::unique_ptr<InstanceGuard> guard) {
  const std::string product = context.config.identity.product_name;
  auto loaded = WebView2Loader::open(product);
  if (!loaded) {
    show_notice(product, loaded.error().dialog);
    return Unexpected(loaded.error().line);
  }
  Expected<void> ran;
  try {
    ComApartment com;
    if (FAILED(com.result())) {
      ran = Unexpected("cannot initialise COM for the web view");
    } else if (auto queue = MainThreadQueue::open(); !queue) {
      ran = Unexpected(queue.error());
    } else {
      Win32Application app(std::move(parts), std::move(context), std::move(*loaded), std::move(guard),
                           std::move(*queue));
      ran = app.run();
    }
  } catch (const std::exception& e) {
    ran = Unexpected(e.what());
  } catch (...) {
    ran = Unexpected("an unknown error");
  }
  // A GUI program has no console: the user learns what failed from this box, a caller
  // that redirected standard error from the returned line.
  if (!ran) show_notice(product, fatal_text(product, ran.error()));
  return ran;
}

}  // namespace

Expected<void> run_application(Builder::Parts parts, Context context) {
  ensure_per_monitor_dpi_awareness();
  // One copy per user: before anything the user could see, so that a second start
  // shows nothing of its own.
  auto claimed = InstanceGuard::claim(widen(context.config.identity.identifier), std::chrono::seconds(10));
  std::unique_ptr<InstanceGuard> guard;
  if (!claimed) instance::report_unclaimed(claimed.error());
  else if (auto* held = std::get_if<std::unique_ptr<InstanceGuard>>(&*claimed)) guard = std::move(*held);
  else return {};  // the running copy came forward
  return run_with_runtime(std::move(parts), std::move(context), std::move(guard));
}

}  // namespace shell::detail

namespace shell {

void tell_user_fatal(std::string_view product, std::string_view what) {
  win32::show_notice(product, win32::fatal_text(product, what));
}

}  // namespace shell
