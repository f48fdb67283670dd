#pragma once
// Reading a command's arguments. Every failure names the argument, the command and
// the reason, and comes back as the invalid-args error, which the handler returns as
// its answer; a handler therefore never runs on with bad data.
#include <shell/expected.hpp>
#include <shell/invoke.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell::args {

// One argument read: its value, or the invalid-args error that names it.
template <typename T>
using Read = Expected<T, InvokeError>;

// Whether an integer may come as a whole float (2.0, 2e0). Most may: JavaScript has
// one type for numbers. A few commands take only integers as they are written.
enum class WholeFloats { accepted, refused };

// Reads the members of one JSON object of arguments. `path` prefixes the names in
// errors, so a nested object reports e.g. `value.width`.
class Reader {
 public:
  Reader(const Json& object, std::string_view command, std::string path = {});

  // Missing, null or of the wrong type: the error.
  template <typename T>
  Read<T> get(std::string_view name) const;
  // Missing or null gives nothing; the wrong type, the error.
  template <typename T>
  Read<std::optional<T>> optional(std::string_view name) const;
  // An integer in the whole range of Int (int, std::int64_t, std::uint8_t); get<int>
  // and get<std::int64_t> accept whole floats.
  template <typename Int>
  Read<Int> integer(std::string_view name, WholeFloats floats) const;
  // A nested object, read with the same command and a longer path.
  Read<Reader> object(std::string_view name) const;

  // The invalid-args error for `name`: `return r.fail("handler", "expected ...");`.
  Unexpected<InvokeError> fail(std::string_view name, std::string_view reason) const;

 private:
  const Json* find(std::string_view name) const;
  // Present, and not null unless `null_allowed`.
  Read<const Json*> required(std::string_view name, bool null_allowed) const;
  std::string full_name(std::string_view name) const;

  const Json& object_;
  std::string command_;
  std::string path_;
};

// Supported: bool, std::string, int, std::int64_t, double (finite),
// std::vector<std::string>, Json (any value).
template <typename T>
Read<T> get(const Json& args, std::string_view name, std::string_view command) {
  return Reader(args, command).get<T>(name);
}

template <typename T>
Read<std::optional<T>> optional(const Json& args, std::string_view name, std::string_view command) {
  return Reader(args, command).optional<T>(name);
}

}  // namespace shell::args
