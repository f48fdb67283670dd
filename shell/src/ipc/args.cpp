#include <shell/args.hpp>

#include <cmath>
#include <limits>

namespace shell::args {

namespace {

const char* type_name(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "an integer";
    case Json::value_t::number_float: return "a number";
    default: return "an unreadable value";
  }
}

std::string expected(const char* what, const Json& got) { return std::string("expected ") + what + ", got " + type_name(got); }

template <typename Int>
Read<Int> to_integer(const Reader& r, std::string_view name, const Json& v, WholeFloats floats) {
  constexpr auto lo = std::numeric_limits<Int>::min();
  constexpr auto hi = std::numeric_limits<Int>::max();
  const std::string range = "an integer from " + std::to_string(lo) + " to " + std::to_string(hi);
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(hi)) return r.fail(name, "expected " + range + ", got " + v.dump());
    return static_cast<Int>(u);
  }
  if (v.is_number_integer()) {
    auto i = v.get<std::int64_t>();
    if (i < static_cast<std::int64_t>(lo) || i > static_cast<std::int64_t>(hi))
      return r.fail(name, "expected " + range + ", got " + v.dump());
    return static_cast<Int>(i);
  }
  if (v.is_number_float()) {
    if (floats == WholeFloats::refused)
      return r.fail(name, "expected " + range + ", got the floating-point number " + v.dump());
    double d = v.get<double>();
    if (std::isfinite(d) && std::trunc(d) == d && d >= static_cast<double>(lo) && d < static_cast<double>(hi) + 1.0)
      return static_cast<Int>(d);
    return r.fail(name, "expected " + range + ", got " + v.dump());
  }
  return r.fail(name, expected("an integer", v));
}

template <typename T>
Read<T> convert(const Reader& r, std::string_view name, const Json& v);

template <>
Read<bool> convert<bool>(const Reader& r, std::string_view name, const Json& v) {
  if (!v.is_boolean()) return r.fail(name, expected("a boolean", v));
  return v.get<bool>();
}

template <>
Read<std::string> convert<std::string>(const Reader& r, std::string_view name, const Json& v) {
  if (!v.is_string()) return r.fail(name, expected("a string", v));
  return v.get<std::string>();
}

template <>
Read<int> convert<int>(const Reader& r, std::string_view name, const Json& v) {
  return to_integer<int>(r, name, v, WholeFloats::accepted);
}

template <>
Read<std::int64_t> convert<std::int64_t>(const Reader& r, std::string_view name, const Json& v) {
  return to_integer<std::int64_t>(r, name, v, WholeFloats::accepted);
}

template <>
Read<double> convert<double>(const Reader& r, std::string_view name, const Json& v) {
  if (!v.is_number()) return r.fail(name, expected("a number", v));
  double d = v.get<double>();
  if (!std::isfinite(d)) return r.fail(name, "expected a finite number");
  return d;
}

template <>
Read<std::vector<std::string>> convert<std::vector<std::string>>(const Reader& r, std::string_view name,
                                                                 const Json& v) {
  if (!v.is_array()) return r.fail(name, expected("an array of strings", v));
  std::vector<std::string> out;
  out.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_string())
      return r.fail(name, "expected an array of strings, item " + std::to_string(i) + " is " + type_name(v[i]));
    out.push_back(v[i].get<std::string>());
  }
  return out;
}

template <>
Read<Json> convert<Json>(const Reader&, std::string_view, const Json& v) {
  return v;
}

}  // namespace

Reader::Reader(const Json& object, std::string_view command, std::string path)
    : object_(object), command_(command), path_(std::move(path)) {}

const Json* Reader::find(std::string_view name) const {
  if (!object_.is_object()) return nullptr;
  auto it = object_.find(name);
  return it == object_.end() ? nullptr : &*it;
}

std::string Reader::full_name(std::string_view name) const {
  return path_.empty() ? std::string(name) : path_ + "." + std::string(name);
}

Unexpected<InvokeError> Reader::fail(std::string_view name, std::string_view reason) const {
  return Unexpected(InvokeError::invalid_args(command_, full_name(name), reason));
}

Read<const Json*> Reader::required(std::string_view name, bool null_allowed) const {
  const Json* v = find(name);
  if (!v) return fail(name, "missing required key");
  if (v->is_null() && !null_allowed) return fail(name, "expected a value, got null");
  return v;
}

template <typename T>
Read<T> Reader::get(std::string_view name) const {
  const auto v = required(name, std::is_same_v<T, Json>);
  if (!v) return Unexpected(v.error());
  return convert<T>(*this, name, **v);
}

template <typename T>
Read<std::optional<T>> Reader::optional(std::string_view name) const {
  const Json* v = find(name);
  if (!v || v->is_null()) return std::optional<T>();
  auto converted = convert<T>(*this, name, *v);
  if (!converted) return Unexpected(converted.error());
  return std::optional<T>(std::move(*converted));
}

template <typename Int>
Read<Int> Reader::integer(std::string_view name, WholeFloats floats) const {
  const auto v = required(name, false);
  if (!v) return Unexpected(v.error());
  return to_integer<Int>(*this, name, **v, floats);
}

Read<Reader> Reader::object(std::string_view name) const {
  const Json* v = find(name);
  if (!v) return fail(name, "missing required key");
  if (!v->is_object()) return fail(name, expected("an object", *v));
  return Reader(*v, command_, full_name(name));
}

template Read<int> Reader::integer<int>(std::string_view, WholeFloats) const;
template Read<std::int64_t> Reader::integer<std::int64_t>(std::string_view, WholeFloats) const;
template Read<std::uint8_t> Reader::integer<std::uint8_t>(std::string_view, WholeFloats) const;
template Read<bool> Reader::get<bool>(std::string_view) const;
template Read<std::string> Reader::get<std::string>(std::string_view) const;
template Read<int> Reader::get<int>(std::string_view) const;
template Read<std::int64_t> Reader::get<std::int64_t>(std::string_view) const;
template Read<double> Reader::get<double>(std::string_view) const;
template Read<std::vector<std::string>> Reader::get<std::vector<std::string>>(std::string_view) const;
template Read<Json> Reader::get<Json>(std::string_view) const;
template Read<std::optional<bool>> Reader::optional<bool>(std::string_view) const;
template Read<std::optional<std::string>> Reader::optional<std::string>(std::string_view) const;
template Read<std::optional<int>> Reader::optional<int>(std::string_view) const;
template Read<std::optional<std::int64_t>> Reader::optional<std::int64_t>(std::string_view) const;
template Read<std::optional<double>> Reader::optional<double>(std::string_view) const;
template Read<std::optional<std::vector<std::string>>> Reader::optional<std::vector<std::string>>(std::string_view) const;
template Read<std::optional<Json>> Reader::optional<Json>(std::string_view) const;

}  // namespace shell::args
