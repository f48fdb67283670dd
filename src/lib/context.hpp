#pragma once
#include <shell/config.hpp>

#include <optional>

namespace velmoor {

// The application context: configuration, embedded assets and permission set.
std::optional<shell::Context> build_context();

}  // namespace velmoor
