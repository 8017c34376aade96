#pragma once

#include "ui/library/librarymodel.h"

#include <functional>
#include <memory>

namespace quorlin::search {
class VectorSearchEngine;
}

namespace quorlin::ui::library {

// The memo library's search by meaning over the engine that engineOf gives at the moment of each
// search (none before start-up has made one: the search does not start). Memos (12 at 0.45) and
// wiki pages (5 at 0.3) are searched at the same time on worker threads; done is called on the
// GUI thread with both lists, or with the first failure's text. The engine is kept alive until
// the search ends.
LibraryModel::SemanticSearch
semanticSearchOver(std::function<std::shared_ptr<search::VectorSearchEngine>()> engineOf);

} // namespace quorlin::ui::library
