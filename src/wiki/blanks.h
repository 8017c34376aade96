#pragma once

// Trimming shared by the page parser and the list filter (internal to this folder): the
// Markdown rules' blanks.

#include "markdown/blanks.h"

namespace quorlin::wiki::blanks {

using markdown::isBlank;
using markdown::trimmedBlanks;
using markdown::withoutLeadingBlanks;

} // namespace quorlin::wiki::blanks
