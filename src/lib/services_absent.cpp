// Stand-ins while the build has no service library: each owns its namespace and
// knows no command, so every call to it is answered "not found".
#include "services.hpp"

#include <string>

namespace velmoor {

namespace {

class EmptyService final : public shell::Plugin {
 public:
  explicit EmptyService(std::string name) : name_(std::move(name)) {}
  std::string_view name() const override { return name_; }
  std::optional<shell::InvokeResult> handle(std::string_view, const shell::Json&, const shell::InvokeContext&) override {
    return std::nullopt;
  }

 private:
  std::string name_;
};

}  // namespace

std::shared_ptr<shell::Plugin> make_shortcut_service() { return std::make_shared<EmptyService>("global_shortcut"); }
std::shared_ptr<shell::Plugin> make_url_opener() { return std::make_shared<EmptyService>("opener"); }

}  // namespace velmoor
