#include <shell/app_plugin.hpp>

namespace shell {

namespace {

class AppPlugin final : public Plugin {
 public:
  AppPlugin(std::string name, std::string version, std::string identifier)
      : name_(std::move(name)), version_(std::move(version)), identifier_(std::move(identifier)) {}

  std::string_view name() const override { return "app"; }
  bool has_command(std::string_view command) const override {
    return command == "name" || command == "version" || command == "identifier";
  }

  std::optional<InvokeResult> handle(std::string_view command, const Json&, const InvokeContext&) override {
    if (command == "name") return InvokeResult::ok(name_);
    if (command == "version") return InvokeResult::ok(version_);
    if (command == "identifier") return InvokeResult::ok(identifier_);
    return std::nullopt;
  }

 private:
  std::string name_, version_, identifier_;
};

}  // namespace

std::shared_ptr<Plugin> make_app_plugin(std::string name, std::string version, std::string identifier) {
  return std::make_shared<AppPlugin>(std::move(name), std::move(version), std::move(identifier));
}

}  // namespace shell
