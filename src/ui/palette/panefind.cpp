#include "ui/palette/panefind.h"

#include "platform/threading.h"

#include <cmath>

namespace quorlin::ui::palette {

bool comesBeforeInReading(const QRectF &a, const QRectF &b)
{
    if (std::abs(a.top() - b.top()) > 1.0)
        return a.top() < b.top();
    return a.left() < b.left();
}

PaneFind::PaneFind(Collect collect, QObject *parent) : QObject(parent), m_collect(std::move(collect))
{
    Q_ASSERT(isGuiThread());
}

PaneFind::~PaneFind() = default;

std::optional<std::pair<std::shared_ptr<FindTarget>, TextRange>> PaneFind::match(int number) const
{
    if (number < 1 || number > m_matches.size())
        return std::nullopt;
    return m_matches.at(number - 1);
}

void PaneFind::show(const std::optional<QString> &query)
{
    Q_ASSERT(isGuiThread());
    m_visible = true;
    if (query && !query->isEmpty())
        m_query = *query;
    ++m_focusRequest;
    search(false);
}

void PaneFind::hide()
{
    Q_ASSERT(isGuiThread());
    clearHighlights();
    m_matches.clear();
    m_current = 0;
    m_visible = false;
    Q_EMIT changed();
}

void PaneFind::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    search(false);
}

void PaneFind::search(bool keepCurrent)
{
    Q_ASSERT(isGuiThread());
    clearHighlights();
    m_matches.clear();
    const QString needle = m_query.trimmed();
    if (!needle.isEmpty() && m_collect) {
        for (const std::shared_ptr<FindTarget> &target : m_collect())
            for (const TextRange &range : FoldedText::findAll(target->text(), needle))
                m_matches.append({target, range});
    }
    if (m_matches.isEmpty()) {
        m_current = 0;
    } else if (keepCurrent) {
        m_current = m_current >= 1 ? std::min(m_current, total()) : 1;
        paint();
    } else {
        m_current = 1;
        paint();
        revealCurrent();
    }
    Q_EMIT changed();
}

void PaneFind::step(int delta)
{
    search(true);
    if (m_matches.isEmpty())
        return;
    const int count = total();
    m_current = ((m_current - 1 + delta) % count + count) % count + 1;
    paint();
    revealCurrent();
    Q_EMIT changed();
}

void PaneFind::paint()
{
    // Each target gets all its ranges at once, with its own index of the current one.
    QList<std::shared_ptr<FindTarget>> targets;
    QList<QList<TextRange>> ranges;
    QList<int> currents;
    for (int i = 0; i < m_matches.size(); ++i) {
        const auto &[target, range] = m_matches.at(i);
        qsizetype at = -1;
        for (qsizetype t = 0; t < targets.size(); ++t)
            if (targets.at(t)->identity() == target->identity())
                at = t;
        if (at < 0) {
            targets.append(target);
            ranges.append(QList<TextRange>());
            currents.append(-1);
            at = targets.size() - 1;
        }
        if (i + 1 == m_current)
            currents[at] = static_cast<int>(ranges[at].size());
        ranges[at].append(range);
    }
    for (qsizetype t = 0; t < targets.size(); ++t) {
        targets.at(t)->paint(ranges.at(t), currents.at(t));
        bool known = false;
        for (const auto &painted : std::as_const(m_painted))
            known = known || painted->identity() == targets.at(t)->identity();
        if (!known)
            m_painted.append(targets.at(t));
    }
}

void PaneFind::clearHighlights()
{
    for (const std::shared_ptr<FindTarget> &target : std::as_const(m_painted))
        target->clearPaint();
    m_painted.clear();
}

void PaneFind::revealCurrent()
{
    if (const auto found = match(m_current))
        found->first->reveal(found->second);
}

bool PaneFindCommands::handle(FindAction action) const
{
    if (!m_setup.find || !m_setup.receives || !m_setup.receives())
        return false;
    if (m_setup.showsLibrary && m_setup.showsLibrary()) {
        if ((action == FindAction::show || action == FindAction::useSelection) && m_setup.onListSearch)
            m_setup.onListSearch();
        return true;
    }
    PaneFind &find = *m_setup.find;
    switch (action) {
    case FindAction::show:
        find.show();
        break;
    case FindAction::next:
    case FindAction::previous:
        if (find.isVisible())
            find.step(action == FindAction::next ? 1 : -1);
        else
            find.show();
        break;
    case FindAction::useSelection:
        find.show(m_setup.selection ? m_setup.selection() : std::nullopt);
        break;
    }
    return true;
}

} // namespace quorlin::ui::palette
