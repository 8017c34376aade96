/*
 * Takes the account page through sign-in, usage display, sign-out and account deletion, with the
 * fixture supplying the services, the browser opener and a fake backend. show() builds the section
 * on those services, so sessions and server replies are prepared before it is called. Around the
 * sign-in steps the tests let pending events run and then ask the section for its card again
 * instead of keeping an earlier pointer. Usage and deletion replies come from a server, so those
 * tests wait on a condition, while the delay before a reload is advanced by hand through m_calls.
 */
#include "ui/settings/accountsettingssection.h"

#include "app/browseropener.h"

#include "pagesfixture.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "support/eventpolls.h"
#include "support/testfiles.h"
#include "ui/design/controls/googlesigninbutton.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/labels/spacedtext.h"
#include "ui/settings/signincard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorlin::ui::settings {
namespace {

using quorlin::test::FakeBackendServer;
using services::PlanUsage;

class AccountSettingsTest : public test::PagesFixture {
protected:
    AccountSettingsSection &show()
    {
        // The new section is built before the old one is destroyed, so a test that also replaces
        // the services has to reset m_section first. References to the old section end here.
        m_section = std::make_unique<AccountSettingsSection>(auth(), usage(), deletion(), m_calls);
        m_section->resize(640, 500);
        m_section->show();
        return *m_section;
    }

    // Waits until the loader has finished its loads.
    bool settled()
    {
        // True at once when no load is running, false after 20 seconds, so it says that loading
        // has ended but not that it succeeded.
        return QTest::qWaitFor([this] { return !usage().isLoadingUsage(); }, 20000);
    }

