#pragma once

// The ranged list model moved below the areas so the sidebar's lists use it too.
#include "platform/rangedlistmodel.h"

namespace quorlin::ui::library {

template <typename T>
using RangedListModel = platform::RangedListModel<T>;

} // namespace quorlin::ui::library
