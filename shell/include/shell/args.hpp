#pragma once
// Reading a command's arguments. Every failure names the argument, the command and
// the reason, and is thrown as args::Error, which the router answers with the
// invalid-args error; a handler therefore never runs on with bad data.
#include <shell/invoke.hpp>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell::args {

class Error : public std::exception {
 public:
  explicit Error(InvokeError error) : error_(std::move(error)) {}
  const InvokeError& error() const { return error_; }
  const char* what() const noexcept override { return error_.message.c_str(); }

 private:
  InvokeError error_;
};

// Whether an integer may come as a whole float (2.0, 2e0). Most may: JavaScript has
// one type for numbers. A few commands take only integers as they are written.
enum class WholeFloats { accepted, refused };

// Reads the members of one JSON object of arguments. `path` prefixes the names in
// errors, so a nested object reports e.g. `value.width`.
class Reader {
 public:
  Reader(const Json& object, std::string_view command, std::string path = {});

  // Missing, null or of the wrong type: throws args::Error.
  template <typename T>
  T get(std::string_view name) const;
  // Missing or null gives nothing; the wrong type throws args::Error.
  template <typename T>
  std::optional<T> optional(std::string_view name) const;
  // An integer in the whole range of Int (int, std::int64_t, std::uint8_t); get<int>
  // and get<std::int64_t> accept whole floats.
  template <typename Int>
  Int integer(std::string_view name, WholeFloats floats) const;
  // A nested object, read with the same command and a longer path.
  Reader object(std::string_view name) const;

  [[noreturn]] void fail(std::string_view name, std::string_view reason) const;

 private:
  const Json* find(std::string_view name) const;
  // Present, and not null unless `null_allowed`; throws args::Error otherwise.
  const Json& required(std::string_view name, bool null_allowed) const;
  std::string full_name(std::string_view name) const;

  const Json& object_;
  std::string command_;
  std::string path_;
};

// Supported: bool, std::string, int, std::int64_t, double (finite),
// std::vector<std::string>, Json (any value).
template <typename T>
T get(const Json& args, std::string_view name, std::string_view command) {
  return Reader(args, command).get<T>(name);
}

template <typename T>
std::optional<T> optional(const Json& args, std::string_view name, std::string_view command) {
  return Reader(args, command).optional<T>(name);
}

}  // namespace shell::args