    std::unique_ptr<AccountSettingsSection> m_section;
};

TEST(AccountUsageLines, FiguresFollowTheLimits)
{
    // A fixed locale keeps the grouping in "1,234,567" independent of the machine.
    const QLocale korean(QLocale::Korean, QLocale::SouthKorea);
    using Line = AccountSettingsSection::UsageLine;
    struct Case {
        const char *what;
        PlanUsage usage;
        QList<Line> lines;
    };
    // 429 of 1000 is 0.429 and reads 42%, so the percentage is cut off, not rounded. 1234 requests
    // against 50 keep their real number in the text, while the fraction stops at 1.0.
    PlanUsage cost;
    cost.monthlyCostLimitMicros = 1000;
    cost.monthCostMicros = 429;
    cost.monthlyTokenLimit = 5000; // the cost limit wins
    cost.dailyRequestLimit = 50;
    cost.dayRequests = 1234;
    // Without a cost limit the token limit supplies the fraction, 1234567 / 2000000. No daily
    // limit is set, so the second line has no fraction at all.
    PlanUsage tokens;
    tokens.monthlyTokenLimit = 2000000;
    tokens.monthTokens = 1234567;
    tokens.dayRequests = 1234;
    PlanUsage unlimited;
    unlimited.monthTokens = 1234567;
    // 250 of 100 would be 250%; text and fraction both stop at the full limit.
    PlanUsage over;
    over.monthlyCostLimitMicros = 100;
    over.monthCostMicros = 250;
    const Case cases[] = {
        {"cost", cost,
         {{"이번 달", "42% 사용", 0.429}, {"오늘", "1234 / 50회", 1.0}}},
        {"tokens", tokens,
         {{"이번 달", "1,234,567 / 2,000,000 토큰", 1234567.0 / 2000000}, {"오늘", "1234회 · 무제한", std::nullopt}}},
        {"unlimited", unlimited,
         {{"이번 달", "1,234,567 토큰 · 무제한", std::nullopt}, {"오늘", "0회 · 무제한", std::nullopt}}},
        {"over the limit", over, {{"이번 달", "100% 사용", 1.0}, {"오늘", "0회 · 무제한", std::nullopt}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AccountSettingsSection::usageLines(c.usage, korean), c.lines) << c.what;

    // Both thresholds include their own value: 0.8 already takes the warning colour and 1.0 the
    // danger colour.
    EXPECT_EQ(AccountSettingsSection::barColor(0.79), design::AppTheme::accent());
    EXPECT_EQ(AccountSettingsSection::barColor(0.8), design::AppTheme::warning);
    EXPECT_EQ(AccountSettingsSection::barColor(1.0), design::AppTheme::danger);
}

TEST_F(AccountSettingsTest, SignedOutShowsTheCardWhoseWaitingLineCancels)
{
    AccountSettingsSection &section = show();
    ASSERT_TRUE(section.signInCard());
    EXPECT_FALSE(section.signOutButton());
    EXPECT_TRUE(shownTexts(&section).contains(QStringLiteral("Quorlin 계정으로 로그인")));
    SignInCard &card = *section.signInCard();
    EXPECT_EQ(card.signInButton()->text(), SignInCard::buttonTitle);

    click(card.signInButton());
    QCoreApplication::processEvents();
    ASSERT_EQ(m_opened.size(), 1);
    ASSERT_TRUE(section.signInCard());
    SignInCard &waiting = *section.signInCard();
    // Visibility is asked relative to the section, so the answer does not depend on whether the
    // window itself is on screen.
    EXPECT_TRUE(waiting.waitingLine()->isVisibleTo(&section));
    EXPECT_FALSE(waiting.signInButton()->isVisibleTo(&section));
    EXPECT_TRUE(shownTexts(&section).contains(SignInCard::waitingText));

    click(waiting.cancelButton());
    QCoreApplication::processEvents();
    ASSERT_TRUE(section.signInCard());
    EXPECT_TRUE(section.signInCard()->signInButton()->isVisibleTo(&section));
    EXPECT_FALSE(section.signInCard()->waitingLine()->isVisibleTo(&section));
}

// A sign-in that cannot be prepared leaves the button for another try, with the message below.
TEST_F(AccountSettingsTest, AFailedSignInStepShowsItsMessageUnderTheButton)
{
    // A keychain that refuses to save stops the sign-in before any address is opened, which is why
    // m_opened stays empty.
    m_keychain.save = [](const QString &, const QString &) { return false; };
    AccountSettingsSection &section = show();
    click(section.signInCard()->signInButton());
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_opened.isEmpty());
    ASSERT_TRUE(section.signInCard());
    SignInCard &card = *section.signInCard();
    EXPECT_TRUE(card.signInButton()->isVisibleTo(&section));
    EXPECT_TRUE(card.signInButton()->isEnabled());
    EXPECT_TRUE(card.errorLabel()->isVisibleTo(&section));
    EXPECT_EQ(card.errorLabel()->text(), QStringLiteral("로그인을 준비하지 못했어요."));
}

// Without a browser the waiting line stays (the callback may still come), with why and the
// address to open by hand.
TEST_F(AccountSettingsTest, WithoutABrowserTheCardShowsTheAddressToCopy)
{
    // The opener still records the address in m_opened, but the browser counts as not opened.
    m_browserOpens = false;
    AccountSettingsSection &section = show();
    SignInCard &card = *section.signInCard();
    EXPECT_FALSE(card.addressLine()->isVisibleTo(&section));
    click(card.signInButton());
    QCoreApplication::processEvents();
    ASSERT_EQ(m_opened.size(), 1);
    ASSERT_TRUE(section.signInCard());
    SignInCard &waiting = *section.signInCard();
    EXPECT_TRUE(waiting.waitingLine()->isVisibleTo(&section));
    EXPECT_TRUE(waiting.errorLabel()->isVisibleTo(&section));
    EXPECT_EQ(waiting.errorLabel()->text(),
              QStringLiteral("브라우저를 열지 못했어요. 아래 로그인 주소를 복사해 브라우저에서 열어 주세요."));
    ASSERT_TRUE(waiting.addressLine()->isVisibleTo(&section));
    // The field must hold the fully encoded form, character for character, since this is the text
    // the user pastes into a browser.
    const QString address = m_opened.first().toString(QUrl::FullyEncoded);
    EXPECT_EQ(waiting.addressField()->text(), address);
    EXPECT_TRUE(waiting.addressField()->isReadOnly());
    EXPECT_EQ(waiting.copyAddressButton()->text(), QStringLiteral("주소 복사"));

    // Emptied first, so text left on the clipboard earlier cannot satisfy the check below.
    QGuiApplication::clipboard()->clear();
    click(waiting.copyAddressButton());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), address);

    // 취소 takes the address away, and with it the message that points at it.
    click(waiting.cancelButton());
    QCoreApplication::processEvents();
    ASSERT_TRUE(section.signInCard());
    EXPECT_FALSE(section.signInCard()->addressLine()->isVisibleTo(&section));
    EXPECT_FALSE(section.signInCard()->errorLabel()->isVisibleTo(&section));
    EXPECT_EQ(section.signInCard()->errorLabel()->text(), QString());
}

