// Argument conversion: each fault names the argument, the command and the reason.
#include <shell/args.hpp>

#include <gtest/gtest.h>

#include <functional>

namespace {

using shell::Json;
namespace args = shell::args;

std::string error_of(const std::function<void()>& read) {
  try {
    read();
  } catch (const args::Error& e) {
    EXPECT_EQ(e.error().kind, shell::InvokeError::Kind::invalid_args);
    return e.error().message;
  }
  return "no error";
}

TEST(IpcArgs, ConvertsWellTypedValues) {
  const Json a = Json::parse(R"({"b":true,"s":"x","i":-3,"whole":4.0,"big":5000000000,"d":1.5,
                                 "list":["CommandOrControl+Shift+H"],"nothing":null,"value":{"width":420}})");
  EXPECT_TRUE(args::get<bool>(a, "b", "c"));
  EXPECT_EQ(args::get<std::string>(a, "s", "c"), "x");
  EXPECT_EQ(args::get<int>(a, "i", "c"), -3);
  EXPECT_EQ(args::get<int>(a, "whole", "c"), 4);
  EXPECT_EQ(args::get<std::int64_t>(a, "big", "c"), 5000000000);
  EXPECT_DOUBLE_EQ(args::get<double>(a, "i", "c"), -3.0);
  EXPECT_EQ(args::get<std::vector<std::string>>(a, "list", "c"), std::vector<std::string>{"CommandOrControl+Shift+H"});
  EXPECT_FALSE(args::optional<double>(a, "nothing", "c"));
  EXPECT_FALSE(args::optional<double>(a, "absent", "c"));
  EXPECT_EQ(args::optional<double>(a, "d", "c"), 1.5);
  EXPECT_EQ(args::Reader(a, "c").object("value").get<int>("width"), 420);
  EXPECT_EQ(args::Reader(a, "c").integer<std::uint8_t>("whole", args::WholeFloats::accepted), 4);
}

TEST(IpcArgs, FaultsNameArgumentCommandAndReason) {
  const Json a = Json::parse(R"({"s":"x","big":5000000000,"frac":1.5,"list":["a",2],"nothing":null,"value":{"width":"w"}})");
  const std::string cmd = "window.set_size";
  struct Case {
    const char* what;
    std::function<void()> read;
    const char* message;
  };
  const Case cases[] = {
      {"missing", [&] { args::get<bool>(a, "absent", cmd); },
       "invalid args `absent` for command `window.set_size`: missing required key"},
      {"null where required", [&] { args::get<double>(a, "nothing", cmd); },
       "invalid args `nothing` for command `window.set_size`: expected a value, got null"},
      {"wrong type", [&] { args::get<bool>(a, "s", cmd); },
       "invalid args `s` for command `window.set_size`: expected a boolean, got a string"},
      {"optional of wrong type", [&] { (void)args::optional<double>(a, "s", cmd); },
       "invalid args `s` for command `window.set_size`: expected a number, got a string"},
      {"int out of range", [&] { args::get<int>(a, "big", cmd); },
       "invalid args `big` for command `window.set_size`: expected an integer from -2147483648 to 2147483647, got 5000000000"},
      {"fraction for an int", [&] { args::get<int>(a, "frac", cmd); },
       "invalid args `frac` for command `window.set_size`: expected an integer from -2147483648 to 2147483647, got 1.5"},
      {"list item", [&] { args::get<std::vector<std::string>>(a, "list", cmd); },
       "invalid args `list` for command `window.set_size`: expected an array of strings, item 1 is an integer"},
      {"nested", [&] { args::Reader(a, cmd).object("value").get<double>("width"); },
       "invalid args `value.width` for command `window.set_size`: expected a number, got a string"},
      {"nested not an object", [&] { args::Reader(a, cmd).object("s"); },
       "invalid args `s` for command `window.set_size`: expected an object, got a string"},
      {"args not an object", [&] { args::get<bool>(Json::array(), "value", cmd); },
       "invalid args `value` for command `window.set_size`: missing required key"},
      {"byte out of range", [&] { args::Reader(a, cmd).integer<std::uint8_t>("big", args::WholeFloats::accepted); },
       "invalid args `big` for command `window.set_size`: expected an integer from 0 to 255, got 5000000000"},
      {"whole float where integers only",
       [&] { args::Reader(Json{{"whole", 2.0}}, cmd).integer<std::uint8_t>("whole", args::WholeFloats::refused); },
       "invalid args `whole` for command `window.set_size`: expected an integer from 0 to 255, got the floating-point "
       "number 2.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(error_of(c.read), c.message);
  }
}

}  // namespace
