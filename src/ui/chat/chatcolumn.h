#pragma once

#include <QMargins>

namespace quorlin::ui::chat {

// The column every part of a conversation sits in: at most 760 points wide, centred in the width
// offered, with at least 30 points on either side.
struct ChatColumn {
    static constexpr int maximumWidth = 760;
    static constexpr int sideInset = 30;

    // The margins that place the column in a width, with vertical above and below.
    static QMargins margins(int width, int vertical)
    {
        const int column = qMax(0, qMin(maximumWidth, width - 2 * sideInset));
        const int left = qMax(sideInset, (width - column) / 2);
        return {left, vertical, qMax(sideInset, width - left - column), vertical};
    }
};

} // namespace quorlin::ui::chat
