#pragma once

#include <QtGlobal>

namespace quorlin::processing {

// Characters a document conversion may copy out of its parsed members. The element lookups
// copy the text of nested elements once per level (a paragraph inside paragraphs, a shape
// inside shapes), so a small crafted member could otherwise be multiplied into gigabytes; a
// conversion that runs out of budget gives nothing.
//
// Thread safety: one conversion, one thread.
class TextBudget {
public:
    explicit TextBudget(qint64 characters) : m_remaining(characters) {}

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
