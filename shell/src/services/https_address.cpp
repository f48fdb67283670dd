#include "https_address.hpp"

#include <algorithm>

namespace shell::opener {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_digit(c) || (lower(c) >= 'a' && lower(c) <= 'z'); }
bool is_hex(char c) { return is_digit(c) || (lower(c) >= 'a' && lower(c) <= 'f'); }

// What a handler's command line could read as something else than one address.
bool is_refused_byte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b <= 0x20 || b == 0x7F || c == '"' || c == '\'' || c == '\\';
}

// Labels of letters, digits and '-', none empty, joined by '.'.
bool is_host_name(std::string_view host) {
  if (host.empty() || host.front() == '.' || host.back() == '.') return false;
  if (host.find("..") != std::string_view::npos) return false;
  return std::all_of(host.begin(), host.end(), [](char c) { return is_alnum(c) || c == '-' || c == '.'; });
}

bool is_ipv6_literal(std::string_view host) {
  if (host.size() < 4 || host.front() != '[' || host.back() != ']') return false;
  const auto inside = host.substr(1, host.size() - 2);
  return inside.find(':') != std::string_view::npos &&
         std::all_of(inside.begin(), inside.end(), [](char c) { return is_hex(c) || c == ':' || c == '.'; });
}

}  // namespace

Expected<std::string> parse_https_address(std::string_view text) {
  constexpr std::string_view scheme = "https://";
  if (text.size() < scheme.size() ||
      !std::equal(scheme.begin(), scheme.end(), text.begin(), [](char a, char b) { return a == lower(b); }))
    return Unexpected("not an https address");
  if (std::any_of(text.begin(), text.end(), is_refused_byte))
    return Unexpected("an address holds no white space, quote, back slash or control character");
  text.remove_prefix(scheme.size());

  const auto authority_end = std::min(text.find_first_of("/?#"), text.size());
  std::string_view authority = text.substr(0, authority_end);
  const std::string_view rest = text.substr(authority_end);
  if (authority.find('@') != std::string_view::npos) return Unexpected("an address holds no user name");

  std::string_view port;
  const auto colon = authority.rfind(':');
  if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
    port = authority.substr(colon + 1);
    authority = authority.substr(0, colon);
    if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), is_digit) ||
        std::stoul(std::string(port)) == 0 || std::stoul(std::string(port)) > 65535)
      return Unexpected("the port is not a number from 1 to 65535");
  }
  if (!is_host_name(authority) && !is_ipv6_literal(authority))
    return Unexpected("no host of ASCII letters, digits, '-' and '.'");

  std::string out(scheme);
  std::transform(authority.begin(), authority.end(), std::back_inserter(out), lower);
  if (!port.empty() && std::stoul(std::string(port)) != 443) out += ":" + std::string(port);
  if (rest.empty() || rest.front() != '/') out += '/';
  static constexpr char hex[] = "0123456789ABCDEF";
  for (char c : rest) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      out += '%';
      out += hex[b >> 4];
      out += hex[b & 0xF];
    }
  }
  return out;
}

}  // namespace shell::opener
