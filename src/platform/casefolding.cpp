#include "platform/casefolding.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <limits>

namespace quorlin::platform {

QString fullCaseFolded(QStringView text)
{
    if (text.isEmpty())
        return {};
    // ICU measures in int32_t; a text that long is folded simply rather than not at all.
    if (text.size() > std::numeric_limits<int32_t>::max() / 3)
        return text.toString().toCaseFolded();
    const auto *source = reinterpret_cast<const UChar *>(text.utf16());
    const auto length = int32_t(text.size());
    // A full fold makes at most three units of one (U+0390 gives three code points).
    QString folded(text.size() * 3, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t written = u_strFoldCase(reinterpret_cast<UChar *>(folded.data()), int32_t(folded.size()),
                                          source, length, U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status))
        return text.toString().toCaseFolded();
    folded.truncate(written);
    return folded;
}

} // namespace quorlin::platform
