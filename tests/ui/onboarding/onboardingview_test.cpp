// The real card offscreen: its frame per step, the pages' live values (shortcuts, data root,
// sign-in state, permission forms) and its keys.
#include "onboardingfixture.h"
#include "platform/globalshortcuts.h"
#include "platform/settings.h"
#include "platform/shortcutnames.h"
#include "support/eventpolls.h"
#include "ui/design/theme/accentcolorstore.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/containers/quorlinsettings.h"
#include "ui/design/labels/spacedtext.h"
#include "ui/design/painted/symbolview.h"
#include "ui/settings/shortcutkeycap.h"
#include "ui/settings/signincard.h"

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace quorlin::ui::onboarding {
namespace {

using Step = OnboardingStep;

// Shows the real card through the fixture's card(), works it by mouse, keys or its flow, and reads
// the result back from the widgets of the current page. settle() comes between a change and the
// checks on widgets, so that the page has caught up. The current page and its children are looked
// up again after a change rather than kept, since a page may replace them. Sign-in, permissions
// and the clock are the fixture's, while shortcuts and the accent colour are shared state that
// tests change while the card is up.
class OnboardingViewTest : public test::OnboardingFixture {
protected:
    // The texts the page shows, in order.
    static QStringList texts(QWidget *root)
    {
        QStringList found;
        // The search covers all descendants but not root itself, so a root that is itself a button
        // yields nothing. Only buttons are filtered by visibility; a hidden label still adds its
        // text. isVisibleTo(root) asks whether the button would show along with root, whatever the
        // state of the window.
        for (QWidget *widget : root->findChildren<QWidget *>()) {
            if (auto *label = qobject_cast<design::PaddedLabel *>(widget))
                found.append(label->text());
            else if (auto *text = qobject_cast<design::SpacedText *>(widget))
                found.append(text->text());
            else if (auto *button = qobject_cast<QAbstractButton *>(widget); button && button->isVisibleTo(root))
                found.append(button->text());
        }
        return found;
    }
    static QStringList keycaps(QWidget *root)
    {
        QStringList found;
        for (auto *cap : root->findChildren<settings::ShortcutKeycap *>())
            found.append(cap->text());
        return found;
    }
    static void goTo(OnboardingView &view, Step step)
    {
        // Walks forward only, so a test has to visit steps in flow order. Seven rounds are enough
        // for the longest list, and the bound ends the loop when the step is not in this mode.
        for (int i = 0; i < 7 && view.flow().currentStep() != step; ++i)
            view.flow().goNext();
        settle();
        // Being an ASSERT in a helper, this leaves goTo only; the calling test goes on with its
        // next line.
        ASSERT_EQ(view.flow().currentStep(), step);
    }
};

TEST_F(OnboardingViewTest, TheFrameShowsProgressLabelAndButtonsPerStep)
{
    auto view = card(OnboardingMode::firstRun);
    // 560 × 520, taller by what the tallest page needs in this system's fonts.
    EXPECT_EQ(view->width(), 560);
    EXPECT_GE(view->height(), 520);
    EXPECT_EQ(view->progress()->count(), 7);
    EXPECT_EQ(view->stepLabel()->text(), QStringLiteral("환영합니다"));
    // Present here but null on ready, the one page checked below that has no scroll area.
    EXPECT_TRUE(view->pageScroll());
    EXPECT_EQ(view->leftButton()->text(), QStringLiteral("나중에"));
    EXPECT_FALSE(view->backButton()->isVisible());
    EXPECT_EQ(view->forwardButton()->text(), QStringLiteral("계속"));

    // Three clicks go from welcome over memo and wiki to chat, the fourth step, hence four filled
    // segments below. The flow moves within each click, so one settle() at the end is enough.
    QTest::mouseClick(view->forwardButton(), Qt::LeftButton);
    QTest::mouseClick(view->forwardButton(), Qt::LeftButton);
    QTest::mouseClick(view->forwardButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(view->stepLabel()->text(), QStringLiteral("대화"));
    EXPECT_EQ(view->progress()->filledCount(), 4);
    EXPECT_TRUE(view->backButton()->isVisible());
    EXPECT_EQ(view->page()->objectName(), QStringLiteral("page-chat"));

    // Escape does nothing in the first run; "나중에" goes to sign-in without a scroll view.
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_TRUE(view->isVisible());
    QTest::mouseClick(view->leftButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(view->stepLabel()->text(), QStringLiteral("준비 완료"));
    EXPECT_FALSE(view->pageScroll());
    EXPECT_FALSE(view->leftButton()->isVisible());
    EXPECT_EQ(view->forwardButton()->text(), QStringLiteral("시작하기"));
    EXPECT_FALSE(view->forwardButton()->isEnabled());
    // No child pokes out of the card.
    for (QWidget *child : view->findChildren<QWidget *>()) {
        // geometry() is in the parent's coordinates, so it can be compared with the card's rect
        // only for direct children. Hidden ones are left out because their geometry need not be up
        // to date.
        if (child->isVisibleTo(view.get()) && child->parentWidget() == view.get()) {
            EXPECT_TRUE(view->rect().contains(child->geometry())) << child->objectName().toStdString();
        }
    }
}

TEST_F(OnboardingViewTest, TheTourEndsAtDataAndEscapeClosesIt)
{
    auto view = card(OnboardingMode::tour);
    QSignalSpy dismissed(view.get(), &OnboardingView::dismissed);
    EXPECT_EQ(view->progress()->count(), 5);
    EXPECT_EQ(view->leftButton()->text(), QStringLiteral("닫기"));
    goTo(*view, Step::data);
    // On the last step the forward button takes over "닫기" and the left one goes, so closing is
    // offered once.
    EXPECT_FALSE(view->leftButton()->isVisible());
    EXPECT_TRUE(view->backButton()->isVisible());
    EXPECT_EQ(view->forwardButton()->text(), QStringLiteral("닫기"));
    view->setFocus();
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_EQ(dismissed.count(), 1);
}

TEST_F(OnboardingViewTest, TheMemoPageShowsTheLiveGlobalShortcuts)
{
    auto view = card(OnboardingMode::tour);
    goTo(*view, Step::memo);
    const QStringList shown = keycaps(view->page());
    // An ASSERT, because the lines below index the list.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0], QStringLiteral("Alt+Shift+M"));
    EXPECT_EQ(shown[1], QStringLiteral("Alt+Shift+C"));
    EXPECT_EQ(shown[2], QStringLiteral("Ctrl+Shift+N"));

    // Re-recorded and cleared in the settings while the page shows.
    platform::GlobalShortcuts::setKeys(platform::shortcuts::quickMemory(), QKeySequence());
    platform::GlobalShortcuts::setKeys(platform::shortcuts::rememberContext(), QKeySequence(QStringLiteral("Ctrl+Alt+S")));
    settle();
    EXPECT_EQ(keycaps(view->page()),
              (QStringList{QStringLiteral("단축키 없음"), QStringLiteral("Ctrl+Alt+S"), QStringLiteral("Ctrl+Shift+N")}));
    // Refreshing the page must not move the flow off its step.
    EXPECT_EQ(view->stepLabel()->text(), QStringLiteral("메모"));
}

TEST_F(OnboardingViewTest, PagesUseLinuxWordingAndTheRealDataRoot)
{
    auto view = card(OnboardingMode::tour);
    QStringList all;
    // The list is in flow order, as goTo needs.
    for (const Step step : stepsFor(OnboardingMode::tour)) {
        goTo(*view, step);
        all += texts(view->page());
    }
    // One string for searching parts of texts; the list itself is kept for the checks further
    // down, where contains() matches a whole entry, line break included.
    const QString joined = all.join(QLatin1Char('\n'));
    EXPECT_FALSE(joined.contains(QStringLiteral("Mac")));
    EXPECT_FALSE(joined.contains(QStringLiteral("~/Documents")));
    // The path's word joiners are invisible; the text is read without them.
    EXPECT_TRUE(QString(joined).remove(QChar(0x2060)).contains(
        QStringLiteral("정리본·위키·캡처 이미지는 /srv/notes/Quorlin 폴더에서 파일로 열어 볼 수 있어요.")));
    EXPECT_TRUE(all.contains(QStringLiteral("Quorlin에 오신 걸 환영합니다")));
    EXPECT_TRUE(all.contains(QStringLiteral("남기면\n정리본이 생겨요")));
    EXPECT_TRUE(all.contains(QStringLiteral("위키 — 모은 메모를 한 편의 문서로")));
    EXPECT_TRUE(all.contains(QStringLiteral("빠른 찾기 · 제목으로 메모·위키 열기")));
    EXPECT_TRUE(all.contains(QStringLiteral("10월 14일로 정했어요. 디자인 검수가 끝나면 확정한다는 조건이 붙었어요.")));
    // Called directly, because the card's own data root lies outside the home folder and would not
    // show the "~" form.
    EXPECT_EQ(dataLead(QDir::homePath() + QStringLiteral("/Documents/Quorlin")).remove(QChar(0x2060)).count(QStringLiteral("~/Documents/Quorlin")), 1);
}

// The data folder's path stays whole on its line at every width the card may have, a long one
// with its middle folders elided; it used to break after a "/".
TEST_F(OnboardingViewTest, TheDataFolderStaysWholeOnItsLine)
{
    // In the long row the first two folders, mnt and backup-disk, give way to one "…", which takes
    // the path from 51 characters to 37. The last folders stay, as they tell the user which folder
    // it is.
    const struct {
        const char *name;
        QString root;
        QString shown;
    } roots[] = {
        {"short", QStringLiteral("/srv/notes/Quorlin"), QStringLiteral("/srv/notes/Quorlin")},
        {"under the home folder", QDir::homePath() + QStringLiteral("/Documents/Quorlin"),
         QStringLiteral("~/Documents/Quorlin")},
        {"long", QStringLiteral("/mnt/backup-disk/users/someone/archive/2026/Quorlin"),
         QStringLiteral("/…/users/someone/archive/2026/Quorlin")},
    };
    auto view = card(OnboardingMode::tour);
    goTo(*view, Step::data);
    // Taken from the text on the real page, since line breaks depend on the font's widths.
    QFont font;
    for (auto *text : view->page()->findChildren<design::SpacedText *>())
        if (text->text().contains(QStringLiteral("폴더에서")))
            font = text->font();
    for (const auto &r : roots) {
        SCOPED_TRACE(r.name);
        const QString lead = dataLead(r.root);
        // The space before and the word after pin both ends, so a path with more or fewer folders
        // than expected does not match.
        EXPECT_TRUE(QString(lead).remove(QChar(0x2060)).contains(QStringLiteral(" ") + r.shown + QStringLiteral(" 폴더에서")));
        // Laid out as the page's text is, at widths down to half the card's.
        for (int width = 240; width <= 520; width += 7) {
            QTextDocument document;
            document.setDefaultFont(font);
            document.setPlainText(lead);
            document.setTextWidth(width);
            const QTextLayout *layout = document.firstBlock().layout();
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                // The line's positions count the word joiners, so the piece is cut from lead first
                // and cleaned afterwards; cleaning first would shift every index behind a joiner.
                // Cleaning is needed at all because a joiner after the "/" would hide it from
                // endsWith.
                const QString end = lead.mid(line.textStart(), line.textLength()).remove(QChar(0x2060));
                EXPECT_FALSE(end.endsWith(QLatin1Char('/'))) << width << ": " << end.toStdString();
            }
        }
    }
}

// The card's keys: Return presses "계속", or the button Tab reached, which draws a ring; and the
// buttons stand in one place from step to step, the card keeping one height.
TEST_F(OnboardingViewTest, TheKeyboardReachesTheButtonsWhichStayInPlace)
{
    auto view = card(OnboardingMode::firstRun);
    // focusWidget() reports the focus of the active window, so without this the Tab loop below
    // would have nothing to follow.
    QApplication::setActiveWindow(view.get());
    view->setFocus();
    QTest::keyClick(view.get(), Qt::Key_Return);
    settle();
    EXPECT_EQ(view->flow().currentStep(), Step::memo);

    design::QuorlinButton *back = view->backButton();
    // Grabbed before Tab reaches the button, as the picture the ring is compared with.
    const QImage unfocused = back->grab().toImage();
    // Sends Tab to whichever widget has the focus, or to the card if none has. The limit of 20
    // keeps a broken focus chain from looping for ever.
    for (int i = 0; i < 20 && QApplication::focusWidget() != back; ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view.get(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), back);
    EXPECT_TRUE(back->showsFocusRing());
    EXPECT_NE(back->grab().toImage(), unfocused) << "a ring drawn";
    // With Back focused, Return goes from memo to welcome; had the card's default won, it would
    // have gone on to wiki.
    QTest::keyClick(back, Qt::Key_Return);
    settle();
    EXPECT_EQ(view->flow().currentStep(), Step::welcome);

    const QSize size = view->size();
    const QRect forward = view->forwardButton()->geometry();
    for (const Step step : stepsFor(OnboardingMode::firstRun)) {
        SCOPED_TRACE(rawValue(step).toStdString());
        goTo(*view, step);
        EXPECT_EQ(view->size(), size);
        // Only the bottom and right edges are held, since the text changes from "계속" to "시작하기" and
        // the button may grow to the left.
        EXPECT_EQ(view->forwardButton()->geometry().bottom(), forward.bottom());
        EXPECT_EQ(view->forwardButton()->geometry().right(), forward.right());
    }
}

// The welcome page's accent symbols used to recolour themselves while painting, and each paint
// asked for the next: the card repainted for as long as it was shown. They follow the accent
// when it changes.
TEST_F(OnboardingViewTest, AccentSymbolsRepaintOnlyWhenTheAccentChanges)
{
    // Whether widget, drawn now, shows colour (antialiased edges aside).
    const auto shows = [](QWidget *widget, const QColor &colour) {
        // grab() renders the widget at this moment, so the answer does not depend on a pending
        // paint.
        const QImage image = widget->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // The three channel differences are summed: off by 10, 10 and 9 gives 29 and
                // counts as the colour, off by 10 each gives 30 and does not.
                if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green())
                        + std::abs(pixel.blue() - colour.blue()) < 30)
                    return true;
            }
        return false;
    };
    auto view = card(OnboardingMode::firstRun);
    ASSERT_EQ(view->flow().currentStep(), Step::welcome);
    // Paints at once, so that anything the paint itself posts is in the queue when it is drained.
    // A paint that asks for another would keep the queue from running empty.
    view->repaint();
    EXPECT_TRUE(quorlin::test::drainPostedEvents());

    const QColor before = design::AppTheme::accent().toColor();
    // The accented symbols are found by their pixels under the old accent, and the same widgets
    // are checked again after the change.
    QList<design::SymbolView *> accented;
    for (auto *symbol : view->page()->findChildren<design::SymbolView *>())
        if (shows(symbol, before))
            accented.append(symbol);
    // With an empty list the loop below would pass without checking anything.
    ASSERT_FALSE(accented.isEmpty());
    platform::Settings::setValue(design::AccentColorStore::settingsKey, 0x00FF00);
    // The key is written first, then the shared store is told to read it again.
    design::AccentColorStore::shared().reload();
    const QColor after = design::AppTheme::accent().toColor();
    ASSERT_NE(after, before);
    for (auto *symbol : std::as_const(accented)) {
        EXPECT_TRUE(shows(symbol, after));
        // Catches a symbol that is recoloured only in part, which the check above would let
        // through.
        EXPECT_FALSE(shows(symbol, before));
    }
    EXPECT_TRUE(quorlin::test::drainPostedEvents());
    // The store is shared by the whole process, so the default accent is put back for the tests
    // that follow.
    platform::Settings::remove(design::AccentColorStore::settingsKey);
    design::AccentColorStore::shared().reload();
}

