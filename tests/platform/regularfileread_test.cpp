// Reading a file that others may have put in place: only a regular file within the bound is read;
// a link is not followed, and a pipe, a device or a folder is refused at once, never waited on.
#include "platform/regularfileread.h"

#include "support/casenames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <ostream>

namespace quorlin::platform {
namespace {

using Outcome = RegularFileRead::Outcome;

constexpr qint64 bound = 16;

struct Case {
    const char *name;
    // Makes the thing at path; folder holds it and whatever it needs besides.
    void (*make)(const QString &folder, const QString &path);
    Outcome outcome;
    QByteArray bytes; // when read
    friend void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }
};

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

void link(const QString &target, const QString &path)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
}

// The size alone, without writing it.
void sized(const QString &path, qint64 size)
{
    write(path, QByteArray());
    ASSERT_TRUE(QFile::resize(path, size));
}

const Case cases[] = {
    {"regular file", [](const QString &, const QString &path) { write(path, "{\"drafts\":[]}"); }, Outcome::read,
     "{\"drafts\":[]}"},
    {"empty file", [](const QString &, const QString &path) { write(path, QByteArray()); }, Outcome::read, QByteArray()},
    {"file of the bound", [](const QString &, const QString &path) { sized(path, bound); }, Outcome::read,
     QByteArray(bound, '\0')},
    {"file past the bound", [](const QString &, const QString &path) { sized(path, bound + 1); }, Outcome::tooLarge,
     QByteArray()},
    {"nothing", [](const QString &, const QString &) {}, Outcome::missing, QByteArray()},
    {"link to a file elsewhere",
     [](const QString &folder, const QString &path) {
         write(QDir(folder).filePath(QStringLiteral("elsewhere")), "{}");
         link(QDir(folder).filePath(QStringLiteral("elsewhere")), path);
     },
     Outcome::refused, QByteArray()},
    {"dangling link", [](const QString &folder, const QString &path) { link(QDir(folder).filePath("gone"), path); },
     Outcome::refused, QByteArray()},
    {"link to /dev/zero", [](const QString &, const QString &path) { link(QStringLiteral("/dev/zero"), path); },
     Outcome::refused, QByteArray()},
    {"named pipe without a writer",
     [](const QString &, const QString &path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
     Outcome::refused, QByteArray()},
    {"folder", [](const QString &, const QString &path) { ASSERT_TRUE(QDir().mkpath(path)); }, Outcome::refused,
     QByteArray()},
};

class RegularFileReadTest : public ::testing::TestWithParam<Case> {};

TEST_P(RegularFileReadTest, ReadsOnlyARegularFileWithinTheBound)
{
    const Case &c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("pending-drafts.json"));
    c.make(folder.path(), path);
    if (::testing::Test::HasFatalFailure())
        return;

    // A read that waited on the pipe would never end: it is given a bound, and a writer that
    // lets it go once the bound has passed.
    auto reading = std::async(std::launch::async, [&] { return readRegularFile(path, bound); });
    if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        reading.wait();
        FAIL() << "the read waited on what is at the path";
    }
    const RegularFileRead read = reading.get();
    EXPECT_EQ(int(read.outcome), int(c.outcome)) << read.reason.toStdString();
    EXPECT_EQ(read.bytes, c.bytes);
    EXPECT_EQ(read.reason.isEmpty(), c.outcome == Outcome::read || c.outcome == Outcome::missing);
}

INSTANTIATE_TEST_SUITE_P(WhatIsAtThePath, RegularFileReadTest, ::testing::ValuesIn(cases), quorlin::test::CaseNames());

} // namespace
} // namespace quorlin::platform
