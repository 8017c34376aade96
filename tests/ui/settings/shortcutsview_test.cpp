#include "ui/settings/shortcutsview.h"

#include "platform/globalshortcuts.h"
#include "settingsfixture.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/settings/shortcutkeycap.h"

#include <QLabel>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace quorlin::ui::settings {
namespace {

class ShortcutsViewTest : public test::SettingsFixture {
protected:
    std::unique_ptr<ShortcutsView> shown()
    {
        auto view = std::make_unique<ShortcutsView>([this] { ++m_dismissed; });
        view->resize(view->sizeHint());
        view->show();
        QCoreApplication::processEvents();
        return view;
    }
    // Each row's label and keycap text, group by group.
    static QList<QStringList> rows(const ShortcutsView &view)
    {
        QList<QStringList> found;
        for (QWidget *row : view.scrollArea()->widget()->findChildren<QWidget *>(QStringLiteral("shortcutRow"))) {
            QStringList texts{row->findChild<design::PaddedLabel *>()->text(), row->findChild<ShortcutKeycap *>()->text()};
            found.append(texts);
        }
        return found;
    }
    int m_dismissed = 0;
};

TEST_F(ShortcutsViewTest, ListsTheGlobalShortcutsTheCatalogueAndEscape)
{
    auto view = shown();
    QStringList titles;
    for (design::PaddedLabel *title : view->groupTitles())
        titles.append(title->text());
    EXPECT_EQ(titles, (QStringList{"화면 어디서나", "창과 탭", "만들기와 찾기", "보고 있는 화면에서", "메모 서식"}));
    const QList<QStringList> all = rows(*view);
    ASSERT_EQ(all.size(), 3 + 28);
    EXPECT_EQ(all[0], (QStringList{"스크린샷", "Alt+Shift+C"}));
    EXPECT_EQ(all[1], (QStringList{"빠른 메모", "Alt+Shift+M"}));
    EXPECT_EQ(all[2], (QStringList{"Quorlin 창 열기", "단축키 없음"}));
    EXPECT_EQ(all[3], (QStringList{"새 탭", "Ctrl+T"}));
    EXPECT_EQ(all[3 + 24], (QStringList{"구분점 목록", "Ctrl+Shift+7"}));
    EXPECT_EQ(all.last(), (QStringList{"인용", "Ctrl+'"}));
    const QStringList labels = [&] {
        QStringList texts;
        for (design::PaddedLabel *label : view->findChildren<design::PaddedLabel *>())
            texts.append(label->text());
        return texts;
    }();
    EXPECT_TRUE(labels.contains(QStringLiteral("설정에서 바꿀 수 있어요.")));
    EXPECT_TRUE(labels.contains(QStringLiteral("열린 창·팝업 닫기. 쓰던 글이 있으면 먼저 물어봐요.")));
    EXPECT_EQ(view->closeButton()->text(), QStringLiteral("닫기"));
    // Taller content than 520 scrolls inside the card.
    EXPECT_EQ(view->sizeHint().height(), ShortcutsView::maxHeight);
    EXPECT_EQ(view->width(), ShortcutsView::cardWidth);
}

TEST_F(ShortcutsViewTest, FollowsARecordedOrClearedGlobalShortcutWhileOpen)
{
    auto view = shown();
    platform::GlobalShortcuts::setKeys(platform::shortcuts::openMemory(), QKeySequence(Qt::META | Qt::Key_Q));
    platform::GlobalShortcuts::setKeys(platform::shortcuts::rememberContext(), QKeySequence());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QStringList> all = rows(*view);
    EXPECT_EQ(all[0], (QStringList{"스크린샷", "단축키 없음"}));
    EXPECT_EQ(all[2], (QStringList{"Quorlin 창 열기", "Meta+Q"}));
    EXPECT_GT(view->revision(), 0);
}

TEST_F(ShortcutsViewTest, CloseButtonAndEscapeDismiss)
{
    auto view = shown();
    click(view->closeButton());
    EXPECT_EQ(m_dismissed, 1);
    view->activateWindow();
    view->setFocus();
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_EQ(m_dismissed, 2);
}

TEST_F(ShortcutsViewTest, KeycapsDrawACapPerModifierAndFitSideBySide)
{
    const struct {
        const char *text;
        QStringList caps;
    } cases[] = {
        {"Ctrl+Shift+N", {"Ctrl", "Shift", "N"}},
        {"Ctrl", {"Ctrl"}},
        {"단축키 없음", {"단축키 없음"}},
        {"esc", {"esc"}},
    };
    for (const auto &c : cases) {
        ShortcutKeycap keycap(QString::fromUtf8(c.text));
        EXPECT_EQ(keycap.caps(), c.caps) << c.text;
        EXPECT_EQ(keycap.accessibleName(), QString::fromUtf8(c.text));
    }
    // Three caps are wider than one, by at least two gaps.
    EXPECT_GT(ShortcutKeycap(QStringLiteral("Ctrl+Shift+N")).sizeHint().width(),
              ShortcutKeycap(QStringLiteral("ShiftCtrlN")).sizeHint().width() + 2 * ShortcutKeycap::spacing);
}

} // namespace
} // namespace quorlin::ui::settings