TEST_F(OnboardingViewTest, PermissionRowsTakeTheirFormsAndBothOfferTheRelaunch)
{
    // X11: both granted.
    auto view = card(OnboardingMode::firstRun);
    goTo(*view, Step::permissions);
    // Looks the rows up on each call, because a change of permission may rebuild them and leave
    // old pointers dangling.
    auto rowsOf = [&] { return view->page()->findChildren<design::QuorlinSettingsRow *>(); };
    ASSERT_EQ(rowsOf().size(), 2);
    for (auto *row : rowsOf())
        EXPECT_TRUE(texts(row->trailing()).contains(QStringLiteral("허용됨")));
    EXPECT_EQ(rowsOf()[1]->captionText()->text(), QStringLiteral("화면을 캡처해 메모로 남겨요."));
    EXPECT_TRUE(texts(view->page()).join(QString()).contains(QStringLiteral("X11")));

    // Neither granted nor asked; the watch finds the change within a second.
    m_probe.granted.clear();
    // Makes the flow's poll due; settle() then lets the rows take their new form.
    m_calls.advance(std::chrono::seconds(1));
    settle();
    QList<design::QuorlinSettingsRow *> rows = rowsOf();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->captionText()->text(), QStringLiteral("선택한 텍스트를 메모에 인용으로 넣어요."));
    EXPECT_EQ(rows[1]->captionText()->text(), QStringLiteral("화면을 캡처해 메모로 남겨요."));
    // The line separates a row from the one above, so the first row has none.
    EXPECT_FALSE(rows[0]->hairline());
    EXPECT_TRUE(rows[1]->hairline());
    // In this form the trailing widget is the button itself, so it is cast directly; texts() looks
    // at children only and would find nothing. After the click it is a container with two buttons.
    auto *allow = qobject_cast<QAbstractButton *>(rows[0]->trailing());
    ASSERT_TRUE(allow);
    EXPECT_EQ(allow->text(), QStringLiteral("허용하기"));
    QTest::mouseClick(allow, Qt::LeftButton);
    settle();
    // Fetched again, since the click changed the form and the earlier list may be out of date.
    rows = rowsOf();
    EXPECT_EQ(texts(rows[0]->trailing()), (QStringList{QStringLiteral("시스템 설정 열기"), QStringLiteral("앱 다시 열기")}));
    EXPECT_EQ(rows[0]->captionText()->text(),
              QStringLiteral("설정에서 켰는데 그대로라면, 다시 열어야 적용돼요. 다시 열면 이 화면으로 돌아와요."));
    for (QAbstractButton *button : rows[0]->trailing()->findChildren<QAbstractButton *>())
        if (button->text() == QStringLiteral("앱 다시 열기"))
            QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(m_relaunches, 1);
    // Leaving the step stops the polling.
    view->flow().goNext();
    EXPECT_FALSE(view->flow().isPolling());
}

