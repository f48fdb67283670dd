#pragma once
// What a page command call carries and what it is answered with.
#include <shell/expected.hpp>

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace shell {

using Json = nlohmann::json;

enum class Origin { local, remote };

// Who sent a call: the window and web view labels and the kind of page.
struct Caller {
  std::string window_label;
  std::string webview_label;
  Origin origin = Origin::local;
};

struct InvokeError {
  enum class Kind { not_allowed, not_found, invalid_args, failed };
  Kind kind = Kind::failed;
  std::string message;

  static InvokeError not_allowed(std::string_view operation, std::string_view window_label,
                                 Origin origin = Origin::local);
  static InvokeError not_found(std::string_view command);
  static InvokeError invalid_args(std::string_view command, std::string_view arg, std::string_view reason);
  static InvokeError failed(std::string message);
};

// Either a JSON answer or an error; a value type, no exceptions across the bridge.
class InvokeResult {
 public:
  static InvokeResult ok(Json value = nullptr) { return InvokeResult(std::move(value)); }
  static InvokeResult error(InvokeError e) { return InvokeResult(std::move(e)); }
  // A failure carried so far as an Expected's error: `return Unexpected(read.error());`.
  InvokeResult(Unexpected<InvokeError> failure) : v_(std::move(failure.error)) {}

  bool is_ok() const { return std::holds_alternative<Json>(v_); }
  const Json& value() const { return std::get<Json>(v_); }
  const InvokeError& error() const { return std::get<InvokeError>(v_); }

 private:
  explicit InvokeResult(Json v) : v_(std::move(v)) {}
  explicit InvokeResult(InvokeError e) : v_(std::move(e)) {}
  std::variant<Json, InvokeError> v_;
};

}  // namespace shell
