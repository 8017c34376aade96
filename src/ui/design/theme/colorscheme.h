#pragma once

namespace quorlin::ui::design {

// The two palettes every adaptive colour has a value for.
enum class ColorScheme { light, dark };

} // namespace quorlin::ui::design
