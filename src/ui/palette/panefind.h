#pragma once

#include "platform/appcommands.h"
#include "ui/palette/textfold.h"

#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quorlin::ui::palette {

// One text view taking part in a pane's find, as the find logic sees it. The view side adapts a
// real text view (TextViewFindTarget); tests may adapt anything.
class FindTarget {
public:
    virtual ~FindTarget() = default;
    // The same for two targets over the same view.
    virtual const void *identity() const = 0;
    virtual QString text() const = 0;
    // Shows ranges painted, the one at index current (or none, -1) in the current colour,
    // replacing what this target painted before.
    virtual void paint(const QList<TextRange> &ranges, int current) = 0;
    // Removes everything this target painted.
    virtual void clearPaint() = 0;
    // Scrolls range into view.
    virtual void reveal(const TextRange &range) = 0;
};

// Bounds in window coordinates (y growing downwards): rows of views whose top edges lie within
// one unit of each other run left to right; rows run top to bottom.
bool comesBeforeInReading(const QRectF &a, const QRectF &b);

// Find in one pane: every match of the query in the text views of the pane, in reading order
// across the views, never overlapping, compared ignoring case, accents and width (FoldedText);
// all of them painted, one of them current, stepped through with wrap-around.
//
// Invariants after every operation: total() equals the number of matches; current() is 0 when
// total() is 0 and lies in [1, total()] otherwise. Nothing watches the texts: an edit shows only
// at the next search, step, show or hide (a step searches again first, clamping current).
//
// GUI thread only (asserted).
class PaneFind : public QObject {
    Q_OBJECT

public:
    // The targets of the pane, in reading order; an empty list when its window is gone.
    using Collect = std::function<QList<std::shared_ptr<FindTarget>>()>;

    explicit PaneFind(Collect collect, QObject *parent = nullptr);
    ~PaneFind() override;

    bool isVisible() const { return m_visible; }
    const QString &query() const { return m_query; }
    int total() const { return static_cast<int>(m_matches.size()); }
    int current() const { return m_current; }
    int focusRequest() const { return m_focusRequest; }
    // The match numbered current (from 1), for tests and the view.
    std::optional<std::pair<std::shared_ptr<FindTarget>, TextRange>> match(int number) const;

    // Shows the bar; a non-empty query replaces the query; asks for the field's focus and
    // searches from the first match.
    void show(const std::optional<QString> &query = std::nullopt);
    // Clears the paint and the matches and hides the bar; the query stays.
    void hide();
    // The field's edit: searches from the first match at once.
    void setQuery(const QString &query);
    // Collects the matches again and paints them; keepCurrent keeps (clamps) the current match
    // and reveals nothing, otherwise match 1 becomes current and is revealed.
    void search(bool keepCurrent);
    // Searches again (keeping current), then moves by delta with wrap-around and reveals.
    void step(int delta);

Q_SIGNALS:
    // Any of isVisible, query, total, current or focusRequest changed.
    void changed();

private:
    void clearHighlights();
    void paint();
    void revealCurrent();

    Collect m_collect;
    bool m_visible = false;
    QString m_query;
    int m_current = 0;
    int m_focusRequest = 0;
    QList<std::pair<std::shared_ptr<FindTarget>, TextRange>> m_matches;
    // The targets painted since the last clearing, each once.
    QList<std::shared_ptr<FindTarget>> m_painted;
};

// The four find commands of the Edit menu, as platform::AppCommands::find carries them.
using FindAction = platform::AppCommands::FindAction;

// A pane's receiver of the find commands: only the active pane of the receiving window acts; on
// the memo library, show and useSelection focus the library's own search field instead and next
// and previous do nothing. GUI thread only.
class PaneFindCommands {
public:
    struct Setup {
        PaneFind *find = nullptr;
        std::function<bool()> receives;        // may this pane act now
        std::function<bool()> showsLibrary;    // the pane shows the memo library
        std::function<void()> onListSearch;    // focus the library's search field
        // The selected text of the window's focused text view; none when nothing is selected.
        std::function<std::optional<QString>()> selection;
    };

    explicit PaneFindCommands(Setup setup) : m_setup(std::move(setup)) {}

    // One find command; true when the pane acted on it.
    bool handle(FindAction action) const;

private:
    Setup m_setup;
};

} // namespace quorlin::ui::palette
