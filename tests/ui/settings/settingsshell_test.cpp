#include "ui/settings/settingsshell.h"

#include "settingsfixture.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinsearchfield.h"
#include "ui/settings/appearancesettingssection.h"
#include "ui/settings/settingspagerow.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace quorlin::ui::settings {
namespace {

using P = SettingsPage;

TEST(SettingsPagesTest, SearchTrimsSpacesAndTabsAndMatchesTitlesSubtitlesKeywords)
{
    const struct {
        const char *query;
        QList<P> pages;
    } cases[] = {
        {"AI", {P::ai}},
        {"ai", {P::ai}},
        {"api", {P::ai}},
        {" \t키  ", {P::shortcuts, P::appShortcuts, P::ai}},
        {"삭제", {P::account, P::storage}},
        {"화면 기록", {P::shortcuts, P::permissions}},
        {"메모", {P::shortcuts, P::storage}},
        {"구글", {P::account}},
        {"google", {}},
        {"설정", {}},
        // Line breaks are not trimmed.
        {"키\n", {}},
        {"", {P::appearance, P::account, P::shortcuts, P::appShortcuts, P::ai, P::permissions, P::updates, P::storage}},
        {"   ", {P::appearance, P::account, P::shortcuts, P::appShortcuts, P::ai, P::permissions, P::updates, P::storage}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(visibleSettingsPages(QString::fromUtf8(c.query)), c.pages) << c.query;
}

TEST(SettingsPagesTest, TableReadsAsWrittenAndNamesRoundTrip)
{
    QStringList titles;
    for (const SettingsPageInfo &info : settingsPages()) {
        titles.append(info.title);
        EXPECT_EQ(settingsPageNamed(info.name), info.page);
        EXPECT_EQ(&settingsPageInfo(info.page), &info);
    }
    EXPECT_EQ(titles, (QStringList{"모양", "계정", "전역 단축키", "앱 단축키", "AI", "권한", "업데이트", "저장소"}));
    EXPECT_EQ(settingsPageInfo(P::shortcuts).subtitle, QStringLiteral("다른 앱을 쓰는 중에도 먹는 단축키를 바꿔요."));
    EXPECT_EQ(settingsPageInfo(P::appShortcuts).subtitle,
              QStringLiteral("앱 안에서 쓰는 단축키예요. Ctrl+/ 로 어디서나 볼 수 있어요."));
    for (const char *name : {"", "Appearance", "sepia", " ai"})
        EXPECT_FALSE(settingsPageNamed(QString::fromLatin1(name)).has_value()) << name;
    QStringList headings;
    for (const SettingsPageGroup &group : settingsPageGroups())
        headings.append(group.heading);
    EXPECT_EQ(headings, (QStringList{"일반", "단축키", "AI·권한", "앱"}));
}

class SettingsShellTest : public test::SettingsFixture {
protected:
    std::unique_ptr<SettingsShell> shown(P page = P::appearance)
    {
        SettingsShell::Setup setup;
        setup.page = page;
        setup.pageChosen = [this](P chosen) {
            m_chosen.append(chosen);
            m_shell->setPage(chosen);
        };
        setup.onClose = [this] { ++m_closed; };
        auto shell = std::make_unique<SettingsShell>(std::move(setup));
        m_shell = shell.get();
        shell->resize(1000, 700);
        shell->show();
        QCoreApplication::processEvents();
        return shell;
    }
    static QStringList rowTitles(const SettingsShell &shell)
    {
        QStringList titles;
        for (SettingsPageRow *row : shell.pageRows())
            titles.append(row->text());
        return titles;
    }
    void type(const QString &text)
    {
        m_shell->setQuery(text);
        QCoreApplication::processEvents();
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : m_shell;
        QTest::keyClick(target, key, modifiers);
        QCoreApplication::processEvents();
    }

    SettingsShell *m_shell = nullptr;
    QList<P> m_chosen;
    int m_closed = 0;
};

TEST_F(SettingsShellTest, EmptySearchShowsTheGroupsWithTheCurrentPageSelected)
{
    auto shell = shown(P::shortcuts);
    QStringList headings;
    for (design::PaddedLabel *heading : shell->groupHeadings())
        headings.append(heading->text());
    EXPECT_EQ(headings, (QStringList{"일반", "단축키", "AI·권한", "앱"}));
    EXPECT_EQ(rowTitles(*shell), (QStringList{"모양", "계정", "전역 단축키", "앱 단축키", "AI", "권한", "업데이트", "저장소"}));
    for (SettingsPageRow *row : shell->pageRows())
        EXPECT_EQ(row->isSelected(), row == shell->pageRow(P::shortcuts)) << row->text().toStdString();
    EXPECT_EQ(shell->titleLabel()->text(), QStringLiteral("전역 단축키"));
    EXPECT_EQ(shell->subtitleLabel()->text(), QStringLiteral("다른 앱을 쓰는 중에도 먹는 단축키를 바꿔요."));
    EXPECT_EQ(shell->searchField()->lineEdit()->placeholderText(), QStringLiteral("설정 검색 (Ctrl+F)"));
    EXPECT_EQ(shell->backButton()->text(), QStringLiteral("앱으로 돌아가기"));
    EXPECT_EQ(shell->backButton()->toolTip(), QStringLiteral("앱으로 돌아가기 (Esc)"));

    // Geometry: the column is 240 wide, its rows stack without overlapping and fit it.
    QList<QWidget *> stacked{shell->backButton(), shell->searchField()};
    for (design::PaddedLabel *heading : shell->groupHeadings())
        stacked.append(heading);
    for (SettingsPageRow *row : shell->pageRows()) {
        stacked.append(row);
        EXPECT_EQ(row->height(), SettingsPageRow::rowHeight);
        EXPECT_GE(row->width(), row->sizeHint().width()) << row->text().toStdString();
        EXPECT_LE(row->mapTo(shell.get(), QPoint(row->width(), 0)).x(), SettingsShell::columnWidth);
    }
    expectNoOverlap(stacked);
    EXPECT_GE(shell->pageArea()->x(), SettingsShell::columnWidth);
}

TEST_F(SettingsShellTest, SearchFiltersWithoutChangingThePage)
{
    auto shell = shown();
    type(QStringLiteral("삭제"));
    EXPECT_TRUE(shell->groupHeadings().isEmpty());
    EXPECT_EQ(rowTitles(*shell), (QStringList{"계정", "저장소"}));
    EXPECT_EQ(shell->page(), P::appearance);
    EXPECT_EQ(shell->titleLabel()->text(), QStringLiteral("모양"));
    EXPECT_EQ(shell->noMatchLabel(), nullptr);

    type(QStringLiteral("   "));
    EXPECT_TRUE(shell->groupHeadings().isEmpty());
    EXPECT_EQ(shell->pageRows().size(), 8);

    type(QStringLiteral("설정"));
    EXPECT_TRUE(shell->pageRows().isEmpty());
    ASSERT_TRUE(shell->noMatchLabel());
    EXPECT_EQ(shell->noMatchLabel()->text(), QStringLiteral("맞는 설정이 없어요"));
}

TEST_F(SettingsShellTest, ReturnChoosesTheFirstMatchAndKeepsTheText)
{
    auto shell = shown();
    shell->searchField()->setFocused(true);
    type(QStringLiteral("설정"));
    press(Qt::Key_Return);
    EXPECT_TRUE(m_chosen.isEmpty());

    type(QStringLiteral(" 키 "));
    press(Qt::Key_Return);
    EXPECT_EQ(m_chosen, QList<P>{P::shortcuts});
    EXPECT_EQ(shell->query(), QStringLiteral(" 키 "));
    EXPECT_EQ(shell->titleLabel()->text(), QStringLiteral("전역 단축키"));
    EXPECT_TRUE(shell->pageRow(P::shortcuts)->isSelected());
    EXPECT_EQ(m_closed, 0);
}

TEST_F(SettingsShellTest, EscapeClearsASearchFirstAndThenCloses)
{
    auto shell = shown();
    for (const bool searchFocused : {true, false}) {
        SCOPED_TRACE(searchFocused);
        m_closed = 0;
        if (searchFocused)
            shell->searchField()->setFocused(true);
        else
            shell->setFocus();
        QCoreApplication::processEvents();
        for (const QString &text : {QStringLiteral("설정"), QStringLiteral("  ")}) {
            type(text);
            press(Qt::Key_Escape);
            EXPECT_EQ(shell->query(), QString());
            EXPECT_EQ(m_closed, 0);
            EXPECT_EQ(shell->groupHeadings().size(), 4);
        }
        press(Qt::Key_Escape);
        EXPECT_EQ(m_closed, 1);
    }
    click(shell->backButton());
    EXPECT_EQ(m_closed, 2);
}

TEST_F(SettingsShellTest, RowPressChoosesAndCtrlFFocusesTheSearch)
{
    auto shell = shown();
    click(shell->pageRow(P::ai));
    EXPECT_EQ(m_chosen, QList<P>{P::ai});
    EXPECT_EQ(shell->titleLabel()->text(), QStringLiteral("AI"));
    EXPECT_EQ(shell->section(), nullptr);

    shell->activateWindow();
    shell->setFocus();
    EXPECT_FALSE(shell->searchField()->isFocused());
    QTest::keyClick(shell.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(shell->searchField()->isFocused());
}

TEST_F(SettingsShellTest, AppearancePageShowsItsSectionWithoutItsOwnLabel)
{
    auto shell = shown();
    auto *section = qobject_cast<AppearanceSettingsSection *>(shell->section());
    ASSERT_TRUE(section);
    EXPECT_TRUE(section->hidesLabel());
    EXPECT_FALSE(section->label()->isVisible());
    // A new accent starts the page afresh and keeps the search.
    type(QStringLiteral("색"));
    QPointer<QWidget> before = shell->section();
    click(section->swatches()[4]);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(before.isNull());
    EXPECT_TRUE(shell->section());
    EXPECT_EQ(shell->query(), QStringLiteral("색"));
}

} // namespace
} // namespace quorlin::ui::settings
