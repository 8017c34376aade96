#pragma once

#include "services/usagestats.h"
#include "workspace/screenwindow.h"
#include "workspace/tabgroup.h"
#include "workspace/windowtabs.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <string>
#include <utility>

namespace quorlin::test {

// A tab showing the chat with the given id; chats resolve without records, so they stay usable
// with or without a resolver.
inline workspace::AppTab chatTab(const QString &conversation)
{
    return workspace::AppTab(workspace::AppRoute::chat(conversation));
}

inline workspace::TabGroup groupOf(const QList<workspace::AppTab> &tabs, int active = 0)
{
    return workspace::TabGroup(tabs, tabs.isEmpty() ? std::nullopt
                                                    : std::optional<QUuid>(tabs[active].id));
}

// Counts the calls of a window's or workspace's change callback.
struct ChangeCounter {
    int calls = 0;
    std::function<void()> callback()
    {
        return [this] { ++calls; };
    }
    // The calls so far, starting the count again.
    int take() { return std::exchange(calls, 0); }
};

// Collects the usage events a window or workspace counts.
struct UsageLog {
    QList<services::UsageStats::Event> events;
    workspace::UsageRecorder recorder()
    {
        return [this](services::UsageStats::Event event) { events.append(event); };
    }
};

// A screen window that remembers how often it was closed.
class FakeScreenWindow : public workspace::ScreenWindow {
public:
    explicit FakeScreenWindow(QRectF frame = QRectF(100, 80, 1400, 900)) : m_frame(frame) {}

    QRectF frame() const override { return m_frame; }
    QRectF mapToScreen(const QRectF &rect) const override
    {
        return rect.translated(m_frame.topLeft());
    }
    void close() override { ++closes; }

    int closes = 0;

private:
    QRectF m_frame;
};

// A pane's tabs in strip order, each as its chat id ("home" for a home tab, else its title),
// the active one in brackets: "A[B]home".
inline std::string strip(const workspace::PaneTabs &pane)
{
    std::string out;
    for (const workspace::AppTab &tab : pane.group().tabs) {
        const bool active = pane.group().activeId == tab.id;
        QString name = tab.title;
        if (tab.route.kind() == workspace::AppRoute::Kind::chat)
            name = tab.route.text();
        else if (tab.route.kind() == workspace::AppRoute::Kind::home)
            name = QStringLiteral("home");
        if (active)
            name = QLatin1Char('[') + name + QLatin1Char(']');
        out.append(name.toStdString());
    }
    return out;
}

} // namespace quorlin::test
