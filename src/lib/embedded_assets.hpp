#pragma once
// The page's built files, compiled in (the source is generated from dist/).
#include <shell/assets.hpp>

namespace velmoor {

const shell::AssetTable& embedded_assets();

}  // namespace velmoor
