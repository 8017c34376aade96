/*
 * Turns the movements of vertical scroll bars into start-up stage marks. The event filter takes a
 * bar on once, at a show or paint, and connects its signals; the slots then work out whether it
 * stands at its end, and note() writes a mark only when that differs from the stored state.
 */
#include "platform/scrollendprobe.h"

#include "platform/startupprobe.h"

#include <QEvent>
#include <QString>
#include <QVariant>

namespace quorlin::platform {

namespace {

bool atEndOfRange(const QObject *bar, const char *position)
{
    const int maximum = bar->property("maximum").toInt();
    // An empty range, such as 0 to 0, never counts as at the end; with 0 to 100, only 100 does.
    return bar->property(position).toInt() == maximum && maximum > bar->property("minimum").toInt();
}

} // namespace

QByteArray ScrollEndProbe::ownerOf(const QObject *bar)
{
    const QObject *area = bar->parent();
    while (area && !area->inherits("QAbstractScrollArea"))
        area = area->parent();
    if (!area)
        return {};
    const QByteArray areaClass = area->metaObject()->className();
    if (areaClass.startsWith("quorlin::"))
        return areaClass;
    // For other scroll areas the viewport's first child widget gives the name; without one, the
    // area's own class does.
    if (const auto *viewport = area->findChild<QObject *>(QStringLiteral("qt_scrollarea_viewport"),
                                                          Qt::FindDirectChildrenOnly))
        for (const QObject *child : viewport->children())
            if (child->isWidgetType())
                return child->metaObject()->className();
    return areaClass;
}

bool ScrollEndProbe::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() != QEvent::Show && event->type() != QEvent::Paint) || m_bars.contains(watched) || !watched->inherits("QAbstractSlider")
        || watched->property("orientation").value<Qt::Orientation>() != Qt::Vertical)
        return false;
    const QByteArray owner = ownerOf(watched);
    if (owner.isEmpty())
        return false;
    // Stored as away from the end, so a bar already at its end gets a mark from the note() below.
    m_bars.insert(watched, Bar{owner, false});
    // The key is an address: dropping it here lets a later bar at the same address be taken on
    // afresh.
    connect(watched, &QObject::destroyed, this, [this](QObject *gone) { m_bars.remove(gone); });
    connect(watched, SIGNAL(actionTriggered(int)), this, SLOT(barMoving()));
    connect(watched, SIGNAL(valueChanged(int)), this, SLOT(barChanged()));
    connect(watched, SIGNAL(rangeChanged(int, int)), this, SLOT(barChanged()));
    // A bar first seen away from its end says nothing: it has not moved yet.
    note(watched, atEndOfRange(watched, "value"));
    return false;
}

void ScrollEndProbe::barMoving()
{
    note(sender(), atEndOfRange(sender(), "sliderPosition"));
}

void ScrollEndProbe::barChanged()
{
    note(sender(), atEndOfRange(sender(), "value"));
}

void ScrollEndProbe::note(QObject *bar, bool atEnd)
{
    const auto found = m_bars.find(bar);
    if (found == m_bars.end())
        return;
    if (atEnd == found->atEnd)
        return;
    found->atEnd = atEnd;
    markStartupStage(QByteArray((atEnd ? "scroll-end:" : "scroll-away:") + found->owner).constData());
}

} // namespace quorlin::platform
