/*
 * Exercises the page that holds the user's OpenAI key: masking, checking a typed key over HTTP,
 * and storing, rechecking and deleting it. The section receives its check and its keyring as
 * functions, so most cases use the real check against a fake local server, while others put in an
 * instant answer or a keyring that refuses. A reply is queued before the save or recheck that
 * consumes it, and checkFinished marks the point from which the labels, the stored key and the
 * event bus can be compared with the outcome.
 */
#include "ui/settings/aisettingssection.h"

#include "pagesfixture.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "services/aimode.h"
#include "support/fakeopenaiserver.h"

#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sched.h>

namespace quorlin::ui::settings {
namespace {

using quorlin::test::FakeOpenAIServer;
using quorlin::test::ScriptedReply;
using Kind = services::AIKeyCheck::Result::Kind;

// The section against a fake OpenAI on 127.0.0.1 through the real key check, and the test run's
// keyring unless a case makes it refuse.
class AISettingsTest : public test::PagesFixture {
protected:
    void SetUp() override
    {
        PagesFixture::SetUp();
        // Started before any test body runs, because show() takes the address of the running
        // server.
        ASSERT_TRUE(m_openAI.start());
    }

    AISettingsSection &show(AISettingsSection::Keyring keyring = AISettingsSection::programKeyring())
    {
        // Copied into the check by value, since the check is called after show() has returned.
        const QUrl endpoint = m_openAI.chatCompletionsUrl();
        m_section = std::make_unique<AISettingsSection>(
            auth(),
            [endpoint](const QString &key, const QString &model) {
                return services::AIKeyCheck::check(endpoint, key, model);
            },
            std::move(keyring));
        m_section->resize(640, 400);
        m_section->show();
        return *m_section;
    }

    // Types text and saves, then waits for the check to end.
    bool saveKey(const QString &text)
    {
        // The spy is attached before save() so that the signal cannot slip past it. If no check
        // starts, as with a blank key, the wait runs its 30 seconds and the result is false.
        QSignalSpy finished(m_section.get(), &AISettingsSection::checkFinished);
        m_section->keyField()->setText(text);
        m_section->save();
        return finished.wait(30000);
    }

