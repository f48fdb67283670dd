// The global shortcut service against a real X server of its own: grabs, press and
// release reports from synthetic key events, and refusals that leave nothing grabbed.
#include <gtest/gtest.h>
#include <shell/permissions.hpp>
#include <shell/services.hpp>
#include <shell/unique_handle.hpp>

#include "xvfb.hpp"

// After GoogleTest: Xlib defines macros (None, Bool) that its headers use as names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

using shell::Json;
using namespace std::chrono_literals;

class XServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    xvfb_ = std::make_unique<test_x11::Xvfb>("1024x768x24");
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    gdk_set_allowed_backends("x11");
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  }
  void TearDown() override {
    gdk_display_close(gdk_display_get_default());
    xvfb_.reset();
  }

 private:
  std::unique_ptr<test_x11::Xvfb> xvfb_;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new XServerEnvironment);

using DisplayPtr = shell::UniqueHandle<Display*, XCloseDisplay>;

// Errors of the other client's requests; GDK's handler is put back afterwards.
int other_client_error = 0;
int record_error(Display*, XErrorEvent* e) {
  other_client_error = e->error_code;
  return 0;
}

struct ShortcutGrabTest : ::testing::Test {
  DisplayPtr other{XOpenDisplay(nullptr)};  // another program on the same X server
  std::vector<std::pair<int, Json>> reports;
  shell::PermissionSet permissions;
  shell::Caller caller{"main", "main", shell::Origin::local};
  std::shared_ptr<shell::Plugin> service = shell::make_global_shortcut_plugin();

  KeyCode key(KeySym sym) { return XKeysymToKeycode(other.get(), sym); }

  shell::InvokeResult call(std::string_view command, const Json& args) {
    shell::InvokeContext ctx{caller, permissions, [this](int channel, Json payload) {
                               reports.emplace_back(channel, std::move(payload));
                             }};
    const shell::Command* found = service->find(command);
    if (!found) return shell::InvokeResult::error(shell::InvokeError::not_found(command));
    return found->run(args, ctx);
  }

  void send_keys(std::initializer_list<std::pair<KeySym, bool>> keys) {
    for (auto [sym, down] : keys) XTestFakeKeyEvent(other.get(), key(sym), down, CurrentTime);
    XSync(other.get(), False);
  }

  // Runs GTK's loop until `count` reports came, or for `at_most`.
  void pump(std::size_t count, std::chrono::milliseconds at_most = 3000ms) {
    const auto end = std::chrono::steady_clock::now() + at_most;
    while (reports.size() < count && std::chrono::steady_clock::now() < end) {
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      std::this_thread::sleep_for(5ms);
    }
  }

  // True when another program can take all four lock variants of the chord.
  bool chord_is_free(KeySym sym, unsigned modifiers) {
    Display* d = other.get();
    const unsigned num = XkbKeysymToModifiers(d, XK_Num_Lock);
    other_client_error = 0;
    auto previous = XSetErrorHandler(record_error);
    for (unsigned lock : {0u, unsigned(LockMask), num, LockMask | num})
      XGrabKey(d, key(sym), modifiers | lock, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync);
    XSync(d, False);
    for (unsigned lock : {0u, unsigned(LockMask), num, LockMask | num})
      XUngrabKey(d, key(sym), modifiers | lock, DefaultRootWindow(d));
    XSync(d, False);
    XSetErrorHandler(previous);
    return other_client_error == 0;
  }

  void set_locks(unsigned mask) {
    const unsigned all = LockMask | XkbKeysymToModifiers(other.get(), XK_Num_Lock);
    XkbLockModifiers(other.get(), XkbUseCoreKbd, all, mask);
    XSync(other.get(), False);
  }

  const Json chord = {{"shortcuts", {"CommandOrControl+Shift+H"}}, {"handler", 7}};
};

Json report(const char* state, std::int64_t id = 1) {
  return {{"shortcut", "CommandOrControl+Shift+H"}, {"id", id}, {"state", state}};
}