// The desktop's URL handler is run as a process: one that exits with an error (xdg-open's 3, no
// browser found) leaves the address to copy, as a missing one does; one that opened it does not.
TEST_F(AccountSettingsTest, AHandlerThatFailsToOpenTheBrowserLeavesTheAddressToCopy)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const int status : {3, 0}) {
        SCOPED_TRACE(status);
        const QString handler = folder.filePath(QStringLiteral("xdg-open-%1").arg(status));
        // The script writes its first argument to a file named after itself with ".url" added,
        // then exits with the given status. That file shows which address the handler received.
        quorlin::test::writeScript(handler, "printf '%s' \"$1\" > \"$0.url\"\nexit "
                                                + QByteArray::number(status) + "\n");
        int answers = 0;
        // The section was built on the services, so it goes before them. show() then obtains them
        // again, and the second round starts without state from the first.
        m_section.reset();
        m_deletion.reset();
        m_usage.reset();
        m_auth.reset();
        // Uses the real openInBrowser with just the program replaced by the script. The wrapper
        // counts the answer and must pass it on through done, or the sign-in would not learn
        // whether a browser opened.
        m_opener = [&answers, handler](const QUrl &url, std::function<void(bool)> done) {
            app::BrowserLaunch launch;
            launch.program = handler;
            app::openInBrowser(url, [&answers, done = std::move(done)](bool opened) {
                ++answers;
                done(opened);
            }, launch);
        };
        AccountSettingsSection &section = show();
        click(section.signInCard()->signInButton());
        // The answer depends on the exit of a separate process, so one pass of the event loop is
        // not enough. The script writes its file before it exits, so the file can be read once the
        // answer is in.
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 1; }, 60000));
        QCoreApplication::processEvents();
        ASSERT_TRUE(section.signInCard());
        SignInCard &card = *section.signInCard();
        EXPECT_TRUE(card.waitingLine()->isVisibleTo(&section));
        const QString handed = QString::fromUtf8(quorlin::test::readFile(handler + QStringLiteral(".url")));
        EXPECT_TRUE(handed.startsWith(m_config.baseUrl.toString() + QStringLiteral("/auth/v1/authorize?")))
            << handed.toStdString();
        // The waiting line stays in both rounds; status 3 adds the address and the message, status
        // 0 adds neither.
        EXPECT_EQ(card.addressLine()->isVisibleTo(&section), status != 0);
        EXPECT_EQ(card.errorLabel()->isVisibleTo(&section), status != 0);
        if (status != 0) {
            EXPECT_EQ(card.addressField()->text(), handed);
            EXPECT_EQ(card.copyAddressButton()->text(), QStringLiteral("주소 복사"));
            EXPECT_EQ(card.errorLabel()->text(),
                      QStringLiteral("브라우저를 열지 못했어요. 아래 로그인 주소를 복사해 브라우저에서 열어 주세요."));
        }
        // Ends the waiting sign-in before the next round takes the services down.
        click(card.cancelButton());
    }
}

