#include <shell/invoke.hpp>

#include <string>

namespace shell {

namespace {
std::string quoted(std::string_view text) { return "`" + std::string(text) + "`"; }
}  // namespace

InvokeError InvokeError::not_allowed(std::string_view operation, std::string_view window_label, Origin origin) {
  return {Kind::not_allowed, quoted(operation) + " not allowed: no grant for window " + quoted(window_label) + " on the " +
                                 (origin == Origin::local ? "local" : "remote") + " origin"};
}

InvokeError InvokeError::not_found(std::string_view command) {
  return {Kind::not_found, "command " + quoted(command) + " not found"};
}

InvokeError InvokeError::invalid_args(std::string_view command, std::string_view arg, std::string_view reason) {
  return {Kind::invalid_args,
          "invalid args " + quoted(arg) + " for command " + quoted(command) + ": " + std::string(reason)};
}

InvokeError InvokeError::failed(std::string message) { return {Kind::failed, std::move(message)}; }

}  // namespace shell