TEST_F(ShortcutGrabTest, PressAndReleaseAreReportedOnceWhateverTheLockKeys) {
  ASSERT_TRUE(other);
  ASSERT_TRUE(call("register", chord).is_ok());
  EXPECT_EQ(call("is_registered", {{"shortcut", "Ctrl+Shift+h"}}).value(), true);
  const unsigned numlock = XkbKeysymToModifiers(other.get(), XK_Num_Lock);
  for (unsigned locks : {0u, unsigned(LockMask), numlock, LockMask | numlock}) {
    SCOPED_TRACE("locks " + std::to_string(locks));
    reports.clear();
    set_locks(locks);
    // Modifiers released before the key, as xdotool does.
    send_keys({{XK_Control_L, true}, {XK_Shift_L, true}, {XK_h, true}, {XK_Shift_L, false}, {XK_Control_L, false},
               {XK_h, false}});
    pump(2);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], (std::pair<int, Json>{7, report("Pressed")}));
    EXPECT_EQ(reports[1], (std::pair<int, Json>{7, report("Released")}));
  }
  set_locks(0);
  reports.clear();
  send_keys({{XK_Control_L, true}, {XK_h, true}, {XK_h, false}, {XK_Control_L, false}});  // another chord
  pump(1, 300ms);
  EXPECT_TRUE(reports.empty());
}

TEST_F(ShortcutGrabTest, HoldingTheChordGivesOnePress) {
  ASSERT_TRUE(call("register", chord).is_ok());
  send_keys({{XK_Control_L, true}, {XK_Shift_L, true}, {XK_h, true}});
  pump(1);
  // The server's auto-repeat runs while the key stays down; further presses too.
  for (int i = 0; i < 5; ++i) send_keys({{XK_h, true}});
  pump(2, 1200ms);
  send_keys({{XK_h, false}, {XK_Shift_L, false}, {XK_Control_L, false}});
  pump(2);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].second, report("Pressed"));
  EXPECT_EQ(reports[1].second, report("Released"));
}

TEST_F(ShortcutGrabTest, AChordHeldByAnotherProgramIsRefusedAndNothingStaysGrabbed) {
  // The other program holds only the NumLock variant, so three of our four grabs
  // would succeed: all of them must be given back.
  const unsigned numlock = XkbKeysymToModifiers(other.get(), XK_Num_Lock);
  const unsigned mods = ControlMask | ShiftMask;
  XGrabKey(other.get(), key(XK_h), mods | numlock, DefaultRootWindow(other.get()), False, GrabModeAsync, GrabModeAsync);
  XSync(other.get(), False);

  auto r = call("register", {{"shortcuts", {"Ctrl+Alt+J", "CommandOrControl+Shift+H"}}, {"handler", 7}});
  ASSERT_FALSE(r.is_ok());
  EXPECT_EQ(r.error().message,
            "accelerator \"CommandOrControl+Shift+H\" cannot be registered: the key chord is already taken by another program");
  EXPECT_EQ(call("is_registered", {{"shortcut", "CommandOrControl+Shift+H"}}).value(), false);
  EXPECT_EQ(call("is_registered", {{"shortcut", "Ctrl+Alt+J"}}).value(), false);  // all or nothing

  XUngrabKey(other.get(), key(XK_h), mods | numlock, DefaultRootWindow(other.get()));
  XSync(other.get(), False);
  EXPECT_TRUE(chord_is_free(XK_h, mods));
  EXPECT_TRUE(chord_is_free(XK_j, ControlMask | Mod1Mask));
}

