#pragma once

#include <QString>

namespace quorlin::wiki {

// The topic key of a text: lower-cased (no locale), trimmed of white space, every run of white
// space (Unicode, U+3000 and no-break space included) replaced by "-". May be empty. Pure.
QString topicSlug(const QString &text);

} // namespace quorlin::wiki
