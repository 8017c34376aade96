// The file beside the database that keeps typed texts not stored yet sits in a folder other
// programs can write to, so whatever is found there is read as untrusted input: a link is never
// followed, a pipe or a device is never waited on or read, a cut or junk file is never dropped
// and overwritten. What cannot be read whole is set aside under a dated name and the user is told
// once; the texts typed meanwhile are kept and stored as ever. A text kept for a memo or a wiki
// page deleted meanwhile is logged and kept beside, never dropped. A path or a time in the file
// is taken only when it is sound, and a large file is stored in rounds that a quit can stop.
#include "app/memosaves.h"

#include "storage/databasequeue.h"
#include "storage/markdownfiles.h"
#include "storage/source.h"
#include "storage/sourcenotefiles.h"
#include "storage/sourcerepository.h"
#include "storage/sqlconnection.h"
#include "storage/wiki.h"
#include "storage/wikirepository.h"
#include "support/casenames.h"
#include "support/datarootfixture.h"
#include "support/eventpolls.h"
#include "support/heldlock.h"
#include "support/logcapture.h"
#include "support/manualdelayedcalls.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <ostream>

namespace quorlin::app {
namespace {

using namespace std::chrono_literals;
using quorlin::test::HeldLock;

const QString memoId = QStringLiteral("7B0E1D2C-0000-4000-8000-00000000F001");
const QString otherMemoId = QStringLiteral("7B0E1D2C-0000-4000-8000-00000000F002");
const QString deletedMemoId = QStringLiteral("7B0E1D2C-0000-4000-8000-00000000F0DE");
const QString deletedPageId = QStringLiteral("W-DELETED-MEANWHILE");
const QString outsideText = QStringLiteral("다른 프로그램의 파일");

// A kept texts file as an earlier run wrote it.
QByteArray keptFile(const QJsonObject &document)
{
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

QJsonObject memoDrafts(const QList<std::pair<QString, QString>> &texts)
{
    QJsonArray drafts;
    for (const auto &[id, text] : texts)
        drafts.append(QJsonObject{{QStringLiteral("memoId"), id}, {QStringLiteral("text"), text}});
    return {{QStringLiteral("drafts"), drafts}};
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

mode_t typeAt(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

class KeptDraftsFileTest : public quorlin::test::DataRootFixture {
protected:
    void SetUp() override
    {
        DataRootFixture::SetUp();
        ASSERT_TRUE(locations().ensureFolders().ok());
        m_db = quorlin::test::openMigratedTestDatabase(locations().supportDirectory());
        ASSERT_TRUE(m_db);
        m_sources = std::make_unique<storage::SourceRepository>(*m_db, locations());
        m_wikis = std::make_unique<storage::WikiRepository>(*m_db, locations());
        for (const QString &id : {memoId, otherMemoId})
            addMemo(id);
        writeBytes(outside(), outsideText.toUtf8());
    }
    void TearDown() override
    {
        letPipeReadersGo();
        m_saves.reset();
        m_wikis.reset();
        m_sources.reset();
        m_db.reset();
        DataRootFixture::TearDown();
    }

    QString draftFile() const { return MemoSaves::draftFileIn(locations().supportDirectory()); }
    // A file outside the support folder, which nothing may write.
    QString outside() const { return QDir(tempPath()).filePath(QStringLiteral("outside.txt")); }
    QByteArray outsideBytes() const { return readBytes(outside()); }

    void addMemo(const QString &id)
    {
        storage::Source memo;
        memo.id = id;
        memo.type = storage::SourceType::note;
        memo.content = QStringLiteral("처음");
        memo.capturedAt = memo.createdAt = QDateTime::currentDateTimeUtc();
        ASSERT_TRUE(m_db->write([&](storage::SqlConnection &db) { memo.save(db); }).ok());
    }
    QString content(const QString &id)
    {
        auto read = m_db->read([&](storage::SqlConnection &db) { return storage::SourceRepository::source(db, id); });
        return read.ok() && read.value() ? read.value()->content.value_or(QString()) : QStringLiteral("<none>");
    }

    // A start of the program's store; true once it has read the file and tried what it kept.
    bool start()
    {
        m_saves = std::make_unique<MemoSaves>(*m_sources, m_wikis.get(), draftFile(), &m_clock);
        m_noticeReady = std::make_unique<QSignalSpy>(m_saves.get(), &MemoSaves::unreadableNoticeReady);
        return settle();
    }
    // Until the store has handed back what it was asked; a read that waits on a pipe never
    // does, and is let go so the test fails instead of hanging.
    bool settle()
    {
        if (quorlin::test::processEventsUntil([this] { return !m_saves->isWorking(); }))
            return true;
        letPipeReadersGo();
        return false;
    }
    void letPipeReadersGo()
    {
        const int writer = ::open(QFile::encodeName(draftFile()).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    // The entries of the support folder kept beside the draft file under label.
    QStringList beside(const QString &label) const
    {
        return QDir(locations().supportDirectory())
            .entryList({MemoSaves::draftFileName + QStringLiteral(".") + label + QStringLiteral("-*")},
                       QDir::AllEntries | QDir::System | QDir::Hidden);
    }
    QString besidePath(const QString &name) const { return QDir(locations().supportDirectory()).filePath(name); }

    quorlin::test::ManualDelayedCalls m_clock;
    std::unique_ptr<storage::DatabaseQueue> m_db;
    std::unique_ptr<storage::SourceRepository> m_sources;
    std::unique_ptr<storage::WikiRepository> m_wikis;
    std::unique_ptr<MemoSaves> m_saves;
    std::unique_ptr<QSignalSpy> m_noticeReady;
};

// What an earlier run, another program or a damaged disk left at the draft file's place.
struct Found {
    const char *name;
    void (*make)(const QString &path, const QString &outside);
    // The memo texts of it that can still be read and are stored.
    QList<std::pair<QString, QString>> readable;
    friend void PrintTo(const Found &f, std::ostream *out) { *out << f.name; }
};

void symlinkTo(const QString &target, const QString &path)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
}

const Found founds[] = {
    {"a link to a file outside the folder", [](const QString &path, const QString &outside) { symlinkTo(outside, path); },
     {}},
    {"a named pipe",
     [](const QString &path, const QString &) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
     {}},
    {"a link to /dev/zero", [](const QString &path, const QString &) { symlinkTo(QStringLiteral("/dev/zero"), path); },
     {}},
    {"a cut file",
     [](const QString &path, const QString &) {
         const QByteArray whole = keptFile(memoDrafts({{otherMemoId, QStringLiteral("잘린 파일의 글")}}));
         writeBytes(path, whole.left(whole.size() - 7));
     },
     {}},
    {"junk", [](const QString &path, const QString &) { writeBytes(path, "\x7f" "ELF\x02\x01\x01 junk"); },
     {}},
    {"a file past the bound",
     [](const QString &path, const QString &) {
         writeBytes(path, keptFile(memoDrafts({{otherMemoId, QStringLiteral("큰 파일")}})));
         ASSERT_TRUE(QFile::resize(path, MemoSaves::draftFileByteLimit + 1)); // sparse: no room taken
     },
     {}},
    {"a file with one unreadable entry",
     [](const QString &path, const QString &) {
         QJsonObject document = memoDrafts({{otherMemoId, QStringLiteral("읽히는 글")}});
         QJsonArray drafts = document.value(QStringLiteral("drafts")).toArray();
         drafts.append(QJsonObject{{QStringLiteral("memoId"), memoId}, {QStringLiteral("text"), 42}});
         document.insert(QStringLiteral("drafts"), drafts);
         writeBytes(path, keptFile(document));
     },
     {{otherMemoId, QStringLiteral("읽히는 글")}}},
};

class UnreadableKeptDraftsTest : public KeptDraftsFileTest, public ::testing::WithParamInterface<Found> {};

TEST_P(UnreadableKeptDraftsTest, IsSetAsideToldOnceAndNothingElseIsLost)
{
    const Found &found = GetParam();
    found.make(draftFile(), outside());
    if (HasFatalFailure())
        return;
    const mode_t foundType = typeAt(draftFile());
    const QString foundTarget = QFileInfo(draftFile()).symLinkTarget();
    const auto fileHead = [](const QString &path) {
        QFile file(path);
        return std::pair(file.size(), file.open(QIODevice::ReadOnly) ? file.read(4096) : QByteArray());
    };
    const auto foundHead = foundType == S_IFREG ? fileHead(draftFile()) : std::pair(qint64(0), QByteArray());

    ASSERT_TRUE(start()) << "the start waited on what it found";
    // Set aside beside, as it was.
    const QStringList aside = beside(QStringLiteral("unreadable"));
    ASSERT_EQ(aside.size(), 1) << aside.join(' ').toStdString();
    const QString asidePath = besidePath(aside.first());
    EXPECT_EQ(typeAt(asidePath), foundType);
    EXPECT_EQ(QFileInfo(asidePath).symLinkTarget(), foundTarget);
    if (foundType == S_IFREG) {
        EXPECT_TRUE(fileHead(asidePath) == foundHead) << "the set-aside file changed";
    }
    EXPECT_EQ(typeAt(draftFile()), mode_t(0));
    // Told once.
    EXPECT_EQ(m_noticeReady->count(), 1);
    const std::optional<QString> notice = m_saves->takeUnreadableNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(*notice, QStringLiteral("저장하지 못한 글을 모아 둔 파일을 읽지 못해 옆에 따로 옮겨 두었어요: ") + asidePath);
    EXPECT_FALSE(m_saves->takeUnreadableNotice());
    // What could be read of it is stored.
    for (const auto &[id, text] : found.readable)
        EXPECT_EQ(content(id), text);

    // A text typed while another program holds the database is kept in a file of the program's
    // own, and nowhere else; the quit keeps it too.
    {
        HeldLock lock(m_db->path(), HeldLock::Kind::write);
        ASSERT_TRUE(lock.isHeld()) << lock.error().toStdString();
        m_saves->save(memoId, QStringLiteral("잠긴 동안 쓴 글"));
        ASSERT_TRUE(settle());
        EXPECT_EQ(m_saves->pendingText(memoId), QStringLiteral("잠긴 동안 쓴 글"));
        EXPECT_EQ(typeAt(draftFile()), mode_t(S_IFREG));
        m_saves.reset();
        EXPECT_EQ(typeAt(draftFile()), mode_t(S_IFREG));
    }
    EXPECT_EQ(content(memoId), QStringLiteral("처음"));
    EXPECT_EQ(outsideBytes(), outsideText.toUtf8()) << "a file outside the folder was written";

    // The next start stores it, and has nothing more to tell.
    ASSERT_TRUE(start());
    EXPECT_EQ(content(memoId), QStringLiteral("잠긴 동안 쓴 글"));
    EXPECT_EQ(typeAt(draftFile()), mode_t(0));
    EXPECT_EQ(m_noticeReady->count(), 0);
    EXPECT_FALSE(m_saves->takeUnreadableNotice());
    EXPECT_EQ(beside(QStringLiteral("unreadable")), aside);
    EXPECT_EQ(outsideBytes(), outsideText.toUtf8());
}

INSTANTIATE_TEST_SUITE_P(AtTheDraftFilesPlace, UnreadableKeptDraftsTest, ::testing::ValuesIn(founds),
                         quorlin::test::CaseNames());

// A file that reads whole is no news: nothing is set aside and nothing is told.
TEST_F(KeptDraftsFileTest, AReadableFileIsStoredWithoutANotice)
{
    writeBytes(draftFile(), keptFile(memoDrafts({{memoId, QStringLiteral("지난번 글")}})));
    ASSERT_TRUE(start());
    EXPECT_EQ(content(memoId), QStringLiteral("지난번 글"));
    EXPECT_EQ(typeAt(draftFile()), mode_t(0));
    EXPECT_TRUE(beside(QStringLiteral("unreadable")).isEmpty());
    EXPECT_EQ(m_noticeReady->count(), 0);
    EXPECT_FALSE(m_saves->takeUnreadableNotice());
}

// Texts kept for a memo and a wiki page that were deleted before the next start have nothing to
// be stored in: each is logged and kept beside the draft file, in its form, while the other
// texts are stored.
TEST_F(KeptDraftsFileTest, ATextForADeletedMemoOrPageIsLoggedAndKeptBeside)
{
    QJsonObject document = memoDrafts({{memoId, QStringLiteral("남은 메모의 글")},
                                       {deletedMemoId, QStringLiteral("지워진 메모의 글")}});
    document.insert(QStringLiteral("wikiPages"),
                    QJsonArray{QJsonObject{{QStringLiteral("wikiId"), deletedPageId},
                                           {QStringLiteral("text"), QStringLiteral("# 지워진 위키")}}});
    writeBytes(draftFile(), keptFile(document));
    quorlin::test::LogCapture log;
    ASSERT_TRUE(start());

    EXPECT_EQ(content(memoId), QStringLiteral("남은 메모의 글"));
    EXPECT_EQ(typeAt(draftFile()), mode_t(0));
    const QStringList kept = beside(QStringLiteral("orphaned"));
    ASSERT_EQ(kept.size(), 1);
    const QString keptPath = besidePath(kept.first());
    EXPECT_EQ(QFileInfo(keptPath).path(), QFileInfo(draftFile()).path());
    const QJsonObject orphans = QJsonDocument::fromJson(readBytes(keptPath)).object();
    EXPECT_EQ(orphans.value(QStringLiteral("drafts")).toArray(),
              (QJsonArray{QJsonObject{{QStringLiteral("memoId"), deletedMemoId},
                                      {QStringLiteral("text"), QStringLiteral("지워진 메모의 글")}}}));
    EXPECT_EQ(orphans.value(QStringLiteral("wikiPages")).toArray(),
              (QJsonArray{QJsonObject{{QStringLiteral("wikiId"), deletedPageId},
                                      {QStringLiteral("text"), QStringLiteral("# 지워진 위키")}}}));
    // Told in one line, however many there are.
    EXPECT_EQ(log.count(QStringLiteral("[Quorlin] 2 typed text(s) of memos or wiki pages deleted meanwhile are kept in %1")
                            .arg(keptPath)),
              1)
        << log.lines().join('\n').toStdString();
    // Kept beside, they are done with: the next start finds nothing to store.
    ASSERT_TRUE(start());
    EXPECT_EQ(beside(QStringLiteral("orphaned")), kept);
}

// The ids of the texts a kept texts file (or one kept beside it) lists, once each.
QStringList keptIds(const QString &path)
{
    QStringList ids;
    const QJsonObject document = QJsonDocument::fromJson(readBytes(path)).object();
    for (const char *array : {"drafts", "newMemos"})
        for (const QJsonValue &entry : document.value(QLatin1String(array)).toArray())
            ids.append(entry.toObject().value(QStringLiteral("memoId")).toString());
    return ids;
}

// Where a kept screenshot memo's file may be: a path another program or a damaged disk left in
// the file, made under the data root and leading to the file outside the folder.
struct KeptPath {
    const char *name;
    QString (*make)(const QString &dataRoot, const QString &outside);
    bool inside; // a file of the data folder: stored, and removed with its memo
    friend void PrintTo(const KeptPath &k, std::ostream *out) { *out << k.name; }
};

const KeptPath keptPaths[] = {
    {"a screenshot in its folder",
     [](const QString &dataRoot, const QString &) {
         writeBytes(QDir(dataRoot).filePath(QStringLiteral("raw/screenshots/shot.png")), "png");
         return QStringLiteral("raw/screenshots/shot.png");
     },
     true},
    {"an absolute path", [](const QString &, const QString &outside) { return outside; }, false},
    {"a path climbing out",
     [](const QString &dataRoot, const QString &outside) {
         return QStringLiteral("raw/screenshots/../../") + QDir(dataRoot).relativeFilePath(outside);
     },
     false},
    {"a link leading out",
     [](const QString &dataRoot, const QString &outside) {
         symlinkTo(outside, QDir(dataRoot).filePath(QStringLiteral("raw/screenshots/link.png")));
         return QStringLiteral("raw/screenshots/link.png");
     },
     false},
    {"a folder link leading out",
     [](const QString &dataRoot, const QString &outside) {
         symlinkTo(QFileInfo(outside).path(), QDir(dataRoot).filePath(QStringLiteral("raw/screenshots/away")));
         return QStringLiteral("raw/screenshots/away/") + QFileInfo(outside).fileName();
     },
     false},
};

class KeptScreenshotPathTest : public KeptDraftsFileTest, public ::testing::WithParamInterface<KeptPath> {};

// A kept screenshot memo is stored only when its file is inside the data folder; any other is
// set aside with the file as an entry that cannot be read, and the user is told. Whatever path a
// memo's row holds, deleting the memo removes nothing outside the folder. Before, the path was
// stored as it was, and deleting the memo deleted the file it named.
TEST_P(KeptScreenshotPathTest, IsStoredOnlyInsideTheDataFolderAndNoDeletionReachesOut)
{
    const KeptPath &kept = GetParam();
    const QString dataRoot = locations().dataRoot();
    const QString path = kept.make(dataRoot, outside());
    if (HasFatalFailure())
        return;
    const QString shotId = QStringLiteral("7B0E1D2C-0000-4000-8000-0000000050A7");
    const QString noteId = QStringLiteral("7B0E1D2C-0000-4000-8000-0000000050A8");
    const QJsonArray newMemos{
        QJsonObject{{QStringLiteral("memoId"), shotId},
                    {QStringLiteral("text"), QStringLiteral("스크린샷에 단 메모")},
                    {QStringLiteral("screenshot"), QJsonObject{{QStringLiteral("path"), path}}}},
        QJsonObject{{QStringLiteral("memoId"), noteId}, {QStringLiteral("text"), QStringLiteral("옆의 새 메모")}},
    };
    writeBytes(draftFile(), keptFile({{QStringLiteral("newMemos"), newMemos}}));
    ASSERT_TRUE(start());

    EXPECT_EQ(content(noteId), QStringLiteral("옆의 새 메모"));
    const auto row = [&] {
        auto read = m_db->read([&](storage::SqlConnection &db) { return storage::SourceRepository::source(db, shotId); });
        return read.ok() ? read.value() : std::nullopt;
    };
    const QStringList aside = beside(QStringLiteral("unreadable"));
    if (kept.inside) {
        ASSERT_TRUE(row());
        EXPECT_EQ(row()->screenshotPath, path);
        EXPECT_TRUE(aside.isEmpty());
    } else {
        EXPECT_FALSE(row()) << "stored with " << path.toStdString();
        EXPECT_EQ(aside.size(), 1);
        EXPECT_TRUE(!aside.isEmpty() && readBytes(besidePath(aside.first())).contains(shotId.toUtf8()));
        EXPECT_EQ(m_noticeReady->count(), 1);
    }
    EXPECT_EQ(outsideBytes(), outsideText.toUtf8());

    // A row that names the path all the same (an older one, or written by another program).
    if (!row()) {
        storage::Source memo;
        memo.id = shotId;
        memo.type = storage::SourceType::screenshot;
        memo.screenshotPath = path;
        memo.capturedAt = memo.createdAt = QDateTime::currentDateTimeUtc();
        ASSERT_TRUE(m_db->write([&](storage::SqlConnection &db) { memo.save(db); }).ok());
    }
    const auto deleted = storage::SourceNoteFiles(*m_sources).deleteMemo(shotId);
    ASSERT_TRUE(deleted.ok());
    EXPECT_TRUE(deleted.value());
    EXPECT_FALSE(row());
    EXPECT_EQ(outsideBytes(), outsideText.toUtf8()) << "the deletion reached outside the data folder";
    if (kept.inside) {
        EXPECT_FALSE(QFileInfo::exists(QDir(dataRoot).filePath(path))) << "the memo's own screenshot stayed";
    }
}

INSTANTIATE_TEST_SUITE_P(InTheKeptFile, KeptScreenshotPathTest, ::testing::ValuesIn(keptPaths),
                         quorlin::test::CaseNames());

// A kept capture time that no date can hold (out of range, not a number) dates the memo at its
// store, as a missing one does; a sound one is kept. Before, 1e300 was cast out of range and the
// memo was dated in the year -292275056.
TEST_F(KeptDraftsFileTest, AnUnsoundCaptureTimeDatesTheMemoAtItsStore)
{
    const QDateTime sound = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
    const struct {
        const char *name;
        QJsonValue capturedAt;
        bool kept; // the memo is dated at it
    } times[] = {
        {"a sound time", double(sound.toMSecsSinceEpoch()), true},
        {"1e300", 1e300, false},
        {"-1e300", -1e300, false},
        {"past the range of a 64-bit count", 1e19, false},
        {"past the year 9999", 9e15, false},
        {"a text", QStringLiteral("어제"), false},
    };
    QJsonArray newMemos;
    for (int i = 0; i < int(std::size(times)); ++i)
        newMemos.append(QJsonObject{{QStringLiteral("memoId"), QStringLiteral("7B0E1D2C-0000-4000-8000-0000000071%1").arg(i, 2, 10, QLatin1Char('0'))},
                                    {QStringLiteral("text"), QString::fromLatin1(times[i].name)},
                                    {QStringLiteral("capturedAt"), times[i].capturedAt}});
    writeBytes(draftFile(), keptFile({{QStringLiteral("newMemos"), newMemos}}));
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    ASSERT_TRUE(start());
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
    for (int i = 0; i < int(std::size(times)); ++i) {
        SCOPED_TRACE(times[i].name);
        const QString id = QStringLiteral("7B0E1D2C-0000-4000-8000-0000000071%1").arg(i, 2, 10, QLatin1Char('0'));
        auto read = m_db->read([&](storage::SqlConnection &db) { return storage::SourceRepository::source(db, id); });
        ASSERT_TRUE(read.ok() && read.value());
        const QDateTime captured = read.value()->capturedAt;
        if (times[i].kept) {
            EXPECT_EQ(captured, sound);
        } else {
            EXPECT_TRUE(captured >= before && captured <= after) << captured.toString(Qt::ISODateWithMs).toStdString();
        }
    }
    EXPECT_TRUE(beside(QStringLiteral("unreadable")).isEmpty());
}

// A kept texts file of 100 000 texts (1 000 of them for memos deleted meanwhile) is stored in
// rounds: a quit midway ends the round under way, each text stored has left the file and no text
// is stored twice; the next start stores the rest, and the texts of the deleted memos are told
// of in one line a start. Before, the quit waited until every text was stored, and a start cut
// short stored everything again.
TEST_F(KeptDraftsFileTest, ALargeFileIsStoredInRoundsThatAQuitStops)
{
    constexpr int count = 100000;
    const auto idOf = [](int i) { return QStringLiteral("7B0E1D2C-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')); };
    QJsonArray drafts;
    QJsonArray newMemos;
    QSet<QString> all;
    QSet<QString> ofDeletedMemos;
    for (int i = 0; i < count; ++i) {
        const QJsonObject entry{{QStringLiteral("memoId"), idOf(i)}, {QStringLiteral("text"), QStringLiteral("글 %1").arg(i)}};
        all.insert(idOf(i));
        if (i % 100 == 50) {
            drafts.append(entry);
            ofDeletedMemos.insert(idOf(i));
        } else {
            newMemos.append(entry);
        }
    }
    writeBytes(draftFile(), keptFile({{QStringLiteral("drafts"), drafts}, {QStringLiteral("newMemos"), newMemos}}));
    const auto storedIds = [&] {
        auto read = m_db->read([&](storage::SqlConnection &db) {
            QSet<QString> ids;
            auto rows = db.prepare(QStringLiteral("SELECT id FROM source"));
            while (rows.next())
                ids.insert(rows.value(0).toString());
            return ids;
        });
        return read.ok() ? read.value() & all : QSet<QString>{QStringLiteral("<unreadable>")};
    };
    const auto keptBeside = [&] {
        QStringList ids;
        for (const QString &name : beside(QStringLiteral("orphaned")))
            ids += keptIds(besidePath(name));
        return ids;
    };
    const auto summaries = [](const quorlin::test::LogCapture &log) {
        int told = 0;
        int lines = 0;
        static const QRegularExpression summary(
            QStringLiteral("^\\[Quorlin\\] (\\d+) typed text\\(s\\) of memos or wiki pages deleted meanwhile"));
        for (const QString &line : log.lines()) {
            if (const QRegularExpressionMatch match = summary.match(line); match.hasMatch()) {
                told += match.captured(1).toInt();
                ++lines;
            }
            EXPECT_FALSE(line.contains(QStringLiteral("The typed text of"))) << line.toStdString();
        }
        return std::pair(told, lines);
    };

    QSet<QString> besideSet;
    {
        quorlin::test::LogCapture firstLog;
        m_saves = std::make_unique<MemoSaves>(*m_sources, m_wikis.get(), draftFile(), &m_clock);
        QSignalSpy stored(m_saves.get(), &MemoSaves::draftStored);
        ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return stored.count() > 0; }, std::chrono::minutes(5)));
        m_saves->finishAtQuit();

        const QSet<QString> storedFirst = storedIds();
        const QStringList left = keptIds(draftFile());
        const QStringList besideFirst = keptBeside();
        const QSet<QString> leftSet(left.cbegin(), left.cend());
        besideSet = QSet<QString>(besideFirst.cbegin(), besideFirst.cend());
        EXPECT_FALSE(left.isEmpty()) << "the quit waited for every text";
        EXPECT_EQ(leftSet.size(), left.size()) << "the file lists a text twice";
        EXPECT_EQ(besideSet.size(), besideFirst.size());
        EXPECT_FALSE(storedFirst.intersects(leftSet)) << "a stored text is still in the file";
        EXPECT_FALSE(besideSet.intersects(leftSet)) << "a text kept beside is still in the file";
        EXPECT_EQ(storedFirst.size() + leftSet.size() + besideSet.size(), count);
        EXPECT_EQ(storedFirst | leftSet | besideSet, all);
        const auto [toldFirst, linesFirst] = summaries(firstLog);
        EXPECT_EQ(toldFirst, besideSet.size());
        EXPECT_LE(linesFirst, 1);
        m_saves.reset();
    }

    quorlin::test::LogCapture nextLog;
    m_saves = std::make_unique<MemoSaves>(*m_sources, m_wikis.get(), draftFile(), &m_clock);
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !m_saves->isWorking(); }, std::chrono::minutes(5)));
    EXPECT_EQ(typeAt(draftFile()), mode_t(0));
    const QStringList besideAll = keptBeside();
    EXPECT_EQ(QSet<QString>(besideAll.cbegin(), besideAll.cend()), ofDeletedMemos);
    EXPECT_EQ(besideAll.size(), ofDeletedMemos.size()) << "a text was kept beside twice";
    EXPECT_EQ(storedIds(), all - ofDeletedMemos);
    const auto [toldNext, linesNext] = summaries(nextLog);
    EXPECT_EQ(toldNext, ofDeletedMemos.size() - besideSet.size());
    EXPECT_EQ(linesNext, 1);
}

} // namespace
} // namespace quorlin::app