TEST_F(ShortcutGrabTest, UnregisterAndDestructionGiveTheChordBack) {
  ASSERT_TRUE(call("register", chord).is_ok());
  EXPECT_FALSE(chord_is_free(XK_h, ControlMask | ShiftMask));
  ASSERT_TRUE(call("unregister", {{"shortcuts", {"CommandOrControl+Shift+H"}}}).is_ok());
  EXPECT_TRUE(chord_is_free(XK_h, ControlMask | ShiftMask));
  auto again = call("unregister", {{"shortcuts", {"CommandOrControl+Shift+H"}}});
  ASSERT_FALSE(again.is_ok());
  EXPECT_EQ(again.error().message, "accelerator \"CommandOrControl+Shift+H\" is not registered");

  ASSERT_TRUE(call("register", chord).is_ok());
  service.reset();
  EXPECT_TRUE(chord_is_free(XK_h, ControlMask | ShiftMask));
}

TEST_F(ShortcutGrabTest, RegisteringAgainMovesReportsToTheNewChannel) {
  ASSERT_TRUE(call("register", chord).is_ok());
  ASSERT_TRUE(call("register", {{"shortcuts", {"Ctrl+Shift+H"}}, {"handler", 9}}).is_ok());
  send_keys({{XK_Control_L, true}, {XK_Shift_L, true}, {XK_h, true}, {XK_h, false}, {XK_Shift_L, false},
             {XK_Control_L, false}});
  pump(2);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].first, 9);
  EXPECT_EQ(reports[0].second["shortcut"], "Ctrl+Shift+H");
}

// Whatever the list, a refused registration changes nothing: a chord already held
// keeps its channel and text, and none of the list's chords stays registered or
// grabbed. An accepted one holds each chord once.
TEST_F(ShortcutGrabTest, RegisteringAListIsAllOrNothing) {
  struct Case {
    const char* name;
    Json list;                // registered on channel 9, after "CommandOrControl+Shift+H" on 7
    bool j_taken;             // another program holds Ctrl+Alt+J
    const char* error;        // nothing: accepted
    int h_channel;            // where a press of Ctrl+Shift+H is then reported
    const char* h_text;       // and under which text
    bool j_registered;
  };
  const Case cases[] = {
      {"a held chord, then one another program holds",
       {"CommandOrControl+Shift+H", "Ctrl+Alt+J"}, true,
       "accelerator \"Ctrl+Alt+J\" cannot be registered: the key chord is already taken by another program",
       7, "CommandOrControl+Shift+H", false},
      {"a held chord under another name, then one another program holds",
       {"Ctrl+Shift+H", "Ctrl+Alt+J"}, true,
       "accelerator \"Ctrl+Alt+J\" cannot be registered: the key chord is already taken by another program",
       7, "CommandOrControl+Shift+H", false},
      {"a chord twice",
       {"Ctrl+Alt+J", "Ctrl+Alt+J"}, false,
       "invalid args `shortcuts` for command `global_shortcut.register`: "
       "accelerator \"Ctrl+Alt+J\" gives the same key chord as \"Ctrl+Alt+J\"",
       7, "CommandOrControl+Shift+H", false},
      {"a chord twice under two names",
       {"Ctrl+Alt+J", "Alt+Control+j"}, false,
       "invalid args `shortcuts` for command `global_shortcut.register`: "
       "accelerator \"Alt+Control+j\" gives the same key chord as \"Ctrl+Alt+J\"",
       7, "CommandOrControl+Shift+H", false},
      {"a held chord twice",
       {"Ctrl+Shift+H", "CommandOrControl+Shift+H"}, false,
       "invalid args `shortcuts` for command `global_shortcut.register`: "
       "accelerator \"CommandOrControl+Shift+H\" gives the same key chord as \"Ctrl+Shift+H\"",
       7, "CommandOrControl+Shift+H", false},
      {"a held chord, then one that cannot be parsed",
       {"Ctrl+Shift+H", "Ctrl+Foo"}, false,
       "invalid args `shortcuts` for command `global_shortcut.register`: invalid accelerator \"Ctrl+Foo\": unknown key \"Foo\"",
       7, "CommandOrControl+Shift+H", false},
      {"a new chord and a held one",
       {"Ctrl+Alt+J", "Ctrl+Shift+H"}, false, nullptr, 9, "Ctrl+Shift+H", true},
  };
  const unsigned numlock = XkbKeysymToModifiers(other.get(), XK_Num_Lock);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service = shell::make_global_shortcut_plugin();
    reports.clear();
    ASSERT_TRUE(call("register", chord).is_ok());
    if (c.j_taken) {
      XGrabKey(other.get(), key(XK_j), ControlMask | Mod1Mask | numlock, DefaultRootWindow(other.get()), False,
               GrabModeAsync, GrabModeAsync);
      XSync(other.get(), False);
    }

    auto r = call("register", {{"shortcuts", c.list}, {"handler", 9}});
    if (c.error) {
      ASSERT_FALSE(r.is_ok());
      EXPECT_EQ(r.error().message, c.error);
    } else {
      EXPECT_TRUE(r.is_ok()) << r.error().message;
    }
    if (c.j_taken) {
      XUngrabKey(other.get(), key(XK_j), ControlMask | Mod1Mask | numlock, DefaultRootWindow(other.get()));
      XSync(other.get(), False);
    }

    EXPECT_EQ(call("is_registered", {{"shortcut", "Ctrl+Alt+J"}}).value(), c.j_registered);
    EXPECT_EQ(chord_is_free(XK_j, ControlMask | Mod1Mask), !c.j_registered);
    send_keys({{XK_Control_L, true}, {XK_Shift_L, true}, {XK_h, true}, {XK_h, false}, {XK_Shift_L, false},
               {XK_Control_L, false}});
    pump(2);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].first, c.h_channel);
    EXPECT_EQ(reports[0].second["shortcut"], c.h_text);

    // One unregistration ends each chord: no second registration of it lingers.
    ASSERT_TRUE(call("unregister", {{"shortcuts", {"Ctrl+Shift+H"}}}).is_ok());
    EXPECT_EQ(call("is_registered", {{"shortcut", "Ctrl+Shift+H"}}).value(), false);
    if (c.j_registered) {
      ASSERT_TRUE(call("unregister", {{"shortcuts", {"Ctrl+Alt+J"}}}).is_ok());
      EXPECT_EQ(call("is_registered", {{"shortcut", "Ctrl+Alt+J"}}).value(), false);
    }
    EXPECT_TRUE(chord_is_free(XK_j, ControlMask | Mod1Mask));
    EXPECT_TRUE(chord_is_free(XK_h, ControlMask | ShiftMask));
  }
}

