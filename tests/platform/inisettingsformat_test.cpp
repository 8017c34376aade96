// The settings file's own format against Qt's IniFormat, which wrote every file the users have:
// the same keys give the same bytes, and the same bytes give the same values either way.
#include "platform/inisettingsformat.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorlin::platform {
namespace {

class IniSettingsFormatTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // A fresh path each time: Qt keeps what it read of a path, so a path read once is not read
    // again from the file.
    QString freshPath()
    {
        return QDir(m_dir.path()).filePath(QStringLiteral("settings%1.ini").arg(++m_files));
    }
    QString writeFile(const QByteArray &bytes)
    {
        const QString path = freshPath();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // What Qt's IniFormat reads from bytes.
    QSettings::SettingsMap readByQt(const QByteArray &bytes)
    {
        QSettings settings(writeFile(bytes), QSettings::IniFormat);
        QSettings::SettingsMap map;
        for (const QString &key : settings.allKeys())
            map.insert(key, settings.value(key));
        return map;
    }

    QTemporaryDir m_dir;
    int m_files = 0;
};

// Every kind of value the program stores and the forms Qt gives the others: texts with what must
// be quoted or escaped, Korean, numbers, lists, bytes, dates, geometry, nested sections.
QSettings::SettingsMap everyKindOfValue()
{
    QString controls;
    for (char16_t c = 0; c < 32; ++c)
        controls += QChar(u'A' + c % 26) + QString(QChar(c));
    return {
        {QStringLiteral("appearanceMode"), QStringLiteral("dark")},
        {QStringLiteral("korean"), QStringLiteral("한글 텍스트 😀")},
        {QStringLiteral("spaces"), QStringLiteral("  앞뒤 공백  ")},
        {QStringLiteral("punctuation"), QStringLiteral("a;b,c=d\"e\\f #g")},
        {QStringLiteral("lines"), QStringLiteral("줄1\n줄2\t탭\r")},
        {QStringLiteral("controls"), controls},
        {QStringLiteral("hexAfterEscape"), QString(QChar(1)) + QStringLiteral("beef")},
        {QStringLiteral("beyondAscii"), QStringLiteral("\x7f café \u2028")},
        {QStringLiteral("at"), QStringLiteral("@start")},
        {QStringLiteral("empty"), QString()},
        {QStringLiteral("onboardingCompleted"), true},
        {QStringLiteral("accentHex"), qint64(0x123456)},
        {QStringLiteral("sidebarWidth"), 260},
        {QStringLiteral("ratio"), 0.25},
        {QStringLiteral("huge"), 1e20},
        {QStringLiteral("dialogSize.quickNote"), QVariantList{640.0, 460.0}},
        {QStringLiteral("noteFoldersExpanded"), QStringList{QStringLiteral("업무"), QStringLiteral("업무/회의, 정리"), QStringLiteral("@x")}},
        {QStringLiteral("oneItem"), QStringList{QStringLiteral("only")}},
        {QStringLiteral("noItems"), QStringList{}},
        {QStringLiteral("emptyItems"), QStringList{QString(), QString()}},
        {QStringLiteral("mixed"), QVariantList{true, QStringLiteral("s"), 3, QVariantList{1, 2}}},
        {QStringLiteral("bytes"), QByteArray("\x01\x02zz\xe9\x7f,=", 8)},
        {QStringLiteral("lintDismissed"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC)},
        {QStringLiteral("day"), QDate(2026, 1, 2)},
        {QStringLiteral("geometry"), QRect(1, 2, 300, 400)},
        {QStringLiteral("size"), QSize(5, 6)},
        {QStringLiteral("point"), QPoint(-1, 7)},
        {QStringLiteral("nothing"), QVariant()},
        {QStringLiteral("키 이름!é"), QStringLiteral("escaped key")},
        {QStringLiteral("shortcuts/quickMemory"), QStringLiteral("Ctrl+Shift+M")},
        {QStringLiteral("shortcuts/deeper/key"), QStringLiteral("y")},
        {QStringLiteral("General/key"), QStringLiteral("a section named General")},
        {QStringLiteral("Z/k"), QStringLiteral("upper-case section")},
        {QStringLiteral("a section/k"), QStringLiteral("v")},
    };
}

TEST_F(IniSettingsFormatTest, WritesTheBytesQtsIniFormatWrites)
{
    const QSettings::SettingsMap values = everyKindOfValue();
    const QString path = freshPath();
    {
        QSettings qt(path, QSettings::IniFormat);
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            qt.setValue(it.key(), it.value());
    }
    EXPECT_EQ(IniSettingsFormat::text(values).toStdString(), bytesOf(path).toStdString());
}

TEST_F(IniSettingsFormatTest, ReadsWhatQtReadsAndQtReadsWhatItWrites)
{
    const QSettings::SettingsMap values = everyKindOfValue();
    const QByteArray written = IniSettingsFormat::text(values);
    const QSettings::SettingsMap byQt = readByQt(written);
    const QSettings::SettingsMap ours = IniSettingsFormat::parse(written);
    EXPECT_EQ(ours.keys(), byQt.keys());
    for (auto it = byQt.constBegin(); it != byQt.constEnd(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(ours.value(it.key()).typeId(), it.value().typeId());
        EXPECT_EQ(ours.value(it.key()), it.value());
    }
}

// Files written by hand or by older programs: comments, a byte-order mark, CRLF line ends, blanks
// around keys and values, continued lines, octal and hex escapes, sections in any case.
TEST_F(IniSettingsFormatTest, ReadsHandWrittenFilesAsQtDoes)
{
    const QByteArray text = "\xef\xbb\xbf; a comment\r\n"
                            "top = spaced value  \r\n"
                            "# another comment\n"
                            "[General]\n"
                            "x=1 ; trailing comment\n"
                            "q = \"quoted ; semi\" , next \n"
                            "cont=first \\\n   second\n"
                            "oct=\\101\\x41\\x4142z\n"
                            "no value here\n"
                            "  indented=yes\n"
                            "[Sec%20One]\n"
                            "a\\b=nested\n"
                            "%UD55C=한\n"
                            "esc=\\q\\'\\?\n"
                            "[general]\n"
                            "lower=1\n"
                            "[%General]\n"
                            "g=2\n"
                            "[empty]\n"
                            "e=\n"
                            "list=a,b,,c\n"
                            "tail=\"x\" y\n";
    const QSettings::SettingsMap byQt = readByQt(text);
    const QSettings::SettingsMap ours = IniSettingsFormat::parse(text);
    EXPECT_EQ(ours.keys(), byQt.keys());
    for (auto it = byQt.constBegin(); it != byQt.constEnd(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(ours.value(it.key()), it.value());
    }
}

} // namespace
} // namespace quorlin::platform
