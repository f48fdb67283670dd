#pragma once
#include <shell/config.hpp>
#include <shell/expected.hpp>

namespace velmoor {

// The application context: configuration, embedded assets and permission set.
// Fails with the reason when the generated parts do not make one.
shell::Expected<shell::Context> build_context();

}  // namespace velmoor
