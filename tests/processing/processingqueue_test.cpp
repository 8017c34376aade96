#include "processingqueuefixture.h"

#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "processing/sourceindexer.h"
#include "support/closedport.h"
#include "support/eventpolls.h"
#include "support/heldlock.h"
#include "platform/settings.h"
#include "services/usagestats.h"
#include "support/logcapture.h"
#include "support/scopedtestguardoff.h"
#include "support/storagefailure.h"
#include "support/testfiles.h"
#include "storage/sqlconnection.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <utility>

namespace quorlin::processing::test {
namespace {

int processedEvents(const QSignalSpy &spy)
{
    int count = 0;
    for (const QList<QVariant> &event : spy)
        count += event.at(0).toString() == events::sourceProcessed;
    return count;
}

using namespace std::chrono_literals;
using quorlin::test::LogCapture;
using storage::MarkdownStatus;
using storage::ProcessingStatus;
using storage::Source;

const QString a = QStringLiteral("A0000000-0000-0000-0000-000000000001");
const QString b = QStringLiteral("B0000000-0000-0000-0000-000000000002");

QString sourceId(int n)
{
    return QStringLiteral("C0000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// ---- One source end to end --------------------------------------------------------------------

TEST_F(ProcessingQueueTest, ProcessesOneSourceIntoNoteKeywordEntryAndVectors)
{
    installModel();
    addSource(a, QStringLiteral("다음 주 화요일 3시에 계약 검토 회의"));
    enqueueNote(QStringLiteral("계약 검토 회의"), QStringLiteral("# 계약 검토 회의\n\n- 화요일 3시"),
                {QStringLiteral("회의"), QStringLiteral("계약")}, QStringLiteral("화요일 회의."));
    QSignalSpy posted(&platform::EventBus::instance(), &platform::EventBus::posted);
    LogCapture log;

    queue().setMarkdownGenerator(realGenerator());
    settle();

    const Source done = row(a);
    EXPECT_EQ(done.processingStatus, ProcessingStatus::completed);
    EXPECT_EQ(done.markdownStatus, MarkdownStatus::completed);
    EXPECT_EQ(done.processingAttempts, 1);
    EXPECT_EQ(done.title, QStringLiteral("계약 검토 회의"));
    EXPECT_EQ(done.summary, QStringLiteral("화요일 회의."));
    EXPECT_EQ(done.topics, QStringLiteral(R"(["회의","계약"])"));
    EXPECT_FALSE(done.markdownError.has_value());
    EXPECT_FALSE(done.markdownProgressTotal.has_value());
    EXPECT_EQ(done.markdownVersion, 1);
    EXPECT_EQ(done.loadMarkdown(locations()), QStringLiteral("# 계약 검토 회의\n\n- 화요일 3시"));
    ASSERT_TRUE(keywordText(a).has_value());
    EXPECT_TRUE(keywordText(a)->contains(QStringLiteral("화요일 3시")));
    EXPECT_GE(embeddingCount(a), 1);
    EXPECT_EQ(m_replacedVectors, QStringList{a});
    EXPECT_EQ(log.count(QStringLiteral("[Quorlin] Processed source ") + a + QStringLiteral(": completed (Nyra)")), 1);

    QCoreApplication::processEvents();
    ASSERT_EQ(posted.count(), 1);
    EXPECT_EQ(posted.at(0).at(0).toString(), events::sourceProcessed);
    const QVariantMap info = posted.at(0).at(1).toMap();
    EXPECT_EQ(info.value(QStringLiteral("title")).toString(), QStringLiteral("계약 검토 회의"));
    EXPECT_EQ(info.value(QStringLiteral("id")).toString(), a);
    // Nothing pending: no timer, and the step starts over.
    EXPECT_EQ(m_calls.waitingCount(), 0);
    EXPECT_EQ(queue().state().retryRound, 0);
}

TEST_F(ProcessingQueueTest, StartIsWrittenBeforeGenerationAndProgressIsClearedAfter)
{
    addSource(a, QStringLiteral("긴 메모"), 0, [](Source &s) { s.processingAttempts = 1; });
    auto generator = std::make_shared<ScriptedGenerator>();
    std::optional<Source> seen;
    generator->during = [&](const Source &, const MarkdownGenerator::ProgressHandler &progress) {
        progress(1, 3);
        seen = row(a);
    };

    queue().setMarkdownGenerator(generator);
    settle();

    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->processingStatus, ProcessingStatus::processing);
    EXPECT_EQ(seen->markdownStatus, MarkdownStatus::processing);
    EXPECT_EQ(seen->processingAttempts, 2);
    EXPECT_EQ(seen->markdownProgressDone, 1);
    EXPECT_EQ(seen->markdownProgressTotal, 3);
    const Source done = row(a);
    EXPECT_EQ(done.processingStatus, ProcessingStatus::completed);
    EXPECT_FALSE(done.markdownProgressDone.has_value());
    EXPECT_FALSE(done.markdownProgressTotal.has_value());
}

// Every update of the memo's state is recorded by a trigger: a pass writes each state it goes
// through once, in order, and the note's summary arrives with the note itself.
TEST_F(ProcessingQueueTest, EachStateOfAPassIsWrittenOnce)
{
    execute(QStringLiteral("CREATE TABLE row_writes (n INTEGER PRIMARY KEY, state TEXT)"));
    execute(QStringLiteral(
        "CREATE TRIGGER record_row_write AFTER UPDATE OF processing_status ON source_state BEGIN "
        "INSERT INTO row_writes (state) VALUES (new.processing_status || '/' || new.markdown_status "
        "|| '/' || ((SELECT summary FROM source WHERE id = new.source_id) IS NOT NULL)); END"));
    const struct {
        const char *name;
        std::optional<GenerationResult> answer;
        QStringList states;
    } cases[] = {
        {"a note", GenerationResult(plainNote()),
         {QStringLiteral("processing/processing/0"), QStringLiteral("processing/completed/1"),
          QStringLiteral("completed/completed/1")}},
        {"no text", GenerationResult(fail(NoteGenerationError(MarkdownGeneratorError::emptyInput()))),
         {QStringLiteral("processing/processing/0"), QStringLiteral("completed/completed/0")}},
    };
    auto generator = std::make_shared<ScriptedGenerator>();
    // The pass the generator starts has ended: it cannot take the memo before the record starts.
    queue().setMarkdownGenerator(generator).waitForFinished();
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = sourceId(++n);
        addSource(id, QStringLiteral("메모 %1").arg(n));
        // The writes of the pass alone, not the memo's creation.
        execute(QStringLiteral("DELETE FROM row_writes"));
        generator->enqueue(*c.answer);
        queue().kick().waitForFinished();
        settle();
        ASSERT_EQ(row(id).processingStatus, ProcessingStatus::completed);
        auto states = db().read([](storage::SqlConnection &sql) {
            QStringList written;
            for (const QVariantMap &r : sql.queryAll(QStringLiteral("SELECT state FROM row_writes ORDER BY n")))
                written.append(r.value(QStringLiteral("state")).toString());
            return written;
        });
        ASSERT_TRUE(states.ok());
        EXPECT_EQ(states->join(QLatin1Char(' ')).toStdString(), c.states.join(QLatin1Char(' ')).toStdString());
    }
}

TEST_F(ProcessingQueueTest, ImageTextIsRecognisedOnlyWhenMissing)
{
    addSource(a, QString(), 0, [](Source &s) {
        s.type = storage::SourceType::screenshot;
        s.content.reset();
        s.screenshotPath = QStringLiteral("raw/screenshots/a.png");
    });
    addSource(b, QString(), 1, [](Source &s) {
        s.type = storage::SourceType::screenshot;
        s.content.reset();
        s.ocrText = QStringLiteral("이미 읽은 글자");
    });

    queue().setMarkdownGenerator(std::make_shared<ScriptedGenerator>());
    settle();

    EXPECT_EQ(m_recognised, QStringList{a});
    EXPECT_EQ(row(a).ocrText, QStringLiteral("화면에서 읽은 글자"));
    EXPECT_EQ(row(b).ocrText, QStringLiteral("이미 읽은 글자"));
}

TEST_F(ProcessingQueueTest, TitleTypedByTheUserIsKeptAndMissingTitleLeavesItEmpty)
{
    addSource(a, QStringLiteral("첫째"), 0, [](Source &s) {
        s.title = QStringLiteral("내가 붙인 제목");
        s.titleEdited = true;
    });
    addSource(b, QStringLiteral("둘째"), 1, [](Source &s) { s.title = QStringLiteral("옛 제목"); });
    enqueueNote(QStringLiteral("AI 제목"), QStringLiteral("# 본문"));
    enqueueNote(QString(), QStringLiteral("제목 없는 본문"));

    queue().setMarkdownGenerator(realGenerator());
    settle();

    EXPECT_EQ(row(a).title, QStringLiteral("내가 붙인 제목"));
    EXPECT_TRUE(row(a).titleEdited);
    EXPECT_FALSE(row(b).title.has_value());
    EXPECT_EQ(row(b).processingStatus, ProcessingStatus::completed);
}

// A model's title may hold terminal escapes and other control characters: neither the stored
// title, the shown one nor the note file's name keeps any.
TEST_F(ProcessingQueueTest, ControlCharactersOfAGeneratedTitleReachNeitherTitleNorFileName)
{
    const QString escaped = QStringLiteral("\x1b[31mred\x07 회의");
    const struct {
        QString generated;
        QString title;
        QString file;
    } cases[] = {
        {escaped, QStringLiteral("[31mred 회의"), QStringLiteral("[31mred 회의.md")},
        {escaped, QStringLiteral("[31mred 회의"), QStringLiteral("[31mred 회의 (2).md")},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b\x7f") + QChar(0x85) + QStringLiteral("c")
             + QChar(0x9b) + QStringLiteral("\td"),
         QStringLiteral("ab c d"), QStringLiteral("ab c d.md")},
    };
    for (int k = 0; k < int(std::size(cases)); ++k) {
        addSource(sourceId(k), QStringLiteral("본문 %1").arg(k), k);
        enqueueNote(cases[k].generated, QStringLiteral("# 본문"));
    }

