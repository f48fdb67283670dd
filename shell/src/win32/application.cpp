// The Win32 application: the WebView2 runtime check, the environment, the windows
// with their web views, the page bridge and the message loop; and the application
// handle's hop onto the window thread.
#include "../backend.hpp"
#include "../page_bridge.hpp"
#include "main_thread.hpp"
#include "monitors.hpp"
#include "web_environment.hpp"
#include "web_view.hpp"
#include "webview2_loader.hpp"
#include "wide.hpp"
#include "window.hpp"

#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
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
  std::unique_ptr<Window> window;
  std::unique_ptr<window::Controller> controller;
  std::unique_ptr<WebView> view;
  std::string url;
  bool transparent = false;
};

window::SizeConstraints configured_limits(const WindowConfig& config) {
  window::SizeConstraints limits;
  if (config.min_size) limits.min_width = config.min_size->width, limits.min_height = config.min_size->height;
  if (config.max_size) limits.max_width = config.max_size->width, limits.max_height = config.max_size->height;
  return limits;
}

class Win32Application final : public App {
 public:
  Win32Application(Builder::Parts parts, Context context, std::unique_ptr<WebView2Loader> loader)
      : context_(std::move(context)),
        parts_(std::move(parts)),
        loader_(std::move(loader)),
        queue_(std::make_shared<MainThreadQueue>()),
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
  }

  ~Win32Application() override {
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

    environment_ = std::make_unique<WebEnvironment>(
        *loader_, context_.config.identity,
        [this](HRESULT result, ComPtr<ICoreWebView2Environment> environment) { environment_ready(result, environment); });
    if (FAILED(environment_->started()))
      return Unexpected("cannot start the WebView2 environment (" + hex(environment_->started()) + ")");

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
  static std::string hex(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(hr));
    return text;
  }

  void create_window(const WindowConfig& config) {
    auto host = std::make_unique<Host>();
    Host* h = host.get();
    h->url = bridge_->page_url(config.url);
    h->transparent = config.transparent;
    Window::Events events;
    events.resized = [h](window::Size inner) {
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
    h->controller->set_size_constraints(configured_limits(config));
    h->window->present(config);
    hosts_.push_back(std::move(host));
  }

  void environment_ready(HRESULT result, ComPtr<ICoreWebView2Environment> environment) {
    if (FAILED(result) || !environment) {
      fail("cannot create the WebView2 environment (" + hex(result) + ")");
      return;
    }
    for (auto& h : hosts_) {
      if (!h->window->alive()) continue;
      WebViewOptions options{h->window->label(), h->window->label(), h->transparent,
                             context_.config.unresponsive_page_text};
      h->view = std::make_unique<WebView>(environment.get(), h->window->hwnd(), *bridge_, context_.assets, options,
                                          h->url, [this](std::string error) { fail(std::move(error)); });
    }
  }

  void on_window_gone() {
    if (std::none_of(hosts_.begin(), hosts_.end(), [](const auto& h) { return h->window->alive(); })) PostQuitMessage(0);
  }

  void fail(std::string error) {
    if (!error_) error_ = std::move(error);
    PostQuitMessage(1);
  }

  Context context_;
  Builder::Parts parts_;
  std::unique_ptr<WebView2Loader> loader_;
  std::shared_ptr<MainThreadQueue> queue_;
  std::shared_ptr<QueueCore> core_;
  std::unique_ptr<PageBridge> bridge_;
  std::unique_ptr<WebEnvironment> environment_;
  std::vector<std::unique_ptr<Host>> hosts_;
  std::optional<std::string> error_;
};

bool QueueCore::emit(std::string_view event, Json payload) {
  if (!target_.load(std::memory_order_acquire)) return false;
  // Runs only while the queue is open, that is while the application holds this core.
  return queue_->post([this, event = std::string(event), payload = std::move(payload)] {
    if (Win32Application* app = target_.load(std::memory_order_acquire)) app->deliver(event, payload);
  });
}

}  // namespace

Expected<void> run_application(Builder::Parts parts, Context context) {
  ensure_per_monitor_dpi_awareness();
  const std::string& product = context.config.identity.product_name;
  auto loaded = WebView2Loader::open(product);
  if (auto* problem = std::get_if<StartupProblem>(&loaded)) {
    // A GUI program has no console: the user learns what is missing from this box,
    // a caller that redirected standard error from the returned line.
    MessageBoxW(nullptr, problem->dialog.c_str(), widen(product).c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    return Unexpected(problem->line);
  }
  ComApartment com;
  if (FAILED(com.result())) return Unexpected("cannot initialise COM for the web view");
  Win32Application app(std::move(parts), std::move(context), std::move(std::get<0>(loaded)));
  return app.run();
}

}  // namespace shell::detail
