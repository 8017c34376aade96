/*
 * Supplies saved sessions to the tests: one example as JSON text, the same example as C++ values,
 * and builders for small tabs and windows. The text and the values are written out separately, so
 * that a decoder can be checked against values it did not make; a change to one needs the same
 * change in the other. Tests also damage the JSON by replacing exact pieces of it, so its spacing
 * and line breaks matter too.
 */
#pragma once

#include "workspace/sessionsnapshot.h"

#include <QByteArray>
#include <QUuid>

namespace quorlin::test {

// The example session document: the main window split into two panes, three tabs, one draft.
inline QByteArray exampleSessionJson()
{
    // In a raw string the backslashes of the attachment path stay in the document, where JSON
    // reads each "\/" as a plain slash. Pane ids have two forms here: wrapped in "raw" inside the
    // layout, plain text everywhere else.
    return R"({
  "version": 1,
  "windows": [{
    "id": "00000000-0000-0000-0000-00000000C0DE",
    "frame": [[120, 80], [1400, 900]],
    "layout": {"split": {"axis": {"horizontal": {}}, "children": [
      {"leaf": {"_0": {"raw": "AAAAAAAA-AAAA-4AAA-8AAA-AAAAAAAAAAA1"}}},
      {"leaf": {"_0": {"raw": "BBBBBBBB-BBBB-4BBB-8BBB-BBBBBBBBBBB2"}}}], "fractions": [0.5, 0.5]}},
    "panes": [
      {"id": "AAAAAAAA-AAAA-4AAA-8AAA-AAAAAAAAAAA1", "activeTab": "DDDDDDDD-DDDD-4DDD-8DDD-DDDDDDDDDDD4",
       "tabs": [
         {"id": "CCCCCCCC-CCCC-4CCC-8CCC-CCCCCCCCCCC3", "route": {"memories": {"_0": "folder:Projects"}},
          "backStack": [{"memories": {"_0": "all"}}], "title": "Projects"},
         {"id": "DDDDDDDD-DDDD-4DDD-8DDD-DDDDDDDDDDD4",
          "route": {"compose": {"_0": "FFFFFFFF-FFFF-4FFF-8FFF-FFFFFFFFFFF6"}}, "backStack": [],
          "title": "새 메모"}]},
      {"id": "BBBBBBBB-BBBB-4BBB-8BBB-BBBBBBBBBBB2", "activeTab": "EEEEEEEE-EEEE-4EEE-8EEE-EEEEEEEEEEE5",
       "tabs": [
         {"id": "EEEEEEEE-EEEE-4EEE-8EEE-EEEEEEEEEEE5", "route": {"wiki": {}},
          "backStack": [{"home": {}}], "title": "전체 위키"}]}],
    "activePane": "AAAAAAAA-AAAA-4AAA-8AAA-AAAAAAAAAAA1"
  }],
  "drafts": {
    "FFFFFFFF-FFFF-4FFF-8FFF-FFFFFFFFFFF6":
      {"text": "회의 메모", "attachments": ["\/tmp\/scan.png"], "quoteCleared": false}
  }
})";
}

// The values the example document holds.
inline workspace::SessionSnapshot exampleSession()
{
    using namespace workspace;
    using Kind = RouteRef::Kind;
    const QUuid left(QStringLiteral("AAAAAAAA-AAAA-4AAA-8AAA-AAAAAAAAAAA1"));
    const QUuid right(QStringLiteral("BBBBBBBB-BBBB-4BBB-8BBB-BBBBBBBBBBB2"));
    const QUuid tabA(QStringLiteral("CCCCCCCC-CCCC-4CCC-8CCC-CCCCCCCCCCC3"));
    const QUuid tabB(QStringLiteral("DDDDDDDD-DDDD-4DDD-8DDD-DDDDDDDDDDD4"));
    const QUuid tabC(QStringLiteral("EEEEEEEE-EEEE-4EEE-8EEE-EEEEEEEEEEE5"));
    const QString draftKey = QStringLiteral("FFFFFFFF-FFFF-4FFF-8FFF-FFFFFFFFFFF6");

    SessionSnapshot::WindowState window;
    window.id = QUuid(QStringLiteral("00000000-0000-0000-0000-00000000C0DE"));
    // The document holds an origin pair and a size pair, and QRectF takes x, y, width and height:
    // the right edge is at 120 + 1400 = 1520, not at 1400.
    window.frame = QRectF(120, 80, 1400, 900);
    window.layout = PaneTree::Layout::split(
        SplitAxis::horizontal, {PaneTree::Layout::leaf(PaneId(left)), PaneTree::Layout::leaf(PaneId(right))},
        {0.5, 0.5});
    // The default RouteRef() in the last tab's back stack stands for the document's {"home": {}}.
    window.panes = {
        {left,
         {{tabA, RouteRef(Kind::memories, QStringLiteral("folder:Projects")),
           {RouteRef(Kind::memories, QStringLiteral("all"))}, QStringLiteral("Projects")},
          {tabB, RouteRef(Kind::compose, draftKey), {}, QStringLiteral("새 메모")}},
         tabB},
        {right, {{tabC, RouteRef(Kind::wiki, {}), {RouteRef()}, QStringLiteral("전체 위키")}}, tabC},
    };
    window.activePane = left;

    SessionSnapshot snapshot;
    snapshot.windows = {window};
    // The key is also the value of the second tab's compose route; that is how a tab finds its
    // draft.
    snapshot.drafts.insert(draftKey, {QStringLiteral("회의 메모"), {QStringLiteral("/tmp/scan.png")}, false});
    return snapshot;
}

// A saved tab showing a chat, which resolves without records.
inline workspace::TabState chatTabState(const QString &conversation)
{
    // The conversation's id serves as the title too, so a test can tell tabs apart by either.
    return {QUuid::createUuid(), workspace::RouteRef(workspace::RouteRef::Kind::chat, conversation),
            {}, conversation};
}

// A saved window of one pane holding tabs, the first one active.
inline workspace::WindowState singlePaneWindow(const QUuid &id,
                                               const QList<workspace::TabState> &tabs,
                                               const std::optional<QRectF> &frame = std::nullopt)
{
    using namespace workspace;
    // The same id has to appear in the layout's leaf, in the pane and as the active pane, or the
    // window would not fit together.
    const QUuid pane = QUuid::createUuid();
    // An empty list has no first(), so a pane without tabs gets no active tab.
    return {id, frame, PaneTree::Layout::leaf(PaneId(pane)),
            {{pane, tabs, tabs.isEmpty() ? std::nullopt : std::optional<QUuid>(tabs.first().id)}},
            pane};
}

} // namespace quorlin::test