TEST_F(AccountSettingsTest, SignedInShowsTheAddressPlanAndUsageAndSignsOut)
{
    ASSERT_TRUE(storeSession(std::nullopt));
    // The first reply lists the plans, the second the counts: day_requests 12 against
    // daily_request_limit 50 gives the "12 / 50회" expected below.
    serveUsage(R"([{"id":"free","name":"무료","monthly_token_limit":2000000,"daily_request_limit":50}])",
               R"([{"month_tokens":1700000,"day_requests":12}])");
    AccountSettingsSection &section = show();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(section.signOutButton());
    const QStringList texts = shownTexts(&section);
    EXPECT_TRUE(texts.contains(QStringLiteral("Quorlin 계정"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("무료")));
    EXPECT_TRUE(texts.contains(QStringLiteral("12 / 50회")));
    EXPECT_TRUE(texts.contains(AccountSettingsSection::deleteCaption));

    // A reload keeps the figures on screen: no progress row.
    usage().loadUsage();
    QCoreApplication::processEvents();
    // Checked before waiting again, while the reload can still be under way and a progress row
    // would show.
    EXPECT_FALSE(shownTexts(&section).contains(QStringLiteral("사용량을 읽는 중…")));
    ASSERT_TRUE(settled());

    click(section.signOutButton());
    EXPECT_TRUE(section.signInCard());
    EXPECT_FALSE(section.signOutButton());
}

TEST_F(AccountSettingsTest, AMalformedUsageReplyOffersARetry)
{
    ASSERT_TRUE(storeSession());
    // The plans reply is broken JSON while the usage reply is a valid empty list, so one
    // unreadable reply is enough to fail the load.
    serveUsage("{not json", "[]");
    AccountSettingsSection &section = show();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(section.retryButton());
    EXPECT_TRUE(shownTexts(&section).contains(QStringLiteral("사용량 응답을 해석하지 못했어요.")));

    // The good replies must be in place before the click that asks again. This plan names no
    // limits, so the token count is shown as unlimited.
    serveUsage(R"([{"id":"free","name":"무료"}])", R"([{"month_tokens":1234567}])");
    click(section.retryButton());
    // Waits for a value, because settled() would also be satisfied by a load that failed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return usage().usage().has_value(); }, 20000));
    EXPECT_FALSE(section.retryButton());
    // Formatted with the default locale, as the page does, so the expected grouping follows the
    // machine.
    EXPECT_TRUE(shownTexts(&section).contains(QLocale().toString(qint64(1234567)) + QStringLiteral(" 토큰 · 무제한")));
}

TEST_F(AccountSettingsTest, UsageReloadsTwoSecondsAfterAnAnswer)
{
    ASSERT_TRUE(storeSession());
    serveUsage(R"([{"id":"free","name":"무료"}])", "[]");
    show();
    ASSERT_TRUE(settled());
    // Requests made by the first load form the baseline, so the checks below measure just the
    // increase.
    const size_t asked = m_server.requests(FakeBackendServer::plans).size();
    platform::EventBus::instance().post(events::chatResponseCompleted);
    // The event is delivered through the event loop. It has to arrive before time is advanced,
    // since the delay starts with it.
    EXPECT_TRUE(quorlin::test::drainPostedEvents());
    // Stops one millisecond short of the two seconds; the next advance completes them. No real
    // time has to pass.
    m_calls.advance(std::chrono::milliseconds(1999));
    EXPECT_EQ(m_server.requests(FakeBackendServer::plans).size(), asked);
    m_calls.advance(std::chrono::milliseconds(1));
    // The request travels to the server asynchronously, so its arrival is awaited, and exactly one
    // more is expected.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.requests(FakeBackendServer::plans).size() == asked + 1; }, 20000));
    ASSERT_TRUE(settled());
}

TEST_F(AccountSettingsTest, DeletionAsksFirstAndShowsAFailureAsTheCaption)
{
    ASSERT_TRUE(storeSession());
    serveUsage(R"([{"id":"free","name":"무료"}])", "[]");
    // An error status with an empty body leaves the status code as the only detail, and the
    // caption shows it as (500).
    m_server.setReply(FakeBackendServer::deleteAccount, {500, ""});
    AccountSettingsSection &section = show();
    ASSERT_TRUE(settled());

    click(section.deleteButton());
    // The click returns while the box is still open, so the test can read its text and press a
    // button in it.
    QMessageBox *confirm = section.deleteConfirmation();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->text(), AccountSettingsSection::deleteTitle);
    EXPECT_EQ(confirm->informativeText(), AccountSettingsSection::deleteMessage);
    QAbstractButton *remove = nullptr;
    // Searched among the box's own buttons, because the section's delete button carries the same
    // label.
    for (QAbstractButton *button : confirm->buttons())
        if (button->text() == QStringLiteral("계정 삭제"))
            remove = button;
    ASSERT_TRUE(remove);
    remove->click();
    // The busy state is checked before the wait below, while the reply is outstanding. The delete
    // button is locked so that a second request cannot start, but signing out stays possible.
    ASSERT_TRUE(section.isDeletingAccount());
    EXPECT_EQ(section.deleteButton()->text(), QStringLiteral("지우는 중…"));
    EXPECT_FALSE(section.deleteButton()->isEnabled());
    EXPECT_TRUE(section.signOutButton()->isEnabled());

    ASSERT_TRUE(QTest::qWaitFor([&] { return !section.isDeletingAccount(); }, 20000));
    EXPECT_TRUE(section.deleteButton()->isEnabled());
    EXPECT_EQ(section.deleteButton()->text(), QStringLiteral("계정 삭제"));
    EXPECT_TRUE(shownTexts(&section).contains(QStringLiteral("계정을 지우지 못했어요(500). 잠시 후 다시 시도해 주세요.")))
        << shownTexts(&section).join('|').toStdString();
    // A failed deletion must leave the session alone, since the account still exists.
    EXPECT_TRUE(auth().state().isSignedIn());
}

} // namespace
} // namespace quorlin::ui::settings
