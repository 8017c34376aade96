#pragma once

#include "ui/palette/panefind.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QAbstractScrollArea;
class QWidget;

namespace quorlin::ui::palette {

// A QTextEdit or QPlainTextEdit as a find target. Matches are painted as extra selections (all
// yellow at 40 %, the current one orange at 70 %) marked as the find's own, so the view's other
// extra selections stay; neither the text nor its undo history changes. Revealing scrolls the
// match into the view without moving its cursor, then, for a view inside scrolling pages, each
// enclosing scroll area so the match shows with 80 pixels above and below. A view that is gone
// reads as empty and ignores the rest.
//
// GUI thread only.
class TextViewFindTarget : public FindTarget {
public:
    static constexpr int pageMargin = 80;

    // view: a QTextEdit or a QPlainTextEdit.
    explicit TextViewFindTarget(QAbstractScrollArea *view);

    const void *identity() const override { return m_identity; }
    QString text() const override;
    void paint(const QList<TextRange> &ranges, int current) override;
    void clearPaint() override;
    void reveal(const TextRange &range) override;

    static QColor otherMatchColor();
    static QColor currentMatchColor();

private:
    QPointer<QAbstractScrollArea> m_view;
    const void *m_identity;
};

// The text views under root whose find scope is scope, in reading order (by their bounds in
// root's coordinates); a hidden view, or one under a hidden widget, is left out with everything
// under it.
QList<std::shared_ptr<FindTarget>> collectFindTargets(QWidget *root, const QString &scope);

// The selected text of the focused text view in window (any text view, with a scope or not);
// none when nothing is selected there.
std::optional<QString> focusedSelection(QWidget *window);

} // namespace quorlin::ui::palette
