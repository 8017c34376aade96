#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

class QWidget;

namespace quorlin::test {

// One way a shown widget tree is laid out wrong.
struct LayoutProblem {
    enum class Kind {
        // A child reaches beyond its parent's rectangle (or beyond a scroll area's viewport that
        // has no scroll bar to bring the rest into view), so part of it is never seen.
        outsideParent,
        // Two visible siblings cover each other.
        overlapsSibling,
        // A label's or button's text (or a wrapping text widget's lines) needs more room than
        // the widget has, so it is drawn cut; or a childless widget is squeezed below the least
        // room it says it needs.
        cutText,
    };

    Kind kind;
    const QWidget *widget = nullptr;
    // The parent (outsideParent), the other sibling (overlapsSibling), null for cutText.
    const QWidget *other = nullptr;
    // What is wrong, naming both widgets' class, object name and geometry and where they sit.
    QString message;
};

// What a screen lets break the rules on purpose: an overlay over its siblings, a floating
// button, a text elided by design. Each name is a widget's objectName or its class (or a base
// class) with or without the namespace; a rule is waived for a widget that matches.
struct LayoutAllowances {
    QStringList mayOverlap{};     // may lie over or under its siblings
    QStringList mayLeaveParent{}; // may reach beyond its parent's rectangle
    QStringList mayCutText{};     // may show its text cut or elided
    // Anything else a screen lets pass; true waives the problem.
    std::function<bool(const LayoutProblem &)> allows{};
};

// Both sets of allowances: the lists joined, a problem waived when either predicate waives it.
LayoutAllowances operator+(LayoutAllowances first, const LayoutAllowances &second);

// Every problem in the tree below root (root itself only for its text), which must have been
// shown so its layouts ran; root may be hidden again since. Widgets hidden from root, and
// separate windows (menus, dialogs) parented to it, are not looked at. The children of a scroll
// area's viewport may reach beyond it wherever the area has a scroll range to bring them into
// view (its bar shown or not). Two widgets that one QStackedLayout shows all at once (StackAll)
// may overlap, and so may a scroll area's viewport and its bars where the style lays the bars
// over the content. Empty when the tree is laid out cleanly; the problems point into the tree, valid
// while it lives. GUI thread only.
QList<LayoutProblem> layoutProblems(const QWidget &root, const LayoutAllowances &allowed = {});

// Success when layoutProblems() finds nothing; otherwise a failure listing each problem on a
// line. For EXPECT_TRUE(isLaidOutCleanly(view)).
::testing::AssertionResult isLaidOutCleanly(const QWidget &root, const LayoutAllowances &allowed = {});

} // namespace quorlin::test
