// The file beside the database that keeps typed texts not stored yet sits in a folder other
// programs can write to, so whatever is found there is read as untrusted input: a link is never
// followed, a pipe or a device is never waited on or read, a cut or junk file is never dropped
// and overwritten. What cannot be read whole is set aside under a dated name and the user is told
// once; the texts typed meanwhile are kept and stored as ever. A text kept for a memo or a wiki
// page deleted meanwhile is logged and kept beside, never dropped.
#include "app/memosaves.h"

#include "storage/databasequeue.h"
#include "storage/markdownfiles.h"
#include "storage/source.h"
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
    for (const QString &what : {QStringLiteral("memo ") + deletedMemoId, QStringLiteral("wiki page ") + deletedPageId})
        EXPECT_EQ(log.count(QStringLiteral("[Quorlin] The typed text of %1, deleted meanwhile, is kept in %2")
                                .arg(what, keptPath)),
                  1)
            << what.toStdString() << "\n"
            << log.lines().join('\n').toStdString();
    // Kept beside, they are done with: the next start finds nothing to store.
    ASSERT_TRUE(start());
    EXPECT_EQ(beside(QStringLiteral("orphaned")), kept);
}

} // namespace
} // namespace quorlin::app
