#include "platform/graphemes.h"

#include <unicode/ubrk.h>

#include <limits>
#include <memory>

namespace quorlin::platform {

namespace {

struct BreakIteratorCloser {
    void operator()(UBreakIterator *iterator) const { ubrk_close(iterator); }
};

// Opening an iterator loads ICU's rules, so each thread opens one and points it at each text.
// Nothing is returned when ICU cannot open it (its data missing): callers then count code points.
UBreakIterator *characterIterator(QStringView text)
{
    thread_local std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator *opened = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
        if (U_FAILURE(status)) {
            ubrk_close(opened);
            opened = nullptr;
        }
        return std::unique_ptr<UBreakIterator, BreakIteratorCloser>(opened);
    }();
    if (!iterator)
        return nullptr;
    const auto length = int32_t(std::min<qsizetype>(text.size(),
                                                    std::numeric_limits<int32_t>::max()));
    UErrorCode status = U_ZERO_ERROR;
    ubrk_setText(iterator.get(), reinterpret_cast<const UChar *>(text.utf16()), length, &status);
    return U_SUCCESS(status) ? iterator.get() : nullptr;
}

// Walks the boundaries after 0 in order and calls visit(boundary) for each until it returns
// false. The last boundary is always text.size().
template <typename Visit>
void forEachBoundary(QStringView text, Visit visit)
{
    if (text.isEmpty())
        return;
    UBreakIterator *iterator = characterIterator(text);
    qsizetype last = 0;
    if (iterator) {
        for (int32_t at = ubrk_next(iterator); at != UBRK_DONE; at = ubrk_next(iterator)) {
            last = at;
            if (!visit(last))
                return;
        }
    } else {
        // No ICU data: one code point per cluster keeps surrogate pairs whole at least.
        for (qsizetype at = 0; at < text.size();) {
            at += text[at].isHighSurrogate() && at + 1 < text.size()
                          && text[at + 1].isLowSurrogate()
                      ? 2
                      : 1;
            last = at;
            if (!visit(last))
                return;
        }
    }
    if (last < text.size())
        visit(text.size());
}

} // namespace

std::vector<qsizetype> graphemeBoundaries(QStringView text)
{
    std::vector<qsizetype> boundaries{0};
    forEachBoundary(text, [&boundaries](qsizetype at) {
        boundaries.push_back(at);
        return true;
    });
    return boundaries;
}

qsizetype graphemeCount(QStringView text)
{
    qsizetype count = 0;
    forEachBoundary(text, [&count](qsizetype) {
        ++count;
        return true;
    });
    return count;
}

qsizetype graphemePrefixLength(QStringView text, qsizetype count)
{
    if (count <= 0)
        return 0;
    qsizetype seen = 0;
    qsizetype length = text.size();
    forEachBoundary(text, [&](qsizetype at) {
        if (++seen < count)
            return true;
        length = at;
        return false;
    });
    return length;
}

qsizetype graphemeHeadLength(QStringView text, qsizetype units)
{
    if (text.size() <= units)
        return text.size();
    if (units <= 0)
        return 0;
    // ICU takes an offset inside a surrogate pair for the pair's start: the cut starts there.
    const qsizetype at = text[units].isLowSurrogate() && text[units - 1].isHighSurrogate() ? units - 1 : units;
    if (UBreakIterator *iterator = characterIterator(text); iterator && at < std::numeric_limits<int32_t>::max()) {
        // ICU decides from the text around the offset alone.
        if (ubrk_isBoundary(iterator, int32_t(at)))
            return at;
        const int32_t before = ubrk_preceding(iterator, int32_t(at));
        return before == UBRK_DONE ? 0 : before;
    }
    // No ICU data: only a surrogate pair is kept whole.
    return at;
}

} // namespace quorlin::platform
