#pragma once

#include <QtGlobal>

#include <algorithm>

namespace quorlin::processing {

// Characters a document conversion may read out of its parsed members. The converters read each
// text node a bounded number of times (once per pass, however deep its elements nest), so the
// budget is the size of the document's text: 8 Mi characters, some 4000 pages, far above real
// documents and small enough that no crafted member can make a conversion build gigabytes. A
// conversion that runs out of budget gives nothing.
//
// Thread safety: one conversion, one thread.
class TextBudget {
public:
    static constexpr qint64 kDocumentCharacters = 8LL * 1024 * 1024;

    explicit TextBudget(qint64 characters) : m_remaining(characters) {}

    // The budget of one document read from an archive whose document cap is `maxDocumentBytes`:
    // the smaller of that cap and kDocumentCharacters.
    static TextBudget forDocument(qint64 maxDocumentBytes)
    {
        return TextBudget(std::min(maxDocumentBytes, kDocumentCharacters));
    }

    // Takes `characters` from the budget; false once it is spent (and from then on).
    bool spend(qint64 characters)
    {
        m_remaining -= characters;
        return !isSpent();
    }
    bool isSpent() const { return m_remaining < 0; }

private:
    qint64 m_remaining;
};

} // namespace quorlin::processing