    FakeOpenAIServer m_openAI;
    std::unique_ptr<AISettingsSection> m_section;
};

TEST(AIKeyMask, ShortKeysAreBulletsLongerOnesKeepTheirEnds)
{
    struct Case {
        QString key;
        QString masked;
    };
    // Eight characters give bullets alone; from nine on, the first three and the last four remain,
    // so "sk-123456" keeps "sk-" and "3456". The three flags and "abcdef" also make nine, although
    // each flag takes several code units.
    const Case cases[] = {
        {QStringLiteral("sk-12345"), QStringLiteral("••••")},
        {QStringLiteral("sk-123456"), QStringLiteral("sk-••••3456")},
        {QStringLiteral("sk-proj-abcdefgh"), QStringLiteral("sk-••••efgh")},
        // Characters as the user sees them: one flag is one character.
        {QStringLiteral("🇰🇷🇰🇷🇰🇷abcdef"), QStringLiteral("🇰🇷🇰🇷🇰🇷••••cdef")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AISettingsSection::maskedKey(c.key), c.masked) << c.key.toStdString();
}

TEST_F(AISettingsTest, CheckRepliesDecideWhetherTheKeyIsStored)
{
    struct Case {
        const char *what;
        ScriptedReply reply;
        Kind kind;
        QString status; // before the masked key; empty: nothing stored
    };
    const QByteArray ok = FakeOpenAIServer::completion(QStringLiteral("p"));
    // Of these replies, 401 alone keeps the key out. 403 and 404 concern the model, and 429, 500
    // and an HTML page settle nothing about the key, so it is stored with a status that says so.
    const Case cases[] = {
        {"200", ScriptedReply::json(200, ok), Kind::ok, QStringLiteral("확인됨 · ")},
        {"401", FakeOpenAIServer::jsonError(401, QStringLiteral("bad key"), QStringLiteral("invalid_api_key")),
         Kind::rejected, QString()},
        {"403", FakeOpenAIServer::jsonError(403, QStringLiteral("no"), QString()), Kind::modelUnavailable,
         QStringLiteral("저장됨(모델 사용 불가) · ")},
        {"404", FakeOpenAIServer::jsonError(404, QStringLiteral("no model"), QString()), Kind::modelUnavailable,
         QStringLiteral("저장됨(모델 사용 불가) · ")},
        {"429", FakeOpenAIServer::jsonError(429, QStringLiteral("slow down"), QString()), Kind::inconclusive,
         QStringLiteral("저장됨(확인 못 함) · ")},
        {"500", FakeOpenAIServer::jsonError(500, QStringLiteral("oops"), QString()), Kind::inconclusive,
         QStringLiteral("저장됨(확인 못 함) · ")},
        {"non-JSON", FakeOpenAIServer::htmlError(502), Kind::inconclusive, QStringLiteral("저장됨(확인 못 함) · ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the key stored by the 200 case would still be there when the 401 case
        // expects none.
        removeItems();
        m_openAI.enqueueChat(c.reply);
        AISettingsSection &section = show();
        QSignalSpy posted(&platform::EventBus::instance(), &platform::EventBus::posted);
        const QString key = QStringLiteral("sk-test-") + QString::fromLatin1(c.what) + QStringLiteral("-key");
        // The added spaces and line break test the trimming. A rejected key leaves the field
        // exactly as typed, these characters included, so the user can correct it.
        ASSERT_TRUE(saveKey(QStringLiteral("  ") + key + QStringLiteral("\n")));
        ASSERT_TRUE(section.checkResult());
        EXPECT_EQ(section.checkResult()->kind, c.kind);
        // Lets events still waiting on the bus arrive before the recorded ones are searched.
        QCoreApplication::processEvents();
        const bool announced = std::any_of(posted.begin(), posted.end(), [](const QList<QVariant> &arguments) {
            return arguments.at(0).toString() == events::aiSettingsChanged;
        });
        if (c.status.isEmpty()) {
            EXPECT_EQ(platform::readCredential(platform::credentials::openAIKeyAccount), std::nullopt);
            EXPECT_EQ(section.keyField()->text(), QStringLiteral("  ") + key + QStringLiteral("\n"));
            EXPECT_EQ(section.statusLabel()->text(), AISettingsSection::noKeyText);
            EXPECT_TRUE(section.messageLabel()->isVisibleTo(&section));
            EXPECT_FALSE(announced);
        } else {
            // Stored trimmed, the field cleared.
            EXPECT_EQ(platform::readCredential(platform::credentials::openAIKeyAccount), key);
            EXPECT_TRUE(section.keyField()->text().isEmpty());
            // For the 200 case the key is "sk-test-200-key", so the label reads "확인됨 ·
            // sk-••••-key".
            EXPECT_EQ(section.statusLabel()->text(), c.status + AISettingsSection::maskedKey(key));
            EXPECT_EQ(section.messageLabel()->isVisibleTo(&section), c.kind != Kind::ok);
            EXPECT_TRUE(announced);
        }
        // The trimmed key was what the check sent.
        EXPECT_EQ(m_openAI.chatRequests().last().headers.value("authorization"), ("Bearer " + key).toUtf8());
    }
}

// Keeps every thread of the process on the core the caller runs on while it lives.
class OneCore {
public:
    OneCore()
    {
        cpu_set_t one;
        CPU_ZERO(&one);
        // The mask holds the single core the caller is on now. Linux threads inherit the mask of
        // the thread that creates them, so threads started later by these stay on that core too.
        CPU_SET(sched_getcpu(), &one);
        // Linux lists the threads of a process here as directories named by thread id.
        for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const pid_t tid = task.toInt();
            cpu_set_t before;
            // A mask is kept only when reading and setting both succeeded, so the destructor
            // touches just the threads changed here. A thread that ends during the loop is passed
            // over.
            if (sched_getaffinity(tid, sizeof before, &before) == 0 && sched_setaffinity(tid, sizeof one, &one) == 0)
                m_saved.append({tid, before});
        }
    }
    ~OneCore()
    {
        // For a thread that has ended since, the call fails and the result is ignored.
        for (const auto &[tid, mask] : m_saved)
            sched_setaffinity(tid, sizeof mask, &mask);
    }
    // Each object stands for one restoration of the masks; a copy would run it a second time.
    OneCore(const OneCore &) = delete;
    OneCore &operator=(const OneCore &) = delete;

private:
    QList<std::pair<pid_t, cpu_set_t>> m_saved;
};

// A check may end on its worker before save() or recheck() returns; checkFinished must still come
// afterwards, from the event loop, or a caller that waits for it after the call waits forever.
// The race is narrow, so an instant check runs many times.
TEST_F(AISettingsTest, ChecksThatEndAtOnceFinishAfterTheCallReturns)
{
    AISettingsSection::Keyring keyring;
    // A fixed stored key gives recheck() something to check in every round.
    keyring.read = [] { return std::optional<QString>(QStringLiteral("sk-stored-key-789")); };
    keyring.save = [](const QString &) { return true; };
    keyring.remove = [] { return true; };
    m_section = std::make_unique<AISettingsSection>(
        auth(),
        [](const QString &, const QString &) {
            // Answers without a network, so the worker can end almost as soon as it starts. A
            // rejected key is not stored, so the rounds do not build on one another.
            return services::AIKeyCheck::Result{Kind::rejected, QStringLiteral("no")};
        },
        keyring);
    AISettingsSection &section = *m_section;
    // Every thread on one core: the woken worker then often runs before the caller goes on.
    const OneCore oneCore;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        QSignalSpy finished(&section, &AISettingsSection::checkFinished);
        // Even rounds save a typed key and odd rounds recheck the stored one, 150 of each.
        if (round % 2 == 0) {
            section.keyField()->setText(QStringLiteral("sk-typed-key-123"));
            section.save();
        } else {
            section.recheck();
        }
        // The check must still count as running here, even if its worker is done. wait() reports
        // only a signal that comes while it waits, so one emitted during the call would leave it
        // to time out.
        ASSERT_TRUE(section.isChecking());
        ASSERT_TRUE(finished.isEmpty());
        ASSERT_TRUE(finished.wait(30000));
        EXPECT_FALSE(section.isChecking());
        EXPECT_EQ(section.checkResult()->kind, Kind::rejected);
    }
}

TEST_F(AISettingsTest, BlankAndRepeatedSavesDoNothingAndARefusingKeyringKeepsTheStatus)
{
    AISettingsSection &section = show();
    section.keyField()->setText(QStringLiteral(" \t "));
    EXPECT_FALSE(section.saveButton()->isEnabled());
    section.keyField()->setText(QStringLiteral("\n"));
    EXPECT_TRUE(section.saveButton()->isEnabled()); // the button trims spaces and tabs only
    // save() also trims line breaks, so the enabled button leads to no check and no request.
    section.save();
    EXPECT_FALSE(section.isChecking());
    EXPECT_TRUE(m_openAI.chatRequests().isEmpty());

    // A second save while the first check runs is ignored.
    ScriptedReply held = ScriptedReply::json(200, FakeOpenAIServer::completion(QStringLiteral("p")));
    // The reply is held until releaseStalls(), so the second save is certain to fall within the
    // first check.
    held.stallBeforeAnswer = true;
    m_openAI.enqueueChat(held);
    QSignalSpy finished(&section, &AISettingsSection::checkFinished);
    section.keyField()->setText(QStringLiteral("sk-first-key-123"));
    section.save();
    ASSERT_TRUE(section.isChecking());
    EXPECT_FALSE(section.keyField()->isEnabled());
    EXPECT_EQ(section.saveButton()->text(), QStringLiteral("확인 중…"));
    EXPECT_EQ(section.statusLabel()->text(), AISettingsSection::checkingText);
    section.save();
    // The request is awaited before the stall is released, and the count is compared again at the
    // end: two saves, one request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_openAI.chatRequests().size() == 1; }, 10000));
    m_openAI.releaseStalls();
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(m_openAI.chatRequests().size(), 1);
    EXPECT_EQ(section.statusLabel()->text(), QStringLiteral("확인됨 · sk-••••-123"));
    m_section.reset();

    // A keyring that refuses the key: the field keeps it, the status still shows the old key.
    AISettingsSection::Keyring refusing = AISettingsSection::programKeyring();
    // Only saving is replaced. Reading still returns "sk-first-key-123", stored by the section
    // above, which is why the new section starts with that key in its status.
    refusing.save = [](const QString &) { return false; };
    AISettingsSection &again = show(refusing);
    EXPECT_EQ(again.statusLabel()->text(), QStringLiteral("저장됨 · sk-••••-123"));
    m_openAI.enqueueChat(ScriptedReply::json(200, FakeOpenAIServer::completion(QStringLiteral("p"))));
    ASSERT_TRUE(saveKey(QStringLiteral("sk-second-key-456")));
    EXPECT_EQ(again.keyField()->text(), QStringLiteral("sk-second-key-456"));
    EXPECT_EQ(platform::readCredential(platform::credentials::openAIKeyAccount), QStringLiteral("sk-first-key-123"));
    EXPECT_EQ(again.statusLabel()->text(), QStringLiteral("확인됨 · sk-••••-123"));
}

TEST_F(AISettingsTest, RecheckStoresNothingAndDeleteTurnsTheModeBack)
{
    // Stored before show(), so the section starts out with a key.
    ASSERT_TRUE(platform::saveCredential(QStringLiteral("sk-stored-key-789"), platform::credentials::openAIKeyAccount));
    AISettingsSection &section = show();
    EXPECT_EQ(section.modeLabel()->text(), services::description(services::AIMode::ownKey));
    // A key found at the start is reported as stored, not as confirmed, because this section has
    // not checked it yet.
    EXPECT_EQ(section.statusLabel()->text(), QStringLiteral("저장됨 · sk-••••-789"));
    ASSERT_TRUE(section.recheckButton()->isVisibleTo(&section));

    // The same 401 that keeps a typed key out does not remove one that is already stored, and the
    // status stays as it was.
    m_openAI.enqueueChat(FakeOpenAIServer::jsonError(401, QStringLiteral("bad"), QString()));
    QSignalSpy finished(&section, &AISettingsSection::checkFinished);
    click(section.recheckButton());
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(platform::readCredential(platform::credentials::openAIKeyAccount), QStringLiteral("sk-stored-key-789"));
    EXPECT_EQ(section.statusLabel()->text(), QStringLiteral("저장됨 · sk-••••-789"));

    // Attached just before the deletion, so the announcement checked at the end belongs to it.
    QSignalSpy posted(&platform::EventBus::instance(), &platform::EventBus::posted);
    click(section.deleteButton());
    EXPECT_EQ(platform::readCredential(platform::credentials::openAIKeyAccount), std::nullopt);
    EXPECT_EQ(section.statusLabel()->text(), AISettingsSection::noKeyText);
    EXPECT_EQ(section.modeLabel()->text(), services::description(services::AIMode::none));
    EXPECT_FALSE(section.recheckButton()->isVisibleTo(&section));
    // The keyring and the labels have already changed by now, but the announcement needs a pass of
    // the event loop to arrive.
    QCoreApplication::processEvents();
    ASSERT_FALSE(posted.isEmpty());
    EXPECT_EQ(posted.last().at(0).toString(), events::aiSettingsChanged);
}

} // namespace
} // namespace quorlin::ui::settings
