#include <shell/app_handle.hpp>

namespace shell {

bool AppHandle::emit(std::string_view event, Json payload) const {
  return core_ && core_->emit(event, std::move(payload));
}

}  // namespace shell
