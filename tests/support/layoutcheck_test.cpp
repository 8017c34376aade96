// The layout check of the screen tests on small trees with known faults, so a check that
// stopped catching them fails here before the screens' tests pass on broken layouts.
#include "support/layoutcheck.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollArea>
#include <QStackedLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

namespace quorlin::test {
namespace {

using Kind = LayoutProblem::Kind;

// A plain child of parent at a fixed place.
QWidget *box(QWidget *parent, const QString &name, const QRect &geometry)
{
    // A bare QWidget has no size hint, so its least size comes out as 0×0 and missingRoom() finds
    // nothing: a box can be at fault for its place alone.
    auto *widget = new QWidget(parent);
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

QLabel *label(QWidget *parent, const QString &name, const QString &text, const QRect &geometry)
{
    auto *shown = new QLabel(text, parent);
    shown->setObjectName(name);
    shown->setGeometry(geometry);
    return shown;
}

// A label at its full size, whatever the platform's font.
QLabel *fittedLabel(QWidget *parent, const QString &name, const QString &text, QPoint at)
{
    QLabel *shown = label(parent, name, text, {});
    shown->setGeometry(QRect(at, shown->sizeHint()));
    return shown;
}

// Lays scroll bars over the content, as the program's style does. Deleted with the application.
class OverlayBarStyle : public QProxyStyle {
public:
    // QWidget::setStyle() takes no ownership, so the application must own the style. It can be
    // made only once a QApplication exists, hence inside a case's build function.
    OverlayBarStyle() { setParent(qApp); }
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        // barOverViewport() accepts the overlap for a value above 0; the bar's own extent means
        // that it lies over the content with its whole thickness.
        if (metric == PM_ScrollView_ScrollBarOverlap)
            return QProxyStyle::pixelMetric(PM_ScrollBarExtent, option, widget);
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// The faults each tree holds: their kinds and the object names of the widgets reported.
struct Expected {
    // Just the kind and the reported widget's name are compared; the other widget and the message
    // are not.
    Kind kind;
    QString widget;
    bool operator==(const Expected &) const = default;
};

// GoogleTest finds PrintTo() through the argument's namespace, so it must stay beside the type;
// without it a failed comparison would print raw bytes.
void PrintTo(const Expected &expected, std::ostream *out)
{
    *out << int(expected.kind) << ' ' << expected.widget.toStdString();
}

struct Case {
    const char *name;
    std::function<void(QWidget &root)> build;
    LayoutAllowances allowed;
    QList<Expected> faults;
};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

// Must be wider than the 60 px labels and the 50 px button below in whatever font the platform
// has, or those cases would hold no fault.
const QString longText = QStringLiteral("이 문장은 좁은 자리에 다 들어가지 않아요");

// Built before main() runs, when there is no QApplication yet: widgets may be created only inside
// the build functions, which the test calls later.
const Case cases[] = {
    {"side by side inside the parent",
     [](QWidget &root) {
         auto *row = new QHBoxLayout(&root);
         row->addWidget(new QLabel(QStringLiteral("제목")));
         row->addWidget(new QPushButton(QStringLiteral("저장")));
     },
     {},
     {}},
    {"a child outside its parent",
     [](QWidget &root) {
         // spill covers x 80 to 119 of a card 100 wide, so 20 px stick out. It still lies well
         // inside root, which shows that a child is measured against its direct parent.
         QWidget *card = box(&root, QStringLiteral("card"), {10, 10, 100, 60});
         box(card, QStringLiteral("spill"), {80, 20, 40, 20});
     },
     {},
     {{Kind::outsideParent, QStringLiteral("spill")}}},
    {"a child allowed outside its parent",
     [](QWidget &root) { box(&root, QStringLiteral("badge"), {190, -4, 16, 16}); },
     {.mayLeaveParent = {QStringLiteral("badge")}},
     {}},
    {"overlapping siblings",
     [](QWidget &root) {
         // left ends at x 99 and right starts at 90, so they share 10 px. right ends at 189 and
         // beside starts at 190: touching edges are no overlap. The pair is reported once, under
         // the sibling that was created first.
         box(&root, QStringLiteral("left"), {0, 0, 100, 40});
         box(&root, QStringLiteral("right"), {90, 0, 100, 40});
         box(&root, QStringLiteral("beside"), {190, 0, 10, 40});
     },
     {},
     {{Kind::overlapsSibling, QStringLiteral("left")}}},
    {"an overlay allowed by object name",
     [](QWidget &root) {
         box(&root, QStringLiteral("page"), {0, 0, 200, 100});
         box(&root, QStringLiteral("overlay"), {0, 0, 200, 100});
     },
     {.mayOverlap = {QStringLiteral("overlay")}},
     {}},
    {"an overlay allowed by class",
     [](QWidget &root) {
         box(&root, QStringLiteral("page"), {0, 0, 200, 100});
         // It has no object name and its class is QPushButton, so the allowance matches only
         // through the walk up the base classes.
         auto *floating = new QPushButton(&root);
         floating->setGeometry(160, 60, 30, 30);
     },
     {.mayOverlap = {QStringLiteral("QAbstractButton")}},
     {}},
    {"an overlap allowed by the predicate",
     [](QWidget &root) {
         box(&root, QStringLiteral("under"), {0, 0, 100, 100});
         box(&root, QStringLiteral("over"), {50, 50, 100, 50});
     },
     {.allows = [](const LayoutProblem &problem) { return problem.kind == Kind::overlapsSibling; }},
     {}},
    {"pages a stacked layout shows all at once",
     [](QWidget &root) {
         auto *stack = new QStackedLayout(&root);
         stack->setStackingMode(QStackedLayout::StackAll);
         stack->addWidget(new QWidget);
         stack->addWidget(new QWidget);
     },
     {},
     {}},
    {"hidden widgets and separate windows",
     [](QWidget &root) {
         box(&root, QStringLiteral("page"), {0, 0, 200, 100});
         // 100 px wider than root and lying over page, it would give two faults if it were looked
         // at. The explicit hide() keeps root.show() from showing it.
         box(&root, QStringLiteral("hidden"), {0, 0, 300, 100})->hide();
         auto *popup = new QWidget(&root, Qt::Popup);
         popup->setGeometry(0, 0, 300, 300);
         // Reaches 50 px beyond the popup's 300 px, which stays unreported because the check does
         // not descend into a separate window.
         box(popup, QStringLiteral("inPopup"), {250, 250, 100, 100});
     },
     {},
     {}},
    {"a label narrower than its text",
     [](QWidget &root) {
         QLabel *shown = fittedLabel(&root, QStringLiteral("fits"), QStringLiteral("짧은 말"), {0, 0});
         // Takes its height from the label that fits, so a line has room in any font and the width
         // of 60 is what falls short. The fitting label must stay unreported.
         label(&root, QStringLiteral("cut"), longText, {0, shown->height() + 4, 60, shown->height()});
     },
     {},
     {{Kind::cutText, QStringLiteral("cut")}}},
    {"a label cut by design",
     [](QWidget &root) { label(&root, QStringLiteral("cut"), longText, {0, 0, 60, 30}); },
     {.mayCutText = {QStringLiteral("cut")}},
     {}},
    {"a wrapped label shorter than its lines",
     [](QWidget &root) {
         QLabel *shown = label(&root, QStringLiteral("wrapped"), longText.repeated(3), {0, 0, 120, 20});
         // Word wrap gives the label a height for its width, so the check asks how tall the text
         // is at 120 px and compares that with the 20 px it has.
         shown->setWordWrap(true);
     },
     {},
     {{Kind::cutText, QStringLiteral("wrapped")}}},
    {"a button narrower than its text",
     [](QWidget &root) {
         auto *button = new QPushButton(longText, &root);
         button->setObjectName(QStringLiteral("button"));
         // The width of 50 alone makes the fault: a button's height is not held against its hint.
         button->setGeometry(0, 0, 50, 30);
     },
     {},
     {{Kind::cutText, QStringLiteral("button")}}},
    {"a field squeezed below the height it cannot give up",
     [](QWidget &root) {
         // A line edit's vertical size policy is Fixed, without the shrink flag, so leastSize()
         // takes its size hint as the least height and 8 px is too low.
         auto *field = new QLineEdit(QStringLiteral("검색"), &root);
         field->setObjectName(QStringLiteral("field"));
         field->setGeometry(0, 0, 120, 8);
     },
     {},
     {{Kind::cutText, QStringLiteral("field")}}},
    {"a bar kept thin by its own maximum",
     [](QWidget &root) {
         auto *bar = new QProgressBar(&root);
         bar->setTextVisible(false);
         // leastSize() caps the hint at the maximum size, so 6 px is all the height the bar needs.
         // Without this line its taller size hint would count and the case would report cut text.
         bar->setMaximumHeight(6);
         bar->setGeometry(0, 0, 120, 6);
     },
     {},
     {}},
    {"scrolled content beyond the viewport",
     [](QWidget &root) {
         auto *area = new QScrollArea(&root);
         area->setGeometry(0, 0, 200, 100);
         auto *content = new QWidget;
         content->setObjectName(QStringLiteral("content"));
         content->setFixedSize(120, 400);
         area->setWidget(content);
         // Moves the content to y -100 in the viewport, so it reaches out at the top as well as at
         // the bottom. Both pass because the vertical bar has a range.
         area->verticalScrollBar()->setValue(100);
     },
     {},
     {}},
    {"a scroll bar laid over the viewport by the style",
     [](QWidget &root) {
         auto *area = new QScrollArea(&root);
         // Set on the bar and not on the area, because barOverViewport() asks the vertical bar's
         // own style for the overlap.
         area->verticalScrollBar()->setStyle(new OverlayBarStyle);
         area->setGeometry(0, 0, 200, 100);
         auto *content = new QWidget;
         content->setFixedSize(120, 400);
         area->setWidget(content);
     },
     {},
     {}},
    {"content beyond a viewport that cannot scroll",
     [](QWidget &root) {
         // A bare QAbstractScrollArea leaves its bars with an empty range. The child is 400 wide
         // in a viewport of at most 200, so its right part can never be scrolled into view, while
         // its height of 60 fits.
         auto *area = new QAbstractScrollArea(&root);
         area->setGeometry(0, 0, 200, 100);
         box(area->viewport(), QStringLiteral("unreachable"), {0, 0, 400, 60});
     },
     {},
     {{Kind::outsideParent, QStringLiteral("unreachable")}}},
};

class LayoutCheckTest : public ::testing::TestWithParam<Case> {};

TEST_P(LayoutCheckTest, FindsExactlyTheFaultsOfTheTree)
{
    const Case &c = GetParam();
    QWidget root;
    root.setObjectName(QStringLiteral("root"));
    root.resize(200, 100);
    // The tree is built while root is hidden; show() and the event round then run the layouts, so
    // the check sees final geometry.
    c.build(root);
    root.show();
    QCoreApplication::processEvents();

    QList<Expected> found;
    for (const LayoutProblem &problem : layoutProblems(root, c.allowed)) {
        found.append({problem.kind, problem.widget->objectName()});
        EXPECT_FALSE(problem.message.isEmpty());
    }
    // Compares the order too: a case with several faults must list them as the check reports them,
    // a parent's children before their own children.
    EXPECT_EQ(found, c.faults);
    EXPECT_EQ(bool(isLaidOutCleanly(root, c.allowed)), c.faults.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Trees, LayoutCheckTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // each name must be unique. "a label cut by design" becomes
                             // "a_label_cut_by_design", so two case names must differ in more than
                             // spaces or punctuation.
                             std::string name = info.param.name;
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// A failure says what is wrong: both widgets' classes, object names and geometry, and where
// they sit under the root.
TEST(LayoutCheckMessageTest, NamesTheWidgetsTheirGeometryAndPlace)
{
    QWidget root;
    root.setObjectName(QStringLiteral("root"));
    root.resize(200, 100);
    QWidget *card = box(&root, QStringLiteral("card"), {0, 0, 200, 100});
    // title covers x 10 to 129 and save starts at x 100, so they share 30 px. title is created
    // first, which makes it the subject of the message.
    box(card, QStringLiteral("title"), {10, 10, 120, 20});
    auto *button = new QPushButton(QStringLiteral("저장"), card);
    button->setObjectName(QStringLiteral("save"));
    button->setGeometry(100, 5, 100, 30);
    root.show();
    QCoreApplication::processEvents();

    const ::testing::AssertionResult result = isLaidOutCleanly(root);
    ASSERT_FALSE(result);
    const std::string message = result.message();
    EXPECT_NE(message.find("QWidget \"title\" (10,10 120×20) overlaps its sibling QPushButton \"save\" (100,5 100×30)"),
              std::string::npos)
        << message;
    // The path starts at root and ends at the direct parent of the reported widget, which is not
    // named again.
    EXPECT_NE(message.find("in QWidget \"root\" > QWidget \"card\""), std::string::npos) << message;
}

} // namespace
} // namespace quorlin::test