    queue().setMarkdownGenerator(realGenerator());
    settle();

    for (int k = 0; k < int(std::size(cases)); ++k) {
        SCOPED_TRACE(k);
        const Source done = row(sourceId(k));
        EXPECT_EQ(done.processingStatus, ProcessingStatus::completed);
        EXPECT_EQ(done.title, cases[k].title);
        EXPECT_EQ(done.displayTitle(), cases[k].title);
        ASSERT_TRUE(done.markdownPath.has_value());
        EXPECT_EQ(QFileInfo(*done.markdownPath).fileName(), cases[k].file);
        EXPECT_TRUE(QFileInfo::exists(locations().resolve(*done.markdownPath)));
    }
}

TEST_F(ProcessingQueueTest, EditedNoteIsOnlyReindexedUnlessForced)
{
    installModel();
    const QString relative = QStringLiteral("notes/내 노트.md");
    quorlin::test::writeFile(QDir(locations().dataRoot()).filePath(relative), QByteArray("사용자가 고친 노트 본문"));
    addSource(a, QStringLiteral("원문"), 0, [&](Source &s) {
        s.markdownPath = relative;
        s.markdownEdited = true;
        s.processingAttempts = 2;
    });
    auto generator = std::make_shared<ScriptedGenerator>();

    queue().setMarkdownGenerator(generator);
    settle();

    EXPECT_TRUE(generator->calls().isEmpty());
    Source kept = row(a);
    EXPECT_EQ(kept.processingStatus, ProcessingStatus::completed);
    EXPECT_EQ(kept.processingAttempts, 2);
    EXPECT_EQ(kept.loadMarkdown(locations()), QStringLiteral("사용자가 고친 노트 본문"));
    ASSERT_TRUE(keywordText(a).has_value());
    EXPECT_TRUE(keywordText(a)->contains(QStringLiteral("사용자가 고친")));
    EXPECT_GE(embeddingCount(a), 1);

    // A changed text asks for a new note, over the user's.
    execute(QStringLiteral("UPDATE source SET content = '새 원문'"));
    queue().reprocess(a).waitForFinished();
    EXPECT_EQ(generator->calls(), QStringList{a});
    Source redone = row(a);
    EXPECT_EQ(redone.content, QStringLiteral("새 원문"));
    EXPECT_FALSE(redone.markdownEdited);
    EXPECT_EQ(redone.loadMarkdown(locations()), plainNote().markdown);
    EXPECT_EQ(revisionCount(a), 1); // the user's text was kept as a revision
}

// A file read again whose text cannot be stored gives no note: it would not match the text the
// memo keeps.
TEST_F(ProcessingQueueTest, ATextThatCannotBeStoredGetsNoNewNote)
{
    const QString stored = QStringLiteral("raw/files/원본.md");
    quorlin::test::writeFile(QDir(locations().dataRoot()).filePath(stored), QByteArray("새 원문"));
    addSource(a, QStringLiteral("원문"), 0, [&](Source &s) {
        s.type = storage::SourceType::file;
        s.filePath = stored;
    });
    auto generator = std::make_shared<ScriptedGenerator>();
    queue().setMarkdownGenerator(generator);
    settle();
    ASSERT_EQ(generator->calls(), QStringList{a});
    execute(QStringLiteral("CREATE TRIGGER refuse_text BEFORE UPDATE OF content ON source "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    LogCapture log;

    queue().regenerate(a).waitForFinished();

    EXPECT_EQ(generator->calls(), QStringList{a}) << "no note from a text that is not stored";
    EXPECT_EQ(row(a).content, QStringLiteral("원문"));
    const QString line =
        QStringLiteral("[Quorlin] Saving source %1 before its note is remade failed: ").arg(a);
    EXPECT_EQ(log.countStartingWith(line), 1);
}

// The user's saves are the one writer of a memo's text: a remake makes the note from the text
// stored when it runs (not when it was asked), and neither its start nor the end of any note
// writes the text, so a text saved meanwhile stays.
TEST_F(ProcessingQueueTest, NotesAreMadeFromTheStoredTextAndNeverWriteIt)
{
    const struct {
        const char *name;
        bool remake;       // a remake of the completed memo, else its first note in a pass
        bool savedWhileMade; // the newer text comes while the note is made, else before it starts
        QString madeFrom;
    } cases[] = {
        {"remake, text saved before it ran", true, false, QStringLiteral("v2")},
        {"remake, text saved while it was made", true, true, QStringLiteral("v1")},
        {"first note, text saved while it was made", false, true, QStringLiteral("v1")},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = sourceId(++n);
        const QString busy = sourceId(100 + n);
        addSource(id, QStringLiteral("v1"), 0, [&](Source &s) {
            if (c.remake) {
                s.processingStatus = ProcessingStatus::completed;
                s.markdownStatus = MarkdownStatus::completed;
            }
        });
        const QString storeV2 = QStringLiteral("UPDATE source SET content = 'v2' WHERE id = '%1'").arg(id);
        auto generator = std::make_shared<ScriptedGenerator>();
        QStringList madeFrom;
        generator->during = [&](const Source &source, const MarkdownGenerator::ProgressHandler &) {
            if (source.id == id) {
                madeFrom.append(source.content.value_or(QString()));
                if (c.savedWhileMade)
                    execute(storeV2);
            } else if (source.id == busy) {
                // The remake is asked while the queue is busy, and the text changes before its turn.
                (void)queue().reprocess(id);
                execute(storeV2);
            }
        };
        if (c.remake && !c.savedWhileMade)
            addSource(busy, QStringLiteral("다른 메모"), 1);
        queue().setMarkdownGenerator(generator);
        settle();
        if (c.remake && c.savedWhileMade)
            queue().reprocess(id).waitForFinished();

        EXPECT_EQ(madeFrom, QStringList{c.madeFrom});
        const Source stored = row(id);
        EXPECT_EQ(stored.content, QStringLiteral("v2"));
        EXPECT_EQ(stored.markdownStatus, MarkdownStatus::completed);
        EXPECT_EQ(stored.loadMarkdown(locations()), plainNote().markdown);
    }
}

// Remakes of one memo asked before one of them began are made once, from the text stored by
// then; one asked while a remake runs is made again after it only when the text changed
// meanwhile (a second page of the memo asks for the text the first one's remake reads).
TEST_F(ProcessingQueueTest, RemakesAskedBeforeOneBeginsAreMadeOnce)
{
    const struct {
        const char *name;
        int askedWhileBusy; // while the queue makes another memo's note
        int askedWhileMade; // while the remake itself is made
        bool changedWhileMade; // a newer text is stored while the remake is made
        QStringList madeFrom;
    } cases[] = {
        {"asked twice while the queue is busy", 2, 0, false, {QStringLiteral("v2")}},
        {"asked while busy, then while it is made", 1, 1, false, {QStringLiteral("v2")}},
        {"asked while busy, then while it is made from an older text", 1, 1, true,
         {QStringLiteral("v2"), QStringLiteral("v3")}},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = sourceId(++n);
        const QString busy = sourceId(100 + n);
        addSource(id, QStringLiteral("v1"), 0, [](Source &s) {
            s.processingStatus = ProcessingStatus::completed;
            s.markdownStatus = MarkdownStatus::completed;
        });
        addSource(busy, QStringLiteral("다른 메모"), 1);
        auto generator = std::make_shared<ScriptedGenerator>();
        QStringList madeFrom;
        int remadeDuring = 0;
        generator->during = [&](const Source &source, const MarkdownGenerator::ProgressHandler &) {
            if (source.id == busy) {
                for (int i = 0; i < c.askedWhileBusy; ++i)
                    (void)queue().reprocess(id);
                execute(QStringLiteral("UPDATE source SET content = 'v2' WHERE id = '%1'").arg(id));
            } else if (source.id == id) {
                madeFrom.append(source.content.value_or(QString()));
                for (; remadeDuring < c.askedWhileMade; ++remadeDuring) {
                    if (c.changedWhileMade)
                        execute(QStringLiteral("UPDATE source SET content = 'v3' WHERE id = '%1'").arg(id));
                    (void)queue().reprocess(id);
                }
            }
        };
        queue().setMarkdownGenerator(generator);
        settle();

        EXPECT_EQ(madeFrom, c.madeFrom);
    }
}

// A memo of a pass's batch that a remake made between the pass's steps (its page went while the
// pass held it) is not sent again by that pass.
TEST_F(ProcessingQueueTest, APassSkipsAMemoARemakeMadeMeanwhile)
{
    addSource(a, QStringLiteral("첫 메모"));
    addSource(b, QStringLiteral("둘째 메모"), 1);
    auto generator = std::make_shared<ScriptedGenerator>();
    bool asked = false;
    generator->during = [&](const Source &source, const MarkdownGenerator::ProgressHandler &) {
        if (source.id == a && !std::exchange(asked, true))
            (void)queue().reprocess(b);
    };

    queue().setMarkdownGenerator(generator);
    settle();

    EXPECT_EQ(generator->calls(), (QStringList{a, b}));
    EXPECT_EQ(row(b).processingStatus, ProcessingStatus::completed);
    EXPECT_EQ(row(b).processingAttempts, 1);
}

TEST_F(ProcessingQueueTest, RegenerateRereadsTheStoredFileAndTheImage)
{
    struct Case {
        const char *name;
        storage::SourceType type;
        std::optional<QByteArray> file; // the stored file's bytes; none: the file is gone
        QString content;                // the text the new note is written from
        bool recognised;
        bool logsMissingFile;
    };
    const std::vector<Case> cases = {
        {"document", storage::SourceType::file, QByteArray("파일에서 다시 읽은 글"),
         QStringLiteral("파일에서 다시 읽은 글"), false, false},
        {"document gone", storage::SourceType::file, std::nullopt, QStringLiteral("예전에 읽은 글"), false, true},
        {"screenshot", storage::SourceType::screenshot, QByteArray("png"), QStringLiteral("예전에 읽은 글"), true,
         false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = sourceId(++n);
        const QString stored = QStringLiteral("raw/files/%1.md").arg(n);
        if (c.file)
            quorlin::test::writeFile(QDir(locations().dataRoot()).filePath(stored), *c.file);
        const QString note = QStringLiteral("notes/고친 노트 %1.md").arg(n);
        quorlin::test::writeFile(QDir(locations().dataRoot()).filePath(note), QByteArray("사용자가 고친 노트"));
        addSource(id, QStringLiteral("예전에 읽은 글"), n, [&](Source &s) {
            s.type = c.type;
            (c.type == storage::SourceType::file ? s.filePath : s.screenshotPath) = stored;
            s.ocrText = QStringLiteral("예전에 인식한 글자");
            s.markdownPath = note;
            s.markdownEdited = true;
            s.processingStatus = ProcessingStatus::completed;
            s.markdownStatus = MarkdownStatus::completed;
        });
        auto generator = std::make_shared<ScriptedGenerator>();
        std::optional<Source> asked;
        generator->during = [&](const Source &source, const MarkdownGenerator::ProgressHandler &) { asked = source; };
        queue().setMarkdownGenerator(generator).waitForFinished();
        m_recognised.clear();
        LogCapture log;

        queue().regenerate(id).waitForFinished();

        ASSERT_TRUE(asked.has_value());
        EXPECT_EQ(asked->content, c.content);
        EXPECT_EQ(row(id).content, c.content);
        EXPECT_TRUE(m_recognised.contains(id)); // the stored image text is dropped every time
        EXPECT_EQ(row(id).ocrText, c.recognised ? std::optional<QString>(QStringLiteral("화면에서 읽은 글자")) : std::nullopt);
        EXPECT_EQ(row(id).loadMarkdown(locations()), plainNote().markdown);
        EXPECT_FALSE(row(id).markdownEdited);
        EXPECT_EQ(log.lines().filter(QStringLiteral("Original file of source ") + id).size(), c.logsMissingFile ? 1 : 0);
    }
    queue().regenerate(QStringLiteral("없는 아이디")).waitForFinished();
}

TEST_F(ProcessingQueueTest, ReindexReadsTheEditedNote)
{
    installModel();
    addSource(a, QStringLiteral("원문"));
    queue().setMarkdownGenerator(std::make_shared<ScriptedGenerator>());
    settle();
    const Source done = row(a);
    quorlin::test::writeFile(locations().resolve(*done.markdownPath), QByteArray("손으로 바꾼 낱말들"));

    queue().reindex(a).waitForFinished();
    queue().reindex(QStringLiteral("없는 아이디")).waitForFinished();

    EXPECT_TRUE(keywordText(a)->contains(QStringLiteral("손으로 바꾼")));
    EXPECT_EQ(m_replacedVectors.count(a), 2);
}

TEST_F(ProcessingQueueTest, EmptyInputCompletesWithTheNoTextMessageAndNoNote)
{
    addSource(a, QString(), 0, [](Source &s) { s.content.reset(); });
    QSignalSpy posted(&platform::EventBus::instance(), &platform::EventBus::posted);
    auto generator = std::make_shared<ScriptedGenerator>();
    generator->enqueue(fail(NoteGenerationError(MarkdownGeneratorError::emptyInput())));

    queue().setMarkdownGenerator(generator);
    settle();

    const Source done = row(a);
    EXPECT_EQ(done.processingStatus, ProcessingStatus::completed);
    EXPECT_EQ(done.markdownStatus, MarkdownStatus::completed);
    EXPECT_EQ(done.markdownError, ProcessingQueue::noTextMessage);
    EXPECT_EQ(done.processingAttempts, 1);
    EXPECT_FALSE(done.markdownPath.has_value());
    EXPECT_EQ(generator->calls(), QStringList{a}); // tried once, not again as pending
    QCoreApplication::processEvents();
    EXPECT_EQ(processedEvents(posted), 0);
}

// Too long to write a note from: failed at the first attempt with the generator's reason, and
// not tried again by the retries.
TEST_F(ProcessingQueueTest, AnInputTooLongFailsAtOnceWithItsOwnMessage)
{
    addSource(a, QStringLiteral("긴 메모"));
    auto generator = std::make_shared<ScriptedGenerator>();
    generator->failAlways({a}, NoteGenerationError(MarkdownGeneratorError::inputTooLarge()));

    queue().setMarkdownGenerator(generator);
    settle();
    queue().kick().waitForFinished();
    settle();

    const Source done = row(a);
    EXPECT_EQ(done.processingStatus, ProcessingStatus::failed);
    EXPECT_EQ(done.markdownStatus, MarkdownStatus::failed);
    EXPECT_EQ(done.markdownError, MarkdownGeneratorError::inputTooLarge().description());
    EXPECT_EQ(done.processingAttempts, 1);
    EXPECT_EQ(generator->calls(), QStringList{a});
}

// A memo whose stored input (header, user note and bodies) is longer than a note is written
// from fails as soon as the queue takes it, with the generator's own reason, nothing sent and no
// attempt counted, decided from what is stored without loading it; one that fits to the unit is
// sent. Every case lies where the stored bytes alone do not settle it.
TEST_F(ProcessingQueueTest, AStoredInputTooLongFailsBeforeItIsLoadedOrSent)
{
    const struct {
        const char *name;
        qsizetype overBy; // units past the limit
        bool userNote;
    } cases[] = {
        {"fits to the unit", 0, false},
        {"one unit over", 1, false},
        {"the user note's heading puts it over", 0, true},
    };
    int minute = 0;
    QStringList ids;
    QList<qsizetype> lengths;
    for (const auto &c : cases) {
        ids.append(sourceId(++minute));
        addSource(ids.last(), QString(), minute, [&](Source &s) {
            const qsizetype room = NoteGenerator::maximumInputCharacters - NoteGenerator::noteHeader(s).size();
            // One letter of three bytes: more bytes than units, so the length must be counted.
            s.content = QString(room + c.overBy - 1, u'x') + QChar(u'가');
            lengths.append(s.content->size());
            if (c.userNote)
                s.userNote = QStringLiteral("메");
        });
    }
    auto generator = std::make_shared<ScriptedGenerator>();
    // The one sent is answered with "nothing to write": no note to index.
    generator->failAlways({ids.first()}, NoteGenerationError(MarkdownGeneratorError::emptyInput()));
    queue().setMarkdownGenerator(generator);
    settle();

    EXPECT_EQ(generator->calls(), QStringList{ids.first()});
    for (qsizetype i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // The state and the content's length, without decoding the content.
        const auto stored = db().read([&](storage::SqlConnection &connection) {
            return connection.queryOne(QStringLiteral("SELECT processing_status, markdown_error, processing_attempts, "
                                                      "length(content) AS length FROM source "
                                                      "JOIN source_state ON source_id = id WHERE id = ?"),
                                       {ids.at(i)});
        });
        ASSERT_TRUE(stored.ok() && stored.value());
        const QVariantMap &done = *stored.value();
        EXPECT_EQ(done.value(QStringLiteral("length")).toLongLong(), lengths.at(i)) << "the content is kept whole";
        if (i == 0) {
            EXPECT_EQ(done.value(QStringLiteral("markdown_error")).toString(), ProcessingQueue::noTextMessage);
            continue;
        }
        EXPECT_EQ(done.value(QStringLiteral("processing_status")).toString(), QStringLiteral("failed"));
        EXPECT_EQ(done.value(QStringLiteral("markdown_error")).toString(),
                  MarkdownGeneratorError::inputTooLarge().description());
        EXPECT_EQ(done.value(QStringLiteral("processing_attempts")).toLongLong(), 0);
    }
}

TEST_F(ProcessingQueueTest, WithoutModelTheSourceCompletesAndTheBackfillAddsVectorsLater)
{
    addSource(a, QStringLiteral("모델 없이 정리되는 메모"));
    addSource(b, QString(), 1, [](Source &s) {
        s.content.reset();
        s.processingStatus = ProcessingStatus::completed; // nothing to index, ever
    });
    QSignalSpy posted(&platform::EventBus::instance(), &platform::EventBus::posted);

    queue().setMarkdownGenerator(std::make_shared<ScriptedGenerator>());
    settle();

    EXPECT_EQ(row(a).processingStatus, ProcessingStatus::completed);
    EXPECT_TRUE(keywordText(a).has_value());
    EXPECT_EQ(embeddingCount(a), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(processedEvents(posted), 1);

    installModel();
    queue().backfillEmbeddings().waitForFinished();
    EXPECT_GE(embeddingCount(a), 1);
    EXPECT_EQ(embeddingCount(b), 0);
    EXPECT_FALSE(keywordText(b).has_value());
}

// Every processing pass ends with a backfill, so a missing model used to be logged by each of
// them: three times in every start.
TEST_F(ProcessingQueueTest, AMissingModelIsLoggedOnceHoweverManyBackfillsRun)
{
    LogCapture log;
    addSource(a, QStringLiteral("모델 없이 정리되는 메모"));
    queue().setMarkdownGenerator(std::make_shared<ScriptedGenerator>());
    settle();
    for (int i = 0; i < 2; ++i)
        queue().backfillEmbeddings().waitForFinished();

    EXPECT_EQ(log.lines().filter(QStringLiteral("Embedding model not available for batch: ")).size(), 1)
        << log.lines().join('\n').toStdString();
    installModel();
    queue().backfillEmbeddings().waitForFinished();
    EXPECT_GE(embeddingCount(a), 1);
}

// ---- Failures ---------------------------------------------------------------------------------

TEST_F(ProcessingQueueTest, ServerDownAtTheThirdAttemptWaitsWithoutCountingIt)
{
    quorlin::test::ClosedPort closed;
    ASSERT_TRUE(closed.reserve(0));
    addSource(a, QStringLiteral("메모"), 0, [](Source &s) { s.processingAttempts = 2; });
    services::AIRoute route;
    route.endpoint = QUrl(closed.baseUrl() + QStringLiteral("/v1/chat/completions"));
    route.authorize = services::AIRoute::ownKeyAuthorization(QStringLiteral("sk-test"));

    queue().setMarkdownGenerator(std::make_shared<NoteGenerator>(route, locations()));
    settle();

    const Source waiting = row(a);
    EXPECT_EQ(waiting.processingStatus, ProcessingStatus::pending);
    EXPECT_EQ(waiting.markdownStatus, MarkdownStatus::pending);
    EXPECT_EQ(waiting.processingAttempts, 2);
    EXPECT_EQ(waiting.markdownError, QStringLiteral("네트워크가 끊겨 정리본을 만들지 못했어요."));
    EXPECT_EQ(queue().state().temporaryFailures.value(a), 0);
    EXPECT_EQ(m_calls.waitingCount(), 1); // the back-off timer waits for the server
}

TEST_F(ProcessingQueueTest, EveryFailureCountsAProcessFailedEventWhenUsageIsOn)
{
    quorlin::test::ScopedTestGuardOff live;
    const auto counters = services::UsageStats::inSupportFolder(locations().supportDirectory());
    services::UsageStats &stats = *counters;
    m_recordUsage = stats.recorder();
    addSource(a, QStringLiteral("메모"));
    auto generator = std::make_shared<ScriptedGenerator>();
    generator->failAlways({a}, offline()); // waiting failures count too
    queue().setMarkdownGenerator(generator).waitForFinished();
    queue().kick().waitForFinished();
    platform::Settings::setValue(QStringLiteral("usageStats.enabled"), false);
    queue().kick().waitForFinished();

    int recorded = 0;
    stats.waitForRecorded();
    for (const QJsonObject &day : stats.loadAllDays())
        recorded += day.value(QStringLiteral("process_failed")).toInt();
    EXPECT_EQ(recorded, 2);
    EXPECT_EQ(generator->calls().size(), 3);
}

TEST_F(ProcessingQueueTest, PayloadTooLargeUsesAnAttemptEachTimeAndFailsOnTheThird)
{
    addSource(a, QStringLiteral("아주 긴 메모"));
    for (int i = 0; i < 3; ++i)
        m_server.enqueueChat(quorlin::test::FakeOpenAIServer::jsonError(413, QStringLiteral("too big"),
                                                                         QStringLiteral("payload_too_large")));
    LogCapture log;
    queue().setMarkdownGenerator(realGenerator()).waitForFinished();
    EXPECT_EQ(row(a).processingStatus, ProcessingStatus::pending);
    EXPECT_EQ(row(a).processingAttempts, 1);
    queue().kick().waitForFinished();
    queue().kick().waitForFinished();
    settle();

    const Source failed = row(a);
    EXPECT_EQ(m_server.chatRequests().size(), 3);
    EXPECT_EQ(failed.processingStatus, ProcessingStatus::failed);
    EXPECT_EQ(failed.markdownStatus, MarkdownStatus::failed);
    EXPECT_EQ(failed.processingAttempts, 3);
    ASSERT_TRUE(failed.markdownError.has_value());
    EXPECT_FALSE(failed.markdownError->isEmpty());
    EXPECT_EQ(log.count(QStringLiteral("[Quorlin] Source ") + a + QStringLiteral(" marked as failed after 3 attempts")), 1);
    // A failed source is no longer waited for.
    EXPECT_EQ(m_calls.waitingCount(), 0);
}

TEST_F(ProcessingQueueTest, SixTimeOutsInARowGiveTheAttemptBackFiveTimes)
{
    addSource(a, QStringLiteral("메모"));
    auto generator = std::make_shared<ScriptedGenerator>();
    for (int i = 0; i < 6; ++i)
        generator->enqueue(fail(timedOut()));
    LogCapture log;

    queue().setMarkdownGenerator(generator).waitForFinished();
    for (int i = 1; i < 6; ++i) {
        EXPECT_EQ(row(a).processingAttempts, 0) << i;
        EXPECT_EQ(queue().state().temporaryFailures.value(a), i);
        queue().kick().waitForFinished();
    }
    settle();

    const Source judged = row(a);
    EXPECT_EQ(generator->calls().size(), 6);
    EXPECT_EQ(log.count(QStringLiteral("[Quorlin] Source ") + a + QStringLiteral(": 일시적 실패 6회 — 더는 되돌리지 않는다")), 1);
    EXPECT_EQ(judged.processingAttempts, 1);
    EXPECT_EQ(judged.processingStatus, ProcessingStatus::pending);
    EXPECT_EQ(judged.markdownError, QStringLiteral("네트워크가 끊겨 정리본을 만들지 못했어요."));
}

TEST_F(ProcessingQueueTest, ASuccessfulNoteClearsTheTemporaryCount)
{
    addSource(a, QStringLiteral("메모"));
    auto generator = std::make_shared<ScriptedGenerator>();
    generator->enqueue(fail(aiStatus(503)));
    queue().setMarkdownGenerator(generator).waitForFinished();
    EXPECT_EQ(queue().state().temporaryFailures.value(a), 1);
    queue().kick().waitForFinished();
    EXPECT_EQ(row(a).processingStatus, ProcessingStatus::completed);
    EXPECT_FALSE(queue().state().temporaryFailures.contains(a));
}

TEST_F(ProcessingQueueTest, WithoutGeneratorSourcesWaitUncountedAndNoTimerSpins)
{
    addSource(a, QStringLiteral("메모"));
    queue().kick().waitForFinished();

    EXPECT_EQ(row(a).processingStatus, ProcessingStatus::pending);
    EXPECT_EQ(row(a).processingAttempts, 0);
    EXPECT_EQ(m_calls.waitingCount(), 0);
    EXPECT_EQ(queue().state().retryRound, 0);

    auto generator = std::make_shared<ScriptedGenerator>();
    queue().setMarkdownGenerator(generator).waitForFinished();
    EXPECT_EQ(generator->calls(), QStringList{a});
    EXPECT_EQ(row(a).processingStatus, ProcessingStatus::completed);
}

// ---- Passes and back-off ------------------------------------------------------------------------

// Regression: the ten oldest pending sources all failing used to end the pass before the ones
// behind them were tried.
TEST_F(ProcessingQueueTest, PassTriesSourcesBehindTenThatFailedInIt)
{
    QStringList failing;
    for (int i = 0; i < 12; ++i) {
        addSource(sourceId(i), QStringLiteral("메모 %1").arg(i), i);
        if (i < 10)
            failing.append(sourceId(i));
    }
    auto generator = std::make_shared<ScriptedGenerator>();
    generator->failAlways(failing, aiStatus(500));

    queue().setMarkdownGenerator(generator).waitForFinished();

    QStringList expected;
    for (int i = 0; i < 12; ++i)
        expected.append(sourceId(i));
    EXPECT_EQ(generator->calls(), expected); // each once, oldest first
    EXPECT_EQ(row(sourceId(10)).processingStatus, ProcessingStatus::completed);
    EXPECT_EQ(row(sourceId(11)).processingStatus, ProcessingStatus::completed);
    EXPECT_EQ(row(sourceId(0)).processingStatus, ProcessingStatus::pending);
}

TEST_F(ProcessingQueueTest, KickWhilePassRunsAsksForExactlyOneMorePass)
{
    addSource(a, QStringLiteral("메모"));
    auto generator = std::make_shared<ScriptedGenerator>();
    generator->failAlways({a}, offline());
    queue().setMarkdownGenerator(generator);
    queue().kick();
    queue().kick().waitForFinished();
    settle();

    // One pass for the generator, at most one more for the kicks made while it ran.
    EXPECT_LE(generator->calls().size(), 3);
    EXPECT_GE(generator->calls().size(), 2);
    EXPECT_FALSE(queue().state().isProcessing);
}

TEST_F(ProcessingQueueTest, BackOffDoublesToItsCapAndResets)
{
    addSource(a, QStringLiteral("메모"));
    auto generator = std::make_shared<ScriptedGenerator>();
    generator->failAlways({a}, offline());
    queue().setMarkdownGenerator(generator).waitForFinished();
    ASSERT_EQ(generator->calls().size(), 1);

    const QList<int> delays = {120, 240, 480, 960, 1800, 1800};
    for (int i = 0; i < delays.size(); ++i) {
        const qsizetype before = generator->calls().size();
        m_calls.advance(std::chrono::seconds(delays[i]) - 1ms);
        settle();
        EXPECT_EQ(generator->calls().size(), before) << "early at step " << i;
        m_calls.advance(1ms);
        settle();
        EXPECT_EQ(generator->calls().size(), before + 1) << "late at step " << i;
    }
    EXPECT_EQ(queue().state().retryRound, 7);

    // retry resets the step: the next wait is 120 s again.
    queue().retry(a).waitForFinished();
    settle();
    EXPECT_EQ(queue().state().retryRound, 1);
    const qsizetype before = generator->calls().size();
    m_calls.advance(120s);
    settle();
    EXPECT_EQ(generator->calls().size(), before + 1);

    // A pass that leaves nothing pending disarms the timer and resets the step.
    generator->failAlways({}, offline());
    queue().kick().waitForFinished();
    EXPECT_EQ(row(a).processingStatus, ProcessingStatus::completed);
    EXPECT_EQ(queue().state().retryRound, 0);
    EXPECT_EQ(m_calls.waitingCount(), 0);
}

// A full disk: the start of a source cannot be written, so nothing is sent (the note could not
// be stored, and the attempt would never count). The queue waits for its back-off timer and
// goes on once writing works again.
TEST_F(ProcessingQueueTest, AQueueThatCannotWriteSendsNothingAndGoesOnOnceWritesWork)
{
    addSource(a, QStringLiteral("첫 메모"));
    addSource(b, QStringLiteral("둘째 메모"), 1);
    execute(QStringLiteral("CREATE TRIGGER disk_full BEFORE UPDATE ON source "
                           "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
    auto generator = std::make_shared<ScriptedGenerator>();
    queue().setMarkdownGenerator(generator).waitForFinished();
    settle();
    EXPECT_TRUE(generator->calls().isEmpty());
    EXPECT_EQ(storageReports(), QList<bool>{true});
    EXPECT_EQ(row(a).processingStatus, ProcessingStatus::pending);
    EXPECT_EQ(row(a).processingAttempts, 0);
    // The retry timer tries again, still without sending anything while writes fail.
    EXPECT_EQ(queue().state().retryRound, 1);
    m_calls.advance(120s);
    settle();
    EXPECT_TRUE(generator->calls().isEmpty());

    execute(QStringLiteral("DROP TRIGGER disk_full"));
    m_calls.advance(240s);
    settle();
    EXPECT_EQ(generator->calls(), (QStringList{a, b}));
    EXPECT_EQ(storageReports(), (QList<bool>{true, false}));
    EXPECT_EQ(row(a).processingStatus, ProcessingStatus::completed);
    EXPECT_EQ(row(b).processingStatus, ProcessingStatus::completed);
}

// The pause carries its cause: another program holding the database is told as a lock (it ends
// by itself), any other failed write (a full disk) as a write that failed; writes that work
// again end the pause.
TEST_F(ProcessingQueueTest, APauseSaysWhetherALockOrAFailedWriteStoppedIt)
{
    using Block = ProcessingQueue::StorageBlock;
    const struct {
        const char *what;
        Block told;
    } cases[] = {{"another program writing", Block::locked}, {"a full disk", Block::writeFailed}};
    int made = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_queue.reset();
        m_storageReports.clear();
        const QString id = QStringLiteral("source-%1").arg(++made);
        addSource(id, QStringLiteral("멈춘 동안의 메모"));
        auto generator = std::make_shared<ScriptedGenerator>();
        {
            std::optional<quorlin::test::StorageFailure> lock;
            if (c.told == Block::locked)
                lock.emplace(db(), quorlin::test::StorageFailure::Kind::locked);
            else
                execute(QStringLiteral("CREATE TRIGGER disk_full BEFORE UPDATE ON source "
                                       "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
            queue().setMarkdownGenerator(generator).waitForFinished();
            settle();
            EXPECT_TRUE(generator->calls().isEmpty());
            EXPECT_EQ(storageBlocks(), (QList<std::optional<Block>>{c.told}));
            if (c.told != Block::locked)
                execute(QStringLiteral("DROP TRIGGER disk_full"));
        }
        queue().kick().waitForFinished();
        settle();
        EXPECT_EQ(generator->calls(), QStringList{id});
        EXPECT_EQ(storageBlocks(), (QList<std::optional<Block>>{c.told, std::nullopt}));
        EXPECT_EQ(row(id).processingStatus, ProcessingStatus::completed);
    }
}

// Another program's lock ends by itself, usually within seconds: a queue paused for one tries
// again every few seconds and goes on soon after the lock ends, without stretching the back-off.
// A failed write of another kind (a full disk) waits for the back-off.
TEST_F(ProcessingQueueTest, APauseForALockEndsSoonAfterTheLock)
{
    using Block = ProcessingQueue::StorageBlock;
    int made = 0;
    for (const Block block : {Block::locked, Block::writeFailed}) {
        SCOPED_TRACE(block == Block::locked ? "another program writing" : "a full disk");
        reopenDatabase(200ms);
        const QString id = sourceId(++made);
        addSource(id, QStringLiteral("멈춘 동안의 메모"));
        std::unique_ptr<quorlin::test::HeldLock> lock;
        if (block == Block::locked) {
            lock = std::make_unique<quorlin::test::HeldLock>(locations().databaseFile(),
                                                            quorlin::test::HeldLock::Kind::write);
            ASSERT_TRUE(lock->isHeld()) << lock->error().toStdString();
        } else {
            execute(QStringLiteral("CREATE TRIGGER disk_full BEFORE UPDATE ON source "
                                   "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
        }
        auto generator = std::make_shared<ScriptedGenerator>();
        queue().setMarkdownGenerator(generator).waitForFinished();
        settle();
        ASSERT_EQ(storageBlocks(), QList<std::optional<Block>>{block});
        if (lock) {
            // Still held: each short wait tries again, and none of them counts as a back-off step.
            for (int i = 0; i < 3; ++i) {
                m_calls.advance(ProcessingQueue::lockRetryDelay);
                settle();
            }
            EXPECT_TRUE(generator->calls().isEmpty());
            EXPECT_EQ(queue().state().retryRound, 0);
            lock->release();
        } else {
            execute(QStringLiteral("DROP TRIGGER disk_full"));
        }

        m_calls.advance(ProcessingQueue::lockRetryDelay);
        settle();
        if (block != Block::locked) {
            EXPECT_TRUE(generator->calls().isEmpty()) << "a full disk waits for the back-off";
            m_calls.advance(ProcessingQueue::retryDelay(0));
            settle();
        }
        EXPECT_EQ(generator->calls(), QStringList{id});
        EXPECT_EQ(storageBlocks(), (QList<std::optional<Block>>{block, std::nullopt}));
        EXPECT_EQ(row(id).processingStatus, ProcessingStatus::completed);
        EXPECT_EQ(queue().state().retryRound, 0);
    }
}

// A remake runs outside any pass, so when another program's lock kept its note from being stored
// no pass end armed the retry: the pause, and the memo's "정리하는 중…", lasted until something
// else kicked the queue. The kept note is stored soon after the lock ends, also over a note the
// user had edited (the remake was asked over it; the replaced text stays as a revision, and the
// refused tries leave no snapshot of their own).
TEST_F(ProcessingQueueTest, ARemakeMetByALockIsStoredSoonAfterTheLock)
{
    using Block = ProcessingQueue::StorageBlock;
    const struct {
        const char *what;
        bool handEdited;
        bool fromScratch;
    } cases[] = {{"a remake", false, false},
                 {"a remake over the user's own note", true, false},
                 {"a note rebuilt from scratch", false, true}};
    int made = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        reopenDatabase(200ms);
        const QString id = sourceId(++made);
        addSource(id, QStringLiteral("고친 메모"));
        auto generator = std::make_shared<ScriptedGenerator>();
        generator->enqueue(plainNote(QStringLiteral("처음 정리")));
        generator->enqueue(plainNote(QStringLiteral("다시 정리")));
        queue().setMarkdownGenerator(generator).waitForFinished();
        settle();
        ASSERT_EQ(row(id).processingStatus, ProcessingStatus::completed);
        if (c.handEdited)
            execute(QStringLiteral("UPDATE source SET markdown_edited = 1 WHERE id = '%1'").arg(id));

        std::unique_ptr<quorlin::test::HeldLock> lock;
        // The other program starts writing while the new note is being generated.
        generator->during = [&](const Source &, const MarkdownGenerator::ProgressHandler &) {
            lock = std::make_unique<quorlin::test::HeldLock>(locations().databaseFile(),
                                                            quorlin::test::HeldLock::Kind::write);
        };
        (c.fromScratch ? queue().regenerate(id) : queue().reprocess(id)).waitForFinished();
        settle();
        ASSERT_TRUE(lock && lock->isHeld());
        ASSERT_EQ(queue().state().heldNotes, QStringList{id});
        EXPECT_EQ(storageBlocks(), QList<std::optional<Block>>{Block::locked});
        EXPECT_TRUE(queue().state().isRetryArmed) << "nothing else would end the pause";

        lock->release();
        m_calls.advance(ProcessingQueue::lockRetryDelay);
        settle();
        EXPECT_EQ(generator->calls(), (QStringList{id, id})) << "the kept answer is never asked for again";
        EXPECT_EQ(queue().state().heldNotes, QStringList());
        EXPECT_EQ(storageBlocks(), (QList<std::optional<Block>>{Block::locked, std::nullopt}));
        EXPECT_FALSE(queue().state().isRetryArmed);
        const Source stored = row(id);
        EXPECT_EQ(stored.processingStatus, ProcessingStatus::completed);
        EXPECT_FALSE(stored.markdownEdited);
        EXPECT_EQ(stored.loadMarkdown(locations()), plainNote(QStringLiteral("다시 정리")).markdown);
        EXPECT_EQ(revisionCount(id), 1);
        const QDir snapshots(QDir(locations().noteRevisionsDirectory()).filePath(id));
        EXPECT_EQ(snapshots.entryList({QStringLiteral("*.md")}, QDir::Files).size(), 1);
        lock.reset();
    }
}

TEST(ProcessingQueueDelay, FollowsTheDoublingWithItsCap)
{
    const std::vector<std::pair<int, int>> cases = {{0, 120}, {1, 240}, {2, 480}, {3, 960}, {4, 1800}, {9, 1800}};
    for (const auto &[round, seconds] : cases)
        EXPECT_EQ(ProcessingQueue::retryDelay(round).count(), seconds) << round;
}

TEST_F(ProcessingQueueTest, NetworkReturningWakesTheQueueOnce)
{
    addSource(a, QStringLiteral("메모"));
    auto generator = std::make_shared<ScriptedGenerator>();
    generator->failAlways({a}, offline());
    m_startOnline = false;
    queue().setMarkdownGenerator(generator).waitForFinished();
    queue().startNetworkMonitor();
    queue().startNetworkMonitor();
    EXPECT_EQ(m_monitorsMade, 1);
    settle();
    EXPECT_FALSE(queue().state().wasOnline);
    EXPECT_EQ(queue().state().retryRound, 1);
    const qsizetype before = generator->calls().size();
    LogCapture log;

    m_monitor->report(true);
    settle();
    m_monitor->report(true);
    settle();

    EXPECT_EQ(log.count(QStringLiteral("[Quorlin] Network back — retrying pending sources")), 1);
    EXPECT_EQ(generator->calls().size(), before + 1);
    EXPECT_TRUE(queue().state().wasOnline);
    EXPECT_EQ(queue().state().retryRound, 1); // reset, then raised by the pass's own timer
}

// ---- Recovery, retry, stop ------------------------------------------------------------------------

TEST_F(ProcessingQueueTest, RecoveryPutsInterruptedSourcesBackOrFailsThem)
{
    const auto interrupted = [](qint64 attempts) {
        return [attempts](Source &s) {
            s.processingStatus = ProcessingStatus::processing;
            s.markdownStatus = MarkdownStatus::processing;
            s.processingAttempts = attempts;
            s.markdownProgressDone = 2;
            s.markdownProgressTotal = 5;
        };
    };
    addSource(a, QStringLiteral("둘째 시도에 멈춤"), 0, interrupted(2));
    addSource(b, QStringLiteral("셋째 시도에 멈춤"), 1, interrupted(3));
    LogCapture log;

    queue().recoverInterruptedSources().waitForFinished();

    const Source back = row(a);
    EXPECT_EQ(back.processingStatus, ProcessingStatus::pending);
    EXPECT_EQ(back.markdownStatus, MarkdownStatus::pending);
    EXPECT_EQ(back.processingAttempts, 2);
    EXPECT_FALSE(back.markdownProgressDone.has_value());
    EXPECT_FALSE(back.markdownProgressTotal.has_value());
    const Source failed = row(b);
    EXPECT_EQ(failed.processingStatus, ProcessingStatus::failed);
    EXPECT_EQ(failed.markdownError, ProcessingQueue::crashMessage);
    EXPECT_EQ(log.count(QStringLiteral("[Quorlin] Recovered 2 interrupted source(s)")), 1);

    // The recovered source is then done once: one note, one set of vectors, one keyword row.
    installModel();
    queue().setMarkdownGenerator(std::make_shared<ScriptedGenerator>()).waitForFinished();
    settle();
    EXPECT_EQ(row(a).processingStatus, ProcessingStatus::completed);
    EXPECT_EQ(row(a).processingAttempts, 3);
    EXPECT_EQ(QDir(locations().notesDirectory()).entryList(QDir::Files).size(), 1);
    const QList<qint64> indexes = chunkIndexes(a);
    EXPECT_FALSE(indexes.isEmpty());
    for (qsizetype i = 0; i < indexes.size(); ++i)
        EXPECT_EQ(indexes[i], i);
}

TEST_F(ProcessingQueueTest, RetryStartsAFailedSourceAfreshKeepingItsProgress)
{
    addSource(a, QStringLiteral("메모"), 0, [](Source &s) {
        s.processingStatus = ProcessingStatus::failed;
        s.markdownStatus = MarkdownStatus::failed;
        s.processingAttempts = 3;
        s.markdownError = QStringLiteral("실패");
        s.markdownProgressDone = 1;
        s.markdownProgressTotal = 4;
    });

    queue().retry(a).waitForFinished();
    queue().retry(QStringLiteral("없는 아이디")).waitForFinished();

    const Source fresh = row(a);
    EXPECT_EQ(fresh.processingStatus, ProcessingStatus::pending);
    EXPECT_EQ(fresh.markdownStatus, MarkdownStatus::pending);
    EXPECT_EQ(fresh.processingAttempts, 0);
    EXPECT_FALSE(fresh.markdownError.has_value());
    EXPECT_EQ(fresh.markdownProgressDone, 1);
    EXPECT_EQ(fresh.markdownProgressTotal, 4);
}

TEST_F(ProcessingQueueTest, ClosingTheDatabaseStopsTheQueueMidRequest)
{
    addSource(a, QStringLiteral("메모"));
    quorlin::test::ScriptedReply held = quorlin::test::ScriptedReply::json(200, "{}");
    held.stallBeforeAnswer = true;
    m_server.enqueueChat(held);
    queue().registerStopHook(*m_database);
    QFuture<void> drive = queue().setMarkdownGenerator(realGenerator());
    while (m_server.chatRequests().isEmpty())
        QThread::msleep(5);

    m_database->close(); // returns only once the queue has stopped
    drive.waitForFinished();
    m_server.releaseStalls();

    EXPECT_TRUE(queue().kick().isFinished());
    // The interrupted attempt was given back before the database closed.
    auto reopened = storage::AppDatabase::open(locations().databaseFile());
    ASSERT_TRUE(reopened.ok());
    m_database = std::move(reopened).value();
    EXPECT_EQ(row(a).processingStatus, ProcessingStatus::pending);
    EXPECT_EQ(row(a).processingAttempts, 0);
}

// A stop while a source's picture is being read ends the reading: the quit, which waits for the
// queue, does not wait for a whole page of recognition (seconds on a large screenshot, more on a
// busy machine). The memo waits for the next start as it was, unread, its attempt given back,
// and nothing was sent. Before, the reading was handed no stop, and a quit with the screenshot
// popup open (whose picture the quit stores) took seconds.
TEST_F(ProcessingQueueTest, AStopEndsThePictureBeingRead)
{
    addSource(a, QString(), 0, [](Source &s) {
        s.type = storage::SourceType::screenshot;
        s.content.reset();
        s.screenshotPath = QStringLiteral("raw/screenshots/a.png");
    });
    // Shared with the queue's thread, which may outlive the test's body when an assertion fails.
    const auto reading = std::make_shared<QSemaphore>();
    const auto stopSeen = std::make_shared<std::atomic_bool>(false);
    m_readImage = [reading, stopSeen](const Source &, const services::CancellationToken &stop) -> std::optional<QString> {
        reading->release();
        // A page as long as the test's patience: only the queue's stop ends it sooner.
        const QDeadlineTimer patience(60s);
        while (!stop.isCancelled() && !patience.hasExpired())
            QThread::msleep(5);
        *stopSeen = stop.isCancelled();
        return std::nullopt;
    };
    queue().setMarkdownGenerator(realGenerator());
    ASSERT_TRUE(reading->tryAcquire(1, 60000));

    queue().stop();

    EXPECT_TRUE(*stopSeen);
    const Source stopped = row(a);
    EXPECT_EQ(stopped.processingStatus, ProcessingStatus::pending);
    EXPECT_EQ(stopped.processingAttempts, 0);
    EXPECT_EQ(stopped.ocrText, std::nullopt);
    EXPECT_TRUE(m_server.chatRequests().isEmpty());
}

TEST_F(ProcessingQueueTest, QueueDestroyedBeforeTheDatabaseLeavesAHarmlessHook)
{
    queue().registerStopHook(*m_database);
    m_queue.reset();
    m_database->close();
    // The hook of the gone queue neither blocked nor broke the close: the database is closed.
    EXPECT_FALSE(m_database->dbQueue().read([](storage::SqlConnection &) { return 0; }).ok());
}

// ---- Indexing ------------------------------------------------------------------------------------

QString longText()
{
    QStringList lines;
    for (int i = 0; i < 80; ++i)
        lines.append(QStringLiteral("%1번째 줄: 회의 일정과 계약 조건, 다음 분기 예산을 함께 검토한다.").arg(i));
    return lines.join(QLatin1Char('\n'));
}

// Regression: a failure while saving the new vectors used to leave the source with only the rows
// saved before it.
TEST_F(ProcessingQueueTest, FailedVectorReplacementKeepsTheOldRowsWhole)
{
    installModel();
    addSource(a, longText());
    queue().setMarkdownGenerator(std::make_shared<ScriptedGenerator>()).waitForFinished();
    settle();
    const qint64 before = embeddingCount(a);
    ASSERT_GE(before, 2);
    execute(QStringLiteral("CREATE TRIGGER refuse_second_chunk BEFORE INSERT ON embedding "
                           "WHEN NEW.chunk_index = 1 BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    LogCapture log;

    queue().reindex(a).waitForFinished();

    EXPECT_EQ(embeddingCount(a), before);
    const QList<qint64> indexes = chunkIndexes(a);
    for (qsizetype i = 0; i < indexes.size(); ++i)
        EXPECT_EQ(indexes[i], i);
    EXPECT_EQ(log.lines().filter(QStringLiteral("[Quorlin] Embedding failed for source ") + a).size(), 1);
}

// Regression: sources whose rows were left incomplete were never embedded again.
TEST_F(ProcessingQueueTest, BackfillRepairsIncompleteRows)
{
    installModel();
    addSource(a, longText());
    queue().setMarkdownGenerator(std::make_shared<ScriptedGenerator>()).waitForFinished();
    settle();
    const qint64 whole = embeddingCount(a);
    ASSERT_GE(whole, 2);
    execute(QStringLiteral("DELETE FROM embedding WHERE chunk_index = 0"));

    queue().backfillEmbeddings().waitForFinished();

    EXPECT_EQ(embeddingCount(a), whole);
    EXPECT_EQ(chunkIndexes(a).first(), 0);
}

// Another program writing the database while a note's answer arrives: let go within the wait,
// the note is stored at once; held past it, the paid answer is kept, the queue pauses, and the
// retry stores it once the lock is gone, without asking for the note again.
TEST_F(ProcessingQueueTest, ANoteMetByALockIsStoredWithoutAskingTwice)
{
    for (const bool heldPastTheWait : {false, true}) {
        SCOPED_TRACE(heldPastTheWait ? "held past the wait" : "let go within the wait");
        reopenDatabase(heldPastTheWait ? 200ms : storage::SqlConnection::defaultLockWait);

        addSource(a, QStringLiteral("잠긴 동안 정리"));
        auto generator = std::make_shared<ScriptedGenerator>();
        generator->enqueue(plainNote(QStringLiteral("값을 치른 정리")));
        std::unique_ptr<quorlin::test::HeldLock> lock;
        // The other program starts writing while the note is being generated.
        generator->during = [&](const Source &, const MarkdownGenerator::ProgressHandler &) {
            lock = std::make_unique<quorlin::test::HeldLock>(locations().databaseFile(),
                                                            quorlin::test::HeldLock::Kind::write);
            if (!heldPastTheWait)
                lock->releaseAfter(500ms);
        };
        queue().setMarkdownGenerator(generator).waitForFinished();
        settle();

        if (heldPastTheWait) {
            EXPECT_EQ(queue().state().heldNotes, QStringList{a});
            EXPECT_EQ(storageBlocks(), QList<std::optional<ProcessingQueue::StorageBlock>>{ProcessingQueue::StorageBlock::locked});
            EXPECT_TRUE(queue().state().isRetryArmed);
            lock->release();
            m_calls.advance(120s);
            settle();
        }
        EXPECT_EQ(generator->calls(), QStringList{a}) << "the answer is never asked for twice";
        EXPECT_EQ(queue().state().heldNotes, QStringList());
        const Source stored = row(a);
        EXPECT_EQ(stored.processingStatus, ProcessingStatus::completed);
        EXPECT_EQ(stored.title, QStringLiteral("값을 치른 정리"));
        EXPECT_EQ(stored.loadMarkdown(locations()), plainNote(QStringLiteral("값을 치른 정리")).markdown);
        EXPECT_EQ(storageReports(), heldPastTheWait ? (QList<bool>{true, false}) : QList<bool>{});
        lock.reset();
    }
}

// One paid request is one attempt: the answer met another program's write lock, so it was kept
// and its give-back could not be written either; storing it once the lock has gone counts
// nothing more. (It used to count again: "completed/2" after one request, and with three
// attempts one more failure failed a memo asked for twice.)
TEST_F(ProcessingQueueTest, AKeptNoteCountsItsOneRequestOnce)
{
    m_queue.reset();
    m_database.reset();
    storage::SqlConnection::setLockWait(200ms);
    auto opened = storage::AppDatabase::open(locations().databaseFile());
    storage::SqlConnection::setLockWait(storage::SqlConnection::defaultLockWait);
    ASSERT_TRUE(opened.ok());
    m_database = std::move(opened).value();
    addSource(a, QStringLiteral("잠긴 동안 정리"));
    quorlin::test::ScriptedReply answer = noteReply(QStringLiteral("값을 치른 정리"), QStringLiteral("# 값을 치른 정리"));
    answer.stallBeforeAnswer = true;
    m_server.enqueueChat(answer);

    // The request waits at the server while the other program takes its lock.
    const auto releaseAtEnd = qScopeGuard([this] { m_server.releaseStalls(); });
    (void)queue().setMarkdownGenerator(realGenerator());
    ASSERT_TRUE(quorlin::test::processEventsUntil([this] { return m_server.chatRequests().size() == 1; }));
    ASSERT_EQ(row(a).processingAttempts, 1);
    auto lock = std::make_unique<quorlin::test::HeldLock>(locations().databaseFile(),
                                                          quorlin::test::HeldLock::Kind::write);
    ASSERT_TRUE(lock->isHeld()) << lock->error().toStdString();
    m_server.releaseStalls();
    settle();
    ASSERT_EQ(queue().state().heldNotes, QStringList{a});
    lock->release();
    m_calls.advance(120s);
    settle();

    EXPECT_EQ(m_server.chatRequests().size(), 1);
    const Source stored = row(a);
    EXPECT_EQ(stored.processingStatus, ProcessingStatus::completed);
    EXPECT_EQ(stored.processingAttempts, 1);
    EXPECT_EQ(stored.loadMarkdown(locations()), QStringLiteral("# 값을 치른 정리"));
}

// A note paid for and kept because another program held the database is stored by the quit
// once the database takes it, with its keyword entry, and not asked for again; still refused, the
// source is left as it was with nothing half-written; erasing all local data (the database's
// stop hook) stores nothing.
TEST_F(ProcessingQueueTest, TheQuitStoresAKeptNoteTheDatabaseTakes)
{
    enum class End { quitOnceTheLockIsGone, quitUnderTheLock, erase };
    for (const End end : {End::quitOnceTheLockIsGone, End::quitUnderTheLock, End::erase}) {
        SCOPED_TRACE(static_cast<int>(end));
        m_queue.reset();
        m_database.reset();
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(locations().databaseFile() + QLatin1String(suffix));
        ASSERT_TRUE(QDir(locations().notesDirectory()).removeRecursively());
        const auto open = [this] {
            storage::SqlConnection::setLockWait(200ms);
            auto opened = storage::AppDatabase::open(locations().databaseFile());
            storage::SqlConnection::setLockWait(storage::SqlConnection::defaultLockWait);
            return opened;
        };
        auto opened = open();
        ASSERT_TRUE(opened.ok());
        m_database = std::move(opened).value();

        addSource(a, QStringLiteral("잠긴 동안 정리"));
        auto generator = std::make_shared<ScriptedGenerator>();
        const GeneratedNote note = plainNote(QStringLiteral("값을 치른 정리"));
        generator->enqueue(note);
        std::unique_ptr<quorlin::test::HeldLock> lock;
        generator->during = [&](const Source &, const MarkdownGenerator::ProgressHandler &) {
            lock = std::make_unique<quorlin::test::HeldLock>(locations().databaseFile(),
                                                            quorlin::test::HeldLock::Kind::write);
        };
        queue().registerStopHook(*m_database);
        queue().setMarkdownGenerator(generator).waitForFinished();
        settle();
        ASSERT_EQ(queue().state().heldNotes, QStringList{a});

        if (end != End::quitUnderTheLock)
            lock->release();
        if (end == End::erase) {
            m_database->close();
            auto reopened = open();
            ASSERT_TRUE(reopened.ok());
            m_database = std::move(reopened).value();
        } else {
            queue().stop();
        }
        lock.reset();

        EXPECT_EQ(generator->calls(), QStringList{a});
        const Source stored = row(a);
        if (end == End::quitOnceTheLockIsGone) {
            EXPECT_EQ(stored.processingStatus, ProcessingStatus::completed);
            EXPECT_EQ(stored.title, QStringLiteral("값을 치른 정리"));
            EXPECT_EQ(stored.loadMarkdown(locations()), note.markdown);
            EXPECT_TRUE(keywordText(a).has_value());
        } else {
            // As the lock left it (its give-back could not be written either): the next start's
            // recovery puts it back in the queue.
            EXPECT_EQ(stored.processingStatus, ProcessingStatus::processing);
            EXPECT_FALSE(stored.markdownPath.has_value());
            EXPECT_EQ(QDir(locations().notesDirectory()).entryList({QStringLiteral("*.md")}, QDir::Files),
                      QStringList());
        }
    }
}

// A backfill batch made only of rows that cannot be decoded is no end: the good rows behind
// them get their vectors.
TEST_F(ProcessingQueueTest, BackfillGoesPastRowsThatCannotBeDecoded)
{
    installModel();
    const std::pair<const char *, const char *> badColumns[] = {{"type", "hologram"}, {"captured_at", "not a time"}};
    int next = 0;
    for (const auto &[column, value] : badColumns) {
        SCOPED_TRACE(column);
        const auto completed = [](Source &source) {
            source.processingStatus = ProcessingStatus::completed;
            source.markdownStatus = MarkdownStatus::completed;
        };
        QStringList bad;
        for (int i = 0; i < SourceIndexer::backfillBatchSize; ++i) {
            bad.append(sourceId(++next));
            addSource(bad.last(), QStringLiteral("읽을 수 없는 행"), i, completed);
        }
        const QStringList good = {sourceId(++next), sourceId(++next)};
        for (const QString &id : good)
            addSource(id, QStringLiteral("임베딩이 필요한 메모 ") + id, 100, completed);
        execute(QStringLiteral("UPDATE source SET %1 = '%2' WHERE id IN ('%3')")
                    .arg(QLatin1String(column), QLatin1String(value), bad.join(QStringLiteral("','"))));

        queue().backfillEmbeddings().waitForFinished();

        for (const QString &id : good)
            EXPECT_GE(embeddingCount(id), 1) << id.toStdString();
    }
}

} // namespace
} // namespace quorlin::processing::test
