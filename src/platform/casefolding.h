#pragma once

#include <QString>
#include <QStringView>

namespace quorlin::platform {

// text with Unicode's full case folding (ICU's default folding): unlike QString::toCaseFolded,
// which folds each code point to one code point, a fold may change the length, so "ß" and "ẞ"
// become "ss" and match "SS". Texts that differ only in case fold alike.
//
// Threads: any thread.
QString fullCaseFolded(QStringView text);

} // namespace quorlin::platform
