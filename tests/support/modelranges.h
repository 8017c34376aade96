#pragma once

#include "support/eventpolls.h"

#include <QAbstractItemModel>
#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

namespace quorlin::test {

// The rows of each range signal a spy recorded, "first-last", and clears the spy. indexes: the
// signal carries two indexes (dataChanged), not a parent and two rows.
inline QStringList ranges(QSignalSpy &spy, bool indexes = false)
{
    QStringList found;
    for (const QList<QVariant> &signal : std::as_const(spy)) {
        const int first = indexes ? signal.at(0).toModelIndex().row() : signal.at(1).toInt();
        const int last = indexes ? signal.at(1).toModelIndex().row() : signal.at(2).toInt();
        found.append(QStringLiteral("%1-%2").arg(first).arg(last));
    }
    spy.clear();
    return found;
}

// The display text of each row of a list model, top to bottom.
inline QStringList rowTexts(const QAbstractItemModel &model)
{
    QStringList found;
    for (int row = 0; row < model.rowCount(); ++row)
        found.append(model.index(row, 0).data().toString());
    return found;
}

// Waits until a model that reads off the GUI thread has loaded and reads nothing more.
template <typename Model>
void settleModel(const Model &model)
{
    EXPECT_TRUE(processEventsUntil([&model] { return model.hasLoaded() && !model.isReading(); }));
}

} // namespace quorlin::test