TEST_F(ShortcutGrabTest, BadRequestsAreRefusedWithoutGrabbing) {
  struct Case {
    Json args;
    const char* message;
  };
  const Case cases[] = {
      {{{"shortcuts", {"Ctrl+Foo"}}, {"handler", 7}},
       "invalid args `shortcuts` for command `global_shortcut.register`: invalid accelerator \"Ctrl+Foo\": unknown key \"Foo\""},
      {{{"shortcuts", {""}}, {"handler", 7}},
       "invalid args `shortcuts` for command `global_shortcut.register`: invalid accelerator \"\": it is empty"},
      {{{"shortcuts", "Ctrl+H"}, {"handler", 7}},
       "invalid args `shortcuts` for command `global_shortcut.register`: expected an array of strings, got a string"},
      {{{"shortcuts", {"Ctrl+H"}}, {"handler", 0}},
       "invalid args `handler` for command `global_shortcut.register`: expected a channel id (a positive integer)"},
      {{{"shortcuts", {"Ctrl+H"}}},
       "invalid args `handler` for command `global_shortcut.register`: missing required key"},
  };
  for (const auto& c : cases) {
    auto r = call("register", c.args);
    ASSERT_FALSE(r.is_ok());
    EXPECT_EQ(r.error().message, c.message);
  }
  EXPECT_TRUE(chord_is_free(XK_h, ControlMask));
}

}  // namespace