TEST_F(OnboardingViewTest, TheReadyPageFollowsTheSignInAndKeepsItsStepOnFailure)
{
    auto view = card(OnboardingMode::firstRun);
    goTo(*view, Step::ready);
    auto *signInCard = view->page()->findChild<settings::SignInCard *>();
    ASSERT_TRUE(signInCard);
    EXPECT_TRUE(texts(view->page()).contains(QStringLiteral("구글 계정으로 시작하세요")));

    // A failed sign-in: the step stays and the card shows the error.
    m_auth->startSignIn();
    // Shows that the sign-in got as far as handing over an address to open.
    EXPECT_FALSE(m_browsed.isEmpty());
    settle();
    EXPECT_TRUE(view->page()->findChild<settings::SignInCard *>()) << "authorizing keeps the sign-in content";
    // The error in the callback ends the attempt that startSignIn() opened.
    m_auth->handleAuthCallback(QUrl(QStringLiteral("quorlin://auth/callback?error=access_denied")));
    settle();
    EXPECT_EQ(view->flow().currentStep(), Step::ready);
    // Looked up again instead of using signInCard, which may belong to a page replaced in the
    // meantime.
    auto *error = view->page()->findChild<settings::SignInCard *>()->errorLabel();
    EXPECT_TRUE(error->isVisibleTo(view.get()));
    EXPECT_FALSE(error->text().isEmpty());

    // The lead texts of the signed-in page, with and without an e-mail.
    EXPECT_EQ(readyLead(QStringLiteral("me@example.com")),
              QStringLiteral("me@example.com 계정으로 로그인했어요. 바로 질문해 보세요."));
    // Checked as plain functions, because signing in on this card dismisses it; without an address
    // the text drops the account part and keeps the rest.
    EXPECT_EQ(readyLead(std::nullopt), QStringLiteral("로그인했어요. 바로 질문해 보세요."));

    // Signing in completes and dismisses the first run.
    QSignalSpy dismissed(view.get(), &OnboardingView::dismissed);
    // The same flow completes after the failed attempt, so an error leaves it listening for the
    // next sign-in.
    signIn();
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_EQ(m_completions, 1);
}

} // namespace
} // namespace quorlin::ui::onboarding
