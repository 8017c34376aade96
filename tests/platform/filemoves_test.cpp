// Setting a file aside under a dated name, and replacing what is at a path: whatever is there
// (a file, a link, a pipe) moves as it is; a link is moved or replaced itself, never what it
// points at.
#include "platform/filemoves.h"

#include "support/casenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <ostream>

namespace quorlin::platform {
namespace {

struct Thing {
    const char *name;
    void (*make)(const QString &outside, const QString &path);
    bool (*isIt)(const QString &outside, const QString &path); // what is at path is the thing made
    friend void PrintTo(const Thing &t, std::ostream *out) { *out << t.name; }
};

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

mode_t typeAt(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

const Thing things[] = {
    {"file", [](const QString &, const QString &path) { write(path, "junk"); },
     [](const QString &, const QString &path) { return typeAt(path) == S_IFREG && contents(path) == "junk"; }},
    {"link to a file elsewhere",
     [](const QString &outside, const QString &path) {
         ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(path).constData()), 0);
     },
     [](const QString &outside, const QString &path) {
         return typeAt(path) == S_IFLNK && QFileInfo(path).symLinkTarget() == outside;
     }},
    {"named pipe",
     [](const QString &, const QString &path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
     [](const QString &, const QString &path) { return typeAt(path) == S_IFIFO; }},
};

class FileMovesTest : public ::testing::TestWithParam<Thing> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path()).path()));
        write(outside(), "not yours");
        GetParam().make(outside(), path());
    }
    QString outside() const { return m_folder.filePath(QStringLiteral("outside.txt")); }
    QString path() const { return m_folder.filePath(QStringLiteral("inside/pending-drafts.json")); }
    QTemporaryDir m_folder;
};

TEST_P(FileMovesTest, SetAsideMovesWhatIsThereAsItIsUnderAFreeDatedName)
{
    const QRegularExpression dated(QStringLiteral("^pending-drafts\\.json\\.unreadable-\\d{8}-\\d{6}(-\\d+)?$"));
    QString first;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 1)
            GetParam().make(outside(), path()); // again, likely within the same second
        QString error;
        const QString aside = moveAsideDated(path(), QStringLiteral("unreadable"), &error);
        ASSERT_FALSE(aside.isEmpty()) << error.toStdString();
        EXPECT_TRUE(dated.match(QFileInfo(aside).fileName()).hasMatch()) << aside.toStdString();
        EXPECT_EQ(QFileInfo(aside).path(), QFileInfo(path()).path());
        EXPECT_EQ(typeAt(path()), mode_t(0));
        EXPECT_TRUE(GetParam().isIt(outside(), aside));
        EXPECT_NE(aside, first) << "an earlier one was replaced";
        first = aside;
    }
    EXPECT_EQ(contents(outside()), "not yours");
}

TEST_P(FileMovesTest, MoveReplacingReplacesWhatIsThereNeverWhatALinkPointsAt)
{
    const QString fresh = path() + QStringLiteral(".new");
    write(fresh, "mine");
    QString error;
    ASSERT_TRUE(moveReplacing(fresh, path(), &error)) << error.toStdString();
    EXPECT_EQ(typeAt(path()), mode_t(S_IFREG));
    EXPECT_EQ(contents(path()), "mine");
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_EQ(contents(outside()), "not yours");
}

INSTANTIATE_TEST_SUITE_P(WhatIsAtThePath, FileMovesTest, ::testing::ValuesIn(things), quorlin::test::CaseNames());

} // namespace
} // namespace quorlin::platform
