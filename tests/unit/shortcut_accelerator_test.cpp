// Accelerator text to chord: what the page sends, and what must be refused.
#include "accelerator.hpp"

#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace {

using namespace shell::shortcut;

TEST(ShortcutAccelerator, ParsesModifiersAndOneKey) {
  struct Case {
    const char* text;
    unsigned modifiers;
    std::uint32_t keysym;
  };
  const Case cases[] = {
      {"CommandOrControl+Shift+H", control | shift, XK_h},
      {"CommandOrControl+Alt+Shift+K", control | alt | shift, XK_k},
      {"commandorcontrol+shift+h", control | shift, XK_h},
      {"Ctrl+h", control, XK_h},
      {"Control+Super+Meta+x", control | super, XK_x},
      {"CmdOrCtrl+Option+7", control | alt, XK_7},
      {"CommandOrControl+Space", control, XK_space},
      {"Alt+Left", alt, XK_Left},
      {"Shift+Up", shift, XK_Up},
      {"Ctrl+Down", control, XK_Down},
      {"Ctrl+Right", control, XK_Right},
      {"CommandOrControl+F5", control, XK_F5},
      {"F24", 0, XK_F24},
      {"Alt+F12", alt, XK_F12},
      {"Ctrl+Enter", control, XK_Return},
      {"Ctrl+PageDown", control, XK_Next},
      {"Ctrl+Escape", control, XK_Escape},
      {"Ctrl+Plus", control, XK_plus},
      {"Ctrl++", control, XK_plus},
      {"CommandOrControl+Shift+!", control | shift, XK_exclam},
      {"Ctrl+,", control, XK_comma},
      {"Ctrl+/", control, XK_slash},
      {"Alt+\xC3\x89", alt, XK_eacute},                 // "É": the page upper-cases single characters
      {"Alt+\xE2\x82\xAC", alt, 0x01000000u | 0x20AC},  // "€": a Unicode key symbol
      {"Shift+Ctrl+H", control | shift, XK_h},          // order of modifiers does not matter
  };
  for (const auto& c : cases) {
    auto parsed = parse_accelerator(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
    EXPECT_EQ(*parsed, (Accelerator{c.modifiers, c.keysym})) << c.text;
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
