#include "support/layoutcheck.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace quorlin::test {
namespace {

// The class name without its namespace: the full one makes a report hard to read.
QString shortClassName(const QMetaObject *meta)
{
    const QString name = QString::fromLatin1(meta->className());
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

// Class "objectName" (x,y w×h), the geometry in the parent's coordinates.
QString describe(const QWidget *widget)
{
    const QRect g = widget->geometry();
    QString text = shortClassName(widget->metaObject());
    if (!widget->objectName().isEmpty())
        text += QStringLiteral(" \"%1\"").arg(widget->objectName());
    return text + QStringLiteral(" (%1,%2 %3×%4)").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
}

// Where widget sits: its ancestors from root down, so a report leads to the right place.
QString placeOf(const QWidget *widget, const QWidget &root)
{
    QStringList names;
    for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        QString name = shortClassName(up->metaObject());
        if (!up->objectName().isEmpty())
            name += QStringLiteral(" \"%1\"").arg(up->objectName());
        names.prepend(name);
        if (up == &root)
            break;
    }
    return names.join(QStringLiteral(" > "));
}

// True when name is the widget's object name or its class or one of its base classes, with or
// without the namespace.
bool matches(const QWidget *widget, const QString &name)
{
    if (widget->objectName() == name)
        return true;
    for (const QMetaObject *meta = widget->metaObject(); meta; meta = meta->superClass()) {
        if (QLatin1String(meta->className()) == name || shortClassName(meta) == name)
            return true;
    }
    return false;
}

bool matchesAny(const QWidget *widget, const QStringList &names)
{
    return std::any_of(names.begin(), names.end(), [widget](const QString &name) { return matches(widget, name); });
}

// The scroll area whose viewport parent is, or null.
const QAbstractScrollArea *scrollAreaOfViewport(const QWidget *parent)
{
    const auto *area = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget());
    return area && area->viewport() == parent ? area : nullptr;
}

// True when a and b are a scroll area's viewport and the holder of one of its scroll bars, and
// the area's style lays its bars over the content on purpose.
bool barOverViewport(const QWidget *parent, const QWidget *a, const QWidget *b)
{
    const auto *area = qobject_cast<const QAbstractScrollArea *>(parent);
    if (!area)
        return false;
    const auto holdsBar = [area](const QWidget *widget) {
        return widget->isAncestorOf(area->verticalScrollBar())
               || widget->isAncestorOf(area->horizontalScrollBar());
    };
    const bool pair = (a == area->viewport() && holdsBar(b)) || (b == area->viewport() && holdsBar(a));
    return pair
           && area->verticalScrollBar()->style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarOverlap, nullptr,
                                                              area->verticalScrollBar())
                  > 0;
}

// True when a QStackedLayout of parent that shows all its widgets at once holds both.
bool stackedTogether(const QWidget *parent, QWidget *a, QWidget *b)
{
    const QList<QStackedLayout *> stacks = parent->findChildren<QStackedLayout *>();
    return std::any_of(stacks.begin(), stacks.end(), [a, b](const QStackedLayout *stack) {
        return stack->stackingMode() == QStackedLayout::StackAll && stack->indexOf(a) >= 0
               && stack->indexOf(b) >= 0;
    });
}

QString shownText(const QWidget *widget)
{
    QString text;
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        text = label->text();
    else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        text = button->text();
    text.replace(QLatin1Char('\n'), QStringLiteral("⏎"));
    return text.size() > 40 ? text.left(39) + QStringLiteral("…") : text;
}

// The least size a layout gives the widget, reckoned as Qt's layouts do: its minimum size hint
// where its size policy lets it shrink, else its size hint; no more than its maximum size; its
// own minimum size where it set one.
QSize leastSize(const QWidget *widget)
{
    const QSizePolicy policy = widget->sizePolicy();
    const QSize hint = widget->sizeHint();
    const QSize minimumHint = widget->minimumSizeHint();
    const auto least = [](QSizePolicy::Policy policy, int hint, int minimumHint) {
        if (policy == QSizePolicy::Ignored)
            return 0;
        return policy & QSizePolicy::ShrinkFlag ? minimumHint : std::max(hint, minimumHint);
    };
    QSize size(least(policy.horizontalPolicy(), hint.width(), minimumHint.width()),
               least(policy.verticalPolicy(), hint.height(), minimumHint.height()));
    size = size.boundedTo(widget->maximumSize());
    if (widget->minimumWidth() > 0)
        size.setWidth(widget->minimumWidth());
    if (widget->minimumHeight() > 0)
        size.setHeight(widget->minimumHeight());
    return size.expandedTo(QSize(0, 0));
}

// The room the widget's content needs that it lacks, or an empty string when it has enough.
// A label with a text and no word wrap must be as large as its minimum size hint, a button with
// a text as wide as its minimum size hint (its size hint when it gives none). A widget that wraps
// its text (word-wrapped labels, wrapping buttons, childless widgets with a height for their
// width) must be as tall as it says it needs at its width. Any other childless widget must have
// the least size a layout would give it.
QString missingRoom(const QWidget *widget)
{
    const auto *label = qobject_cast<const QLabel *>(widget);
    const auto *button = qobject_cast<const QAbstractButton *>(widget);
    if (label || button) {
        if (shownText(widget).isEmpty())
            return {};
    } else if (widget->layout() || qobject_cast<const QAbstractScrollArea *>(widget)
               || !widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty()) {
        return {};
    }
    if (widget->hasHeightForWidth()) {
        const int height = widget->heightForWidth(widget->width());
        if (widget->height() < height)
            return QStringLiteral("needs %1 px of height at its width of %2").arg(height).arg(widget->width());
        return {};
    }
    QSize need;
    if (label)
        need = label->minimumSizeHint();
    else if (button)
        need = button->minimumSizeHint().isValid() ? button->minimumSizeHint() : button->sizeHint();
    else
        need = leastSize(widget);
    // A button may be lower than its hint: its text is centred in whatever height it has.
    const bool tooLow = !button && widget->height() < need.height();
    if (widget->width() < need.width() || tooLow)
        return QStringLiteral("needs %1×%2").arg(need.width()).arg(need.height());
    return {};
}

