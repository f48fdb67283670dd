#include "accelerator.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <vector>

namespace shell::shortcut {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::optional<unsigned> modifier_named(std::string_view token) {
  static constexpr std::pair<std::string_view, Modifier> names[] = {
      {"commandorcontrol", control}, {"cmdorctrl", control}, {"commandorctrl", control}, {"cmdorcontrol", control},
      {"control", control},          {"ctrl", control},      {"alt", alt},               {"option", alt},
      {"shift", shift},              {"super", super},       {"meta", super},            {"command", super},
      {"cmd", super},
  };
  const auto l = lower(token);
  for (const auto& [name, mod] : names)
    if (name == l) return mod;
  return std::nullopt;
}

std::optional<Key> named_key(std::string_view token) {
  static constexpr std::pair<std::string_view, Key> names[] = {
      {"space", Key::of(U' ')},
      {"up", Key::of(NamedKey::up)},
      {"down", Key::of(NamedKey::down)},
      {"left", Key::of(NamedKey::left)},
      {"right", Key::of(NamedKey::right)},
      {"arrowup", Key::of(NamedKey::up)},
      {"arrowdown", Key::of(NamedKey::down)},
      {"arrowleft", Key::of(NamedKey::left)},
      {"arrowright", Key::of(NamedKey::right)},
      {"enter", Key::of(NamedKey::enter)},
      {"return", Key::of(NamedKey::enter)},
      {"tab", Key::of(NamedKey::tab)},
      {"backspace", Key::of(NamedKey::backspace)},
      {"delete", Key::of(NamedKey::delete_key)},
      {"del", Key::of(NamedKey::delete_key)},
      {"insert", Key::of(NamedKey::insert)},
      {"home", Key::of(NamedKey::home)},
      {"end", Key::of(NamedKey::end)},
      {"pageup", Key::of(NamedKey::page_up)},
      {"pagedown", Key::of(NamedKey::page_down)},
      {"escape", Key::of(NamedKey::escape)},
      {"esc", Key::of(NamedKey::escape)},
      {"printscreen", Key::of(NamedKey::print_screen)},
      {"scrolllock", Key::of(NamedKey::scroll_lock)},
      {"pause", Key::of(NamedKey::pause)},
      {"plus", Key::of(U'+')},
      {"minus", Key::of(U'-')},
      {"equal", Key::of(U'=')},
      {"comma", Key::of(U',')},
      {"period", Key::of(U'.')},
      {"slash", Key::of(U'/')},
      {"backslash", Key::of(U'\\')},
      {"semicolon", Key::of(U';')},
      {"quote", Key::of(U'\'')},
      {"backquote", Key::of(U'`')},
      {"bracketleft", Key::of(U'[')},
      {"bracketright", Key::of(U']')},
  };
  const auto l = lower(token);
  for (const auto& [name, key] : names)
    if (name == l) return key;
  // F1 to F24. The digits are ASCII only: the text comes from the page, and <cctype>
  // is undefined for the bytes of UTF-8 above 0x7F.
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (l.size() >= 2 && l.size() <= 3 && l[0] == 'f' && std::all_of(l.begin() + 1, l.end(), digit) && l[1] != '0') {
    int n = std::stoi(l.substr(1));
    if (n >= 1 && n <= 24) return Key::function(n);
  }
  return std::nullopt;
}

// One UTF-8 code point, or nothing when the text is not exactly one.
std::optional<char32_t> single_code_point(std::string_view s) {
  if (s.empty()) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || s.size() != len) return std::nullopt;
  char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b >> 6) != 0x2) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  const char32_t min_for_len[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < min_for_len[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return cp;
}

// A character key. Letters map to their lower-case character, the one the key types
// unshifted.
std::optional<Key> character_key(std::string_view token) {
  auto cp = single_code_point(token);
  if (!cp || *cp < 0x20 || *cp == 0x7F || (*cp >= 0x80 && *cp < 0xA0)) return std::nullopt;
  char32_t c = *cp;
  if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) c += 0x20;  // Latin-1 capitals
  return Key::of(c);
}

std::string quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

}  // namespace

Expected<Accelerator> parse_accelerator(std::string_view text) {
  const std::string prefix = "invalid accelerator " + quote(text) + ": ";
  auto invalid = [&prefix](const std::string& reason) { return Unexpected(prefix + reason); };
  if (text.empty()) return invalid("it is empty");

  // "+" itself as the key: "Ctrl++" or "+".
  std::vector<std::string_view> tokens;
  std::string_view rest = text;
  bool plus_key = false;
  if (rest == "+") {
    plus_key = true;
    rest = {};
  } else if (rest.size() >= 2 && rest.substr(rest.size() - 2) == "++") {
    plus_key = true;
    rest = rest.substr(0, rest.size() - 2);
    if (rest.empty()) return invalid("empty part before \"+\"");
  }
  if (!rest.empty()) {
    std::size_t start = 0;
    while (true) {
      auto end = rest.find('+', start);
      tokens.push_back(rest.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }

  Accelerator acc;
  std::optional<std::string_view> key_token;
  if (plus_key) {
    acc.key = Key::of(U'+');
    key_token = "+";
  }
  for (auto token : tokens) {
    if (token.empty()) return invalid("empty part between \"+\" signs");
    if (auto mod = modifier_named(token)) {
      acc.modifiers |= *mod;
      continue;
    }
    auto key = named_key(token);
    if (!key) key = character_key(token);
    if (!key) return invalid("unknown key " + quote(token));
    if (key_token) return invalid("more than one key (" + quote(*key_token) + " and " + quote(token) + ")");
    key_token = token;
    acc.key = *key;
  }
  if (!key_token) return invalid("no key, only modifiers");
  return acc;
}

int function_key_number(const Key& key) {
  if (key.named < NamedKey::f1 || key.named > NamedKey::f24) return 0;
  return static_cast<int>(key.named) - static_cast<int>(NamedKey::f1) + 1;
}

bool is_function_key(const Key& key) { return function_key_number(key) != 0; }

bool is_function_key(const Accelerator& accelerator) { return is_function_key(accelerator.key); }

unsigned to_platform(unsigned modifiers, const ModifierBits& bits) {
  unsigned m = 0;
  if (modifiers & control) m |= bits.control;
  if (modifiers & alt) m |= bits.alt;
  if (modifiers & shift) m |= bits.shift;
  if (modifiers & super) m |= bits.super;
  return m;
}

}  // namespace shell::shortcut
