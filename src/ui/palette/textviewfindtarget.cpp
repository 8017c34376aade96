#include "ui/palette/textviewfindtarget.h"

#include "ui/editors/findscope.h"

#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>

#include <algorithm>

namespace quorlin::ui::palette {

namespace {

// Marks the extra selections that are the find's own.
constexpr int findMarkProperty = QTextFormat::UserProperty + 0x46;

QTextDocument *documentOf(QAbstractScrollArea *view)
{
    if (auto *rich = qobject_cast<QTextEdit *>(view))
        return rich->document();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(view))
        return plain->document();
    return nullptr;
}

QList<QTextEdit::ExtraSelection> extraSelectionsOf(QAbstractScrollArea *view)
{
    if (auto *rich = qobject_cast<QTextEdit *>(view))
        return rich->extraSelections();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(view))
        return plain->extraSelections();
    return {};
}

void setExtraSelectionsOf(QAbstractScrollArea *view, const QList<QTextEdit::ExtraSelection> &all)
{
    if (auto *rich = qobject_cast<QTextEdit *>(view))
        rich->setExtraSelections(all);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(view))
        plain->setExtraSelections(all);
}

QRect cursorRectOf(QAbstractScrollArea *view, const QTextCursor &cursor)
{
    if (auto *rich = qobject_cast<QTextEdit *>(view))
        return rich->cursorRect(cursor);
    if (auto *plain = qobject_cast<QPlainTextEdit *>(view))
        return plain->cursorRect(cursor);
    return {};
}

// The views' own extra selections, without the find's.
QList<QTextEdit::ExtraSelection> othersOf(QAbstractScrollArea *view)
{
    QList<QTextEdit::ExtraSelection> kept = extraSelectionsOf(view);
    kept.removeIf([](const QTextEdit::ExtraSelection &selection) {
        return selection.format.boolProperty(findMarkProperty);
    });
    return kept;
}

// Where the match lies in the viewport.
QRect matchRect(QAbstractScrollArea *view, QTextDocument *document, const TextRange &range)
{
    QTextCursor start(document);
    start.setPosition(std::clamp<int>(static_cast<int>(range.start), 0, document->characterCount() - 1));
    QTextCursor end(document);
    end.setPosition(std::clamp<int>(static_cast<int>(range.end()), 0, document->characterCount() - 1));
    return cursorRectOf(view, start).united(cursorRectOf(view, end));
}

} // namespace

TextViewFindTarget::TextViewFindTarget(QAbstractScrollArea *view) : m_view(view), m_identity(view) {}

QColor TextViewFindTarget::otherMatchColor()
{
    QColor yellow(0xFF, 0xCC, 0x00);
    yellow.setAlphaF(0.40f);
    return yellow;
}

QColor TextViewFindTarget::currentMatchColor()
{
    QColor orange(0xFF, 0x95, 0x00);
    orange.setAlphaF(0.70f);
    return orange;
}

QString TextViewFindTarget::text() const
{
    QTextDocument *document = m_view ? documentOf(m_view) : nullptr;
    return document ? document->toPlainText() : QString();
}

void TextViewFindTarget::paint(const QList<TextRange> &ranges, int current)
{
    QTextDocument *document = m_view ? documentOf(m_view) : nullptr;
    if (!document)
        return;
    QList<QTextEdit::ExtraSelection> all = othersOf(m_view);
    // The text may have changed since the search: ranges are clamped to it.
    const int limit = document->characterCount() - 1;
    for (int i = 0; i < ranges.size(); ++i) {
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(document);
        selection.cursor.setPosition(std::clamp<int>(static_cast<int>(ranges.at(i).start), 0, limit));
        selection.cursor.setPosition(std::clamp<int>(static_cast<int>(ranges.at(i).end()), 0, limit),
                                     QTextCursor::KeepAnchor);
        selection.format.setBackground(i == current ? currentMatchColor() : otherMatchColor());
        selection.format.setProperty(findMarkProperty, true);
        all.append(selection);
    }
    setExtraSelectionsOf(m_view, all);
}

void TextViewFindTarget::clearPaint()
{
    if (m_view)
        setExtraSelectionsOf(m_view, othersOf(m_view));
}

void TextViewFindTarget::reveal(const TextRange &range)
{
    QTextDocument *document = m_view ? documentOf(m_view) : nullptr;
    if (!document)
        return;
    // The view's own scrolling first; its cursor and selection stay where the user left them.
    QRect rect = matchRect(m_view, document, range);
    const QRect visible = m_view->viewport()->rect();
    const int margin = std::min(pageMargin, visible.height() / 3);
    QScrollBar *vertical = m_view->verticalScrollBar();
    if (rect.top() < visible.top())
        vertical->setValue(vertical->value() + rect.top() - margin);
    else if (rect.bottom() > visible.bottom())
        vertical->setValue(vertical->value() + rect.bottom() - visible.bottom() + margin);
    QScrollBar *horizontal = m_view->horizontalScrollBar();
    if (rect.left() < visible.left() || rect.right() > visible.right())
        horizontal->setValue(horizontal->value() + rect.left() - visible.width() / 2);
    rect = matchRect(m_view, document, range);
    // Then every scrolling page around it, innermost first.
    for (QWidget *up = m_view->parentWidget(); up; up = up->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(up);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(m_view))
            continue;
        const QPoint centre = m_view->viewport()->mapTo(area->widget(), rect.center());
        area->ensureVisible(centre.x(), centre.y(), rect.width() / 2 + 8, rect.height() / 2 + pageMargin);
    }
}

namespace {

void collect(QWidget *widget, QWidget *root, const QString &scope, QList<QAbstractScrollArea *> &found)
{
    if (widget != root && widget->isHidden())
        return;
    auto *area = qobject_cast<QAbstractScrollArea *>(widget);
    if (area && documentOf(area) && editors::findScope(area) == scope)
        found.append(area);
    for (QObject *child : widget->children())
        if (auto *childWidget = qobject_cast<QWidget *>(child); childWidget && !childWidget->isWindow())
            collect(childWidget, root, scope, found);
}

} // namespace

QList<std::shared_ptr<FindTarget>> collectFindTargets(QWidget *root, const QString &scope)
{
    QList<std::shared_ptr<FindTarget>> targets;
    if (!root || scope.isEmpty())
        return targets;
    QList<QAbstractScrollArea *> views;
    collect(root, root, scope, views);
    const auto bounds = [root](QWidget *view) { return QRectF(QRect(view->mapTo(root, QPoint()), view->size())); };
    std::stable_sort(views.begin(), views.end(), [&bounds](QWidget *a, QWidget *b) {
        return comesBeforeInReading(bounds(a), bounds(b));
    });
    for (QAbstractScrollArea *view : std::as_const(views))
        targets.append(std::make_shared<TextViewFindTarget>(view));
    return targets;
}

std::optional<QString> focusedSelection(QWidget *window)
{
    QWidget *focused = window ? window->focusWidget() : nullptr;
    QString selected;
    if (auto *rich = qobject_cast<QTextEdit *>(focused))
        selected = rich->textCursor().selectedText();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(focused))
        selected = plain->textCursor().selectedText();
    if (selected.isEmpty())
        return std::nullopt;
    // A selection over several paragraphs holds paragraph separators.
    selected.replace(QChar::ParagraphSeparator, u'\n');
    return selected;
}

} // namespace quorlin::ui::palette
