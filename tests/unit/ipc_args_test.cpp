// Argument conversion: each fault names the argument, the command and the reason.
#include <shell/args.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using shell::Json;
namespace args = shell::args;

// The error of a read that failed, or "no error".
std::string error_of(const std::function<std::optional<shell::InvokeError>()>& read) {
  const auto error = read();
  if (!error) return "no error";
  EXPECT_EQ(error->kind, shell::InvokeError::Kind::invalid_args);
  return error->message;
}

// The error a read gave, if it gave one.
template <typename T>
std::optional<shell::InvokeError> failure(const args::Read<T>& read) {
  if (read) return std::nullopt;
  return read.error();
}

TEST(IpcArgs, ConvertsWellTypedValues) {
  const Json a = Json::parse(R"({"b":true,"s":"x","i":-3,"whole":4.0,"big":5000000000,"d":1.5,
                                 "list":["CommandOrControl+Shift+H"],"nothing":null,"value":{"width":420}})");
  EXPECT_TRUE(args::get<bool>(a, "b", "c").value());
  EXPECT_EQ(args::get<std::string>(a, "s", "c").value(), "x");
  EXPECT_EQ(args::get<int>(a, "i", "c").value(), -3);
  EXPECT_EQ(args::get<int>(a, "whole", "c").value(), 4);
  EXPECT_EQ(args::get<std::int64_t>(a, "big", "c").value(), 5000000000);
  EXPECT_DOUBLE_EQ(args::get<double>(a, "i", "c").value(), -3.0);
  EXPECT_EQ(args::get<std::vector<std::string>>(a, "list", "c").value(),
            std::vector<std::string>{"CommandOrControl+Shift+H"});
  EXPECT_FALSE(args::optional<double>(a, "nothing", "c").value());
  EXPECT_FALSE(args::optional<double>(a, "absent", "c").value());
  EXPECT_EQ(args::optional<double>(a, "d", "c").value(), 1.5);
  EXPECT_EQ(args::Reader(a, "c").object("value").value().get<int>("width").value(), 420);
  EXPECT_EQ(args::Reader(a, "c").integer<std::uint8_t>("whole", args::WholeFloats::accepted).value(), 4);
}

TEST(IpcArgs, FaultsNameArgumentCommandAndReason) {
  const Json a = Json::parse(R"({"s":"x","big":5000000000,"frac":1.5,"list":["a",2],"nothing":null,"value":{"width":"w"}})");
  const std::string cmd = "window.set_size";
  struct Case {
    const char* what;
    std::function<std::optional<shell::InvokeError>()> read;
    const char* message;
  };
  const Case cases[] = {
      {"missing", [&] { return failure(args::get<bool>(a, "absent", cmd)); },
       "invalid args `absent` for command `window.set_size`: missing required key"},
      {"null where required", [&] { return failure(args::get<double>(a, "nothing", cmd)); },
       "invalid args `nothing` for command `window.set_size`: expected a value, got null"},
      {"wrong type", [&] { return failure(args::get<bool>(a, "s", cmd)); },
       "invalid args `s` for command `window.set_size`: expected a boolean, got a string"},
      {"optional of wrong type", [&] { return failure(args::optional<double>(a, "s", cmd)); },
       "invalid args `s` for command `window.set_size`: expected a number, got a string"},
      {"int out of range", [&] { return failure(args::get<int>(a, "big", cmd)); },
       "invalid args `big` for command `window.set_size`: expected an integer from -2147483648 to 2147483647, got 5000000000"},
      {"fraction for an int", [&] { return failure(args::get<int>(a, "frac", cmd)); },
       "invalid args `frac` for command `window.set_size`: expected an integer from -2147483648 to 2147483647, got 1.5"},
      {"list item", [&] { return failure(args::get<std::vector<std::string>>(a, "list", cmd)); },
       "invalid args `list` for command `window.set_size`: expected an array of strings, item 1 is an integer"},
      {"nested", [&] { return failure(args::Reader(a, cmd).object("value").value().get<double>("width")); },
       "invalid args `value.width` for command `window.set_size`: expected a number, got a string"},
      {"nested not an object", [&] { return failure(args::Reader(a, cmd).object("s")); },
       "invalid args `s` for command `window.set_size`: expected an object, got a string"},
      {"args not an object", [&] { return failure(args::get<bool>(Json::array(), "value", cmd)); },
       "invalid args `value` for command `window.set_size`: missing required key"},
      {"byte out of range", [&] { return failure(args::Reader(a, cmd).integer<std::uint8_t>("big", args::WholeFloats::accepted)); },
       "invalid args `big` for command `window.set_size`: expected an integer from 0 to 255, got 5000000000"},
      {"whole float where integers only",
       [&] {
         return failure(args::Reader(Json{{"whole", 2.0}}, cmd).integer<std::uint8_t>("whole", args::WholeFloats::refused));
       },
       "invalid args `whole` for command `window.set_size`: expected an integer from 0 to 255, got the floating-point "
       "number 2.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(error_of(c.read), c.message);
  }
}

}  // namespace
