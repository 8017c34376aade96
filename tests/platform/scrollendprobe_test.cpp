#include "platform/startupprobe.h"

#include "platform/scrollendprobe.h"

#include "support/eventpolls.h"

#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace quorlin::platform {

// A scroll area of the program's own, which names its marks itself.
class OwnList : public QScrollArea {
    Q_OBJECT

public:
    using QScrollArea::QScrollArea;
};

namespace {

struct OwnerCase {
    const char *name;
    bool ownArea;        // the program's scroll area, or a plain one
    QByteArray expected; // the owner its marks name
};

class ScrollEndProbeTest : public ::testing::TestWithParam<OwnerCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("QUORLIN_STARTUP_PROBE", m_dir.filePath(QStringLiteral("probe.txt")).toLocal8Bit());
    }
    void TearDown() override { qunsetenv("QUORLIN_STARTUP_PROBE"); }

    // The stages written so far.
    QList<QByteArray> stages() const
    {
        QFile file(m_dir.filePath(QStringLiteral("probe.txt")));
        QList<QByteArray> found;
        if (!file.open(QIODevice::ReadOnly))
            return found;
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.isEmpty())
                found.append(line.split(' ').value(0));
        return found;
    }

    // The probe, and a shown scroll area (the program's own or a plain one, as the case says)
    // over rows 1000 high and rowsWidth wide, its vertical bar shown; beforeShown runs on the
    // bar before the probe can see it, as the program's own connections are made.
    void showList(int rowsWidth, const std::function<void(QScrollBar *)> &beforeShown = {})
    {
        m_probe.reset(markScrollEnds());
        ASSERT_TRUE(m_probe);
        m_area.reset(GetParam().ownArea ? new OwnList : new QScrollArea);
        m_rows = new QLabel;
        m_rows->setFixedSize(rowsWidth, 1000);
        m_area->setWidget(m_rows);
        if (beforeShown)
            beforeShown(m_area->verticalScrollBar());
        m_area->resize(200, 300);
        m_area->show();
        QScrollBar *bar = m_area->verticalScrollBar();
        ASSERT_TRUE(test::processEventsUntil([&] { return bar->isVisible() && bar->maximum() > 0; }));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QObject> m_probe;
    std::unique_ptr<QScrollArea> m_area;
    QLabel *m_rows = nullptr;
};

// A list scrolled to its end is marked, rows added below it mark it away from the end, and
// scrolling down again marks the end again; a bar first painted at its top, and the horizontal
// bar, mark nothing.
TEST_P(ScrollEndProbeTest, MarksEachArrivalAtTheEndAndEachDepartureOfTheVerticalBar)
{
    ASSERT_NO_FATAL_FAILURE(showList(600));
    QScrollBar *bar = m_area->verticalScrollBar();
    ASSERT_TRUE(test::processEventsUntil([&] { return m_area->horizontalScrollBar()->isVisible(); }));
    m_area->horizontalScrollBar()->setValue(m_area->horizontalScrollBar()->maximum());

    const QByteArray end = "scroll-end:" + GetParam().expected;
    const QByteArray away = "scroll-away:" + GetParam().expected;
    bar->setValue(bar->maximum());
    ASSERT_TRUE(test::processEventsUntil([&] { return stages().contains(end); }));
    m_rows->setFixedSize(600, 2000); // more rows came below
    ASSERT_TRUE(test::processEventsUntil([&] { return stages().contains(away); }));
    bar->setValue(bar->maximum());
    ASSERT_TRUE(test::processEventsUntil([&] { return stages().count(end) == 2; }));
    EXPECT_TRUE(test::drainPostedEvents());

    EXPECT_EQ(stages(), (QList<QByteArray>{end, away, end}));
}

// A list that builds rows as it nears its end grows within the change that brings its bar
// there, before the probe hears of the change: the user's move to the end is marked all the
// same, then the departure, though the bar's value is never seen at the end.
TEST_P(ScrollEndProbeTest, MarksTheEndOfAListThatGrowsAsItIsReached)
{
    ASSERT_NO_FATAL_FAILURE(showList(100, [this](QScrollBar *bar) {
        QObject::connect(bar, &QScrollBar::valueChanged, m_rows, [bar] {
            if (bar->value() == bar->maximum())
                bar->setMaximum(bar->maximum() + 500); // the next page, read at once
        });
    }));
    QScrollBar *bar = m_area->verticalScrollBar();

    bar->triggerAction(QAbstractSlider::SliderToMaximum); // as the wheel or a drag moves it
    EXPECT_TRUE(test::drainPostedEvents());

    EXPECT_LT(bar->value(), bar->maximum());
    EXPECT_EQ(stages(), (QList<QByteArray>{"scroll-end:" + GetParam().expected, "scroll-away:" + GetParam().expected}));
    EXPECT_EQ(ScrollEndProbe::ownerOf(bar), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Owners, ScrollEndProbeTest,
                         ::testing::Values(OwnerCase{"PlainAreaNamesWhatItScrolls", false, "QLabel"},
                                           OwnerCase{"OwnAreaNamesItself", true,
                                                     "quorlin::platform::OwnList"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace quorlin::platform

#include "scrollendprobe_test.moc"
