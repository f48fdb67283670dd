// Arbitrary accelerator text, as the page hands it to the shortcut service.
//
// Properties: the parser always answers; a refusal quotes the text; an accepted
// chord has a key and only known modifiers; names are case-insensitive, so the
// text upper-cased (ASCII) gives the same answer.
#include "fuzz_check.hpp"

#include <accelerator.hpp>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using shell::shortcut::Accelerator;

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  namespace sc = shell::shortcut;
  const auto parsed = sc::parse_accelerator(text);
  const auto upper = sc::parse_accelerator(ascii_upper(text));

  if (!parsed) {
    FUZZ_CHECK(parsed.error().starts_with("invalid accelerator \"" + std::string(text) + "\": "),
               "a refusal does not quote the text");
    FUZZ_CHECK(!upper, "upper case turned a refusal into a chord");
    return 0;
  }
  const auto& chord = *parsed;
  FUZZ_CHECK(chord.key != sc::Key{}, "a chord without a key");
  FUZZ_CHECK((chord.modifiers & ~(sc::control | sc::alt | sc::shift | sc::super)) == 0, "an unknown modifier bit");
  FUZZ_CHECK(upper && *upper == chord,
             "upper case changed the chord");
  return 0;
}
