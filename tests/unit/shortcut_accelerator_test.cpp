// Accelerator text to chord: what the page sends, and what must be refused; and the
// key of each chord as the X key symbol the GTK backend grabs.
#include <gtest/gtest.h>  // before Xlib, whose macros (None, Bool) break it

#include "accelerator.hpp"
#include "key_grab.hpp"

#include <X11/keysym.h>

namespace {

using namespace shell::shortcut;

TEST(ShortcutAccelerator, ParsesModifiersAndOneKey) {
  struct Case {
    const char* text;
    unsigned modifiers;
    Key key;
    std::uint32_t keysym;
  };
  const Case cases[] = {
      {"CommandOrControl+Shift+H", control | shift, Key::of(U'h'), XK_h},
      {"CommandOrControl+Alt+Shift+K", control | alt | shift, Key::of(U'k'), XK_k},
      {"commandorcontrol+shift+h", control | shift, Key::of(U'h'), XK_h},
      {"Ctrl+h", control, Key::of(U'h'), XK_h},
      {"Control+Super+Meta+x", control | super, Key::of(U'x'), XK_x},
      {"CmdOrCtrl+Option+7", control | alt, Key::of(U'7'), XK_7},
      {"CommandOrControl+Space", control, Key::of(U' '), XK_space},
      {"Alt+Left", alt, Key::of(NamedKey::left), XK_Left},
      {"Shift+Up", shift, Key::of(NamedKey::up), XK_Up},
      {"Ctrl+Down", control, Key::of(NamedKey::down), XK_Down},
      {"Ctrl+Right", control, Key::of(NamedKey::right), XK_Right},
      {"CommandOrControl+F5", control, Key::function(5), XK_F5},
      {"F24", 0, Key::function(24), XK_F24},
      {"Alt+F12", alt, Key::function(12), XK_F12},
      {"Ctrl+Enter", control, Key::of(NamedKey::enter), XK_Return},
      {"Ctrl+PageDown", control, Key::of(NamedKey::page_down), XK_Next},
      {"Ctrl+Escape", control, Key::of(NamedKey::escape), XK_Escape},
      {"Ctrl+Plus", control, Key::of(U'+'), XK_plus},
      {"Ctrl++", control, Key::of(U'+'), XK_plus},
      {"CommandOrControl+Shift+!", control | shift, Key::of(U'!'), XK_exclam},
      {"Ctrl+,", control, Key::of(U','), XK_comma},
      {"Ctrl+/", control, Key::of(U'/'), XK_slash},
      {"Alt+\xC3\x89", alt, Key::of(U'\u00E9'), XK_eacute},                 // "É": the page upper-cases single characters
      {"Alt+\xE2\x82\xAC", alt, Key::of(U'\u20AC'), 0x01000000u | 0x20AC},  // "€": a Unicode key symbol
      {"Shift+Ctrl+H", control | shift, Key::of(U'h'), XK_h},          // order of modifiers does not matter
  };
  for (const auto& c : cases) {
    auto parsed = parse_accelerator(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
    EXPECT_EQ(*parsed, (Accelerator{c.modifiers, c.key})) << c.text;
    EXPECT_EQ(shell::x11::keysym_for(parsed->key), c.keysym) << c.text;
  }
}

TEST(ShortcutAccelerator, RefusesWhatIsNotOneChord) {
  struct Case {
    const char* text;
    const char* reason;
  };
  const Case cases[] = {
      {"", "invalid accelerator \"\": it is empty"},
      {"CommandOrControl+Shift", "invalid accelerator \"CommandOrControl+Shift\": no key, only modifiers"},
      {"Ctrl+H+J", "invalid accelerator \"Ctrl+H+J\": more than one key (\"H\" and \"J\")"},
      {"Ctrl+Foo", "invalid accelerator \"Ctrl+Foo\": unknown key \"Foo\""},
      {"Ctrl+F25", "invalid accelerator \"Ctrl+F25\": unknown key \"F25\""},
      {"Ctrl+F0", "invalid accelerator \"Ctrl+F0\": unknown key \"F0\""},
      {"Ctrl++H", "invalid accelerator \"Ctrl++H\": empty part between \"+\" signs"},
      {"Ctrl+Shift+", "invalid accelerator \"Ctrl+Shift+\": empty part between \"+\" signs"},
      {"Ctrl+ H", "invalid accelerator \"Ctrl+ H\": unknown key \" H\""},
      {"Ctrl+\t", "invalid accelerator \"Ctrl+\t\": unknown key \"\t\""},
      {"Ctrl+\xC3", "invalid accelerator \"Ctrl+\xC3\": unknown key \"\xC3\""},  // cut UTF-8
      {"Ctrl+F\xC2\xB9", "invalid accelerator \"Ctrl+F\xC2\xB9\": unknown key \"F\xC2\xB9\""},  // "F¹": no digit
      {"Hyper+H", "invalid accelerator \"Hyper+H\": unknown key \"Hyper\""},
  };
  for (const auto& c : cases) {
    auto parsed = parse_accelerator(c.text);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error(), c.reason);
  }
}

}  // namespace
