#pragma once

// The model status is a search value (search/modelstatus.h), so that the views that show it need
// not link the application layer; the application layer keeps using its own name for it.
#include "search/modelstatus.h"

namespace quorlin::app {

using search::ModelStatus;

} // namespace quorlin::app