class Checker {
public:
    Checker(const QWidget &root, const LayoutAllowances &allowed) : m_root(root), m_allowed(allowed) {}

    QList<LayoutProblem> run()
    {
        checkText(&m_root);
        visit(&m_root);
        return m_problems;
    }

private:
    void report(LayoutProblem problem)
    {
        if (m_allowed.allows && m_allowed.allows(problem))
            return;
        if (problem.widget != &m_root)
            problem.message += QStringLiteral(", in ") + placeOf(problem.widget, m_root);
        m_problems.append(std::move(problem));
    }

    QList<QWidget *> shownChildren(const QWidget *parent) const
    {
        QList<QWidget *> shown;
        for (QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!child->isWindow() && child->isVisibleTo(&m_root))
                shown.append(child);
        }
        return shown;
    }

    void visit(const QWidget *parent)
    {
        const QList<QWidget *> children = shownChildren(parent);
        for (QWidget *child : children) {
            checkInside(parent, child);
            checkText(child);
        }
        checkOverlaps(parent, children);
        for (QWidget *child : children)
            visit(child);
    }

    void checkInside(const QWidget *parent, QWidget *child)
    {
        if (matchesAny(child, m_allowed.mayLeaveParent))
            return;
        const QRect bounds = parent->rect();
        const QRect g = child->geometry();
        if (const QAbstractScrollArea *area = scrollAreaOfViewport(parent)) {
            // Scrolled content lies partly outside the viewport; it is cut only where no scroll
            // range brings it into view.
            const QScrollBar *across = area->horizontalScrollBar();
            const QScrollBar *down = area->verticalScrollBar();
            const bool wider = g.left() < bounds.left() || g.right() > bounds.right();
            const bool taller = g.top() < bounds.top() || g.bottom() > bounds.bottom();
            if ((wider && across->maximum() <= across->minimum()) || (taller && down->maximum() <= down->minimum())) {
                report({LayoutProblem::Kind::outsideParent, child, parent,
                        QStringLiteral("%1 reaches beyond the viewport of %2 (%3×%4) where it cannot scroll")
                            .arg(describe(child), describe(area))
                            .arg(bounds.width())
                            .arg(bounds.height())});
            }
            return;
        }
        if (!bounds.contains(g)) {
            report({LayoutProblem::Kind::outsideParent, child, parent,
                    QStringLiteral("%1 reaches beyond its parent %2").arg(describe(child), describe(parent))});
        }
    }

    void checkOverlaps(const QWidget *parent, const QList<QWidget *> &children)
    {
        for (qsizetype i = 0; i < children.size(); ++i) {
            QWidget *a = children[i];
            if (matchesAny(a, m_allowed.mayOverlap))
                continue;
            for (qsizetype j = i + 1; j < children.size(); ++j) {
                QWidget *b = children[j];
                if (!a->geometry().intersects(b->geometry()) || matchesAny(b, m_allowed.mayOverlap)
                    || stackedTogether(parent, a, b) || barOverViewport(parent, a, b)) {
                    continue;
                }
                report({LayoutProblem::Kind::overlapsSibling, a, b,
                        QStringLiteral("%1 overlaps its sibling %2").arg(describe(a), describe(b))});
            }
        }
    }

    void checkText(const QWidget *widget)
    {
        if (matchesAny(widget, m_allowed.mayCutText))
            return;
        const QString missing = missingRoom(widget);
        if (missing.isEmpty())
            return;
        QString message = describe(widget);
        if (const QString text = shownText(widget); !text.isEmpty())
            message += QStringLiteral(" showing \"%1\"").arg(text);
        report({LayoutProblem::Kind::cutText, widget, nullptr,
                message + QStringLiteral(" is cut: it ") + missing});
    }

    const QWidget &m_root;
    const LayoutAllowances &m_allowed;
    QList<LayoutProblem> m_problems;
};

} // namespace

LayoutAllowances operator+(LayoutAllowances first, const LayoutAllowances &second)
{
    first.mayOverlap += second.mayOverlap;
    first.mayLeaveParent += second.mayLeaveParent;
    first.mayCutText += second.mayCutText;
    if (second.allows) {
        first.allows = [either = first.allows, other = second.allows](const LayoutProblem &problem) {
            return (either && either(problem)) || other(problem);
        };
    }
    return first;
}

QList<LayoutProblem> layoutProblems(const QWidget &root, const LayoutAllowances &allowed)
{
    return Checker(root, allowed).run();
}

::testing::AssertionResult isLaidOutCleanly(const QWidget &root, const LayoutAllowances &allowed)
{
    const QList<LayoutProblem> problems = layoutProblems(root, allowed);
    if (problems.isEmpty())
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << problems.size() << " layout problem(s) in " << describe(&root).toStdString() << ':';
    for (const LayoutProblem &problem : problems)
        failure << "\n  " << problem.message.toStdString();
    return failure;
}

} // namespace quorlin::test
