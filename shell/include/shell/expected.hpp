#pragma once
// A value or the error that kept it from being made: how the shell and the program
// return failures to their callers (the bridge's InvokeResult is what crosses to the
// page). The error is a text unless said otherwise: Expected<T, InvokeError>. Shaped
// like C++23's std::expected<T, E>, which this compiler does not have yet, so that
// one can replace it.
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace shell {

// The error of a failed Expected: `return Unexpected("why");`.
template <typename E = std::string>
struct Unexpected {
  explicit Unexpected(E error) : error(std::move(error)) {}
  E error;
};
// Text of any kind is kept as a std::string.
Unexpected(const char*) -> Unexpected<std::string>;
Unexpected(std::string_view) -> Unexpected<std::string>;

template <typename T, typename E = std::string>
class [[nodiscard]] Expected {
 public:
  using value_type = T;
  using error_type = E;

  Expected(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  template <typename G>
    requires std::is_constructible_v<E, G>
  Expected(Unexpected<G> failure) : v_(std::in_place_index<1>, std::move(failure.error)) {}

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
  const E& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, E> v_;
};

// Success, or the error.
template <typename E>
class [[nodiscard]] Expected<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  Expected() = default;
  template <typename G>
    requires std::is_constructible_v<E, G>
  Expected(Unexpected<G> failure) : error_(std::move(failure.error)) {}

  bool has_value() const { return !error_; }
  explicit operator bool() const { return has_value(); }
  // Only without a value.
  const E& error() const { return *error_; }

 private:
  std::optional<E> error_;
};

}  // namespace shell
