#pragma once
// A value or the text of the error that kept it from being made: how the shell and
// the program return failures to their callers (the bridge's InvokeResult is what
// crosses to the page). Shaped like C++23's std::expected<T, std::string>, which
// this compiler does not have yet, so that one can replace it.
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace shell {

// The error of a failed Expected: `return Unexpected("why");`.
struct Unexpected {
  explicit Unexpected(std::string error) : error(std::move(error)) {}
  std::string error;
};

template <typename T>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Expected(Unexpected failure) : v_(std::in_place_index<1>, std::move(failure.error)) {}

  bool has_value() const { return v_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  // Only with a value (std::bad_variant_access otherwise).
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // Only without a value.
  const std::string& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, std::string> v_;
};

// Success, or the error's text.
template <>
class [[nodiscard]] Expected<void> {
 public:
  Expected() = default;
  Expected(Unexpected failure) : error_(std::move(failure.error)) {}

  bool has_value() const { return !error_; }
  explicit operator bool() const { return has_value(); }
  // Only without a value.
  const std::string& error() const { return *error_; }

 private:
  std::optional<std::string> error_;
};

}  // namespace shell
