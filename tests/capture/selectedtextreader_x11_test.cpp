/*
 * Checks how selected text is read from another program: from PRIMARY if its owner answers,
 * otherwise by sending a copy keystroke, reading CLIPBOARD and putting the earlier contents back.
 * X11TestClient plays the other program. Its serve() takes the primary text, the clipboard held
 * beforehand and the contents offered on copy, with nullopt for an absent one. readFrom() makes
 * that client's window active and runs a single read to its callback.
 */
#include "capture/selectedtextreader.h"

#include "support/x11testclient.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <xcb/xproto.h>

using quorlin::capture::CapturedText;
using quorlin::capture::SelectedTextReader;
using quorlin::test::X11TestClient;
using Contents = X11TestClient::Contents;

namespace {

const QString utf8 = QStringLiteral("UTF8_STRING");
// A format that is not text, so a restore that saved only the text would be noticed.
const QString custom = QStringLiteral("application/x-quorlin-test");

// Runs one read to its end, with editor's window as the active one.
std::optional<CapturedText> readFrom(X11TestClient &editor)
{
    editor.setActiveWindow(editor.servingWindow());
    QObject context;
    bool finished = false;
    std::optional<CapturedText> result;
    SelectedTextReader::read(&context, [&](std::optional<CapturedText> text) {
        finished = true;
        result = std::move(text);
    });
    // The read finishes through later events, so the loop has to run until the callback sets
    // finished.
    EXPECT_TRUE(quorlin::test::processEventsUntil([&] { return finished; }));
    return result;
}

class SelectedTextReaderX11Test : public ::testing::Test {
protected:
    std::optional<CapturedText> read() { return readFrom(client); }

    X11TestClient client;
};

} // namespace

TEST_F(SelectedTextReaderX11Test, PrimarySelectionIsTakenAsItIsWithoutCopying)
{
    // Each source holds a different text, so the result shows which one was read. Three spaces
    // also show that a blank selection is neither trimmed nor taken for an empty one.
    client.serve(QStringLiteral("   "), Contents{{utf8, "clipboard"}}, Contents{{utf8, "copy"}});
    const std::optional<CapturedText> text = read();
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, (CapturedText{QStringLiteral("   "), QStringLiteral("TestEditor"),
                                   QStringLiteral("Editor"), std::nullopt}));
    EXPECT_EQ(client.copyKeystrokes(), 0);
}

TEST_F(SelectedTextReaderX11Test, CopyFallbackReadsTheCopyAndRestoresEveryFormat)
{
    client.serve(std::nullopt, Contents{{utf8, "before"}, {custom, "\x01\x02raw"}},
                 Contents{{utf8, "복사한 글"}});
    // Kept for comparison: after a restore CLIPBOARD has an owner again, but no longer this
    // window.
    const quint32 editor = client.selectionOwner("CLIPBOARD");
    // The shortcut's Alt and Shift are still down when the copy is sent.
    client.pressKey(XK_Alt_L);
    client.pressKey(XK_Shift_L);

    const std::optional<CapturedText> text = read();
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->content, QStringLiteral("복사한 글"));
    EXPECT_EQ(text->application, QStringLiteral("TestEditor"));
    EXPECT_EQ(text->windowTitle, QStringLiteral("Editor"));
    EXPECT_FALSE(text->url.has_value());

    EXPECT_EQ(client.copyKeystrokes(), 1);
    const int held = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_1 | XCB_MOD_MASK_CONTROL;
    // Masking leaves Shift, Mod1 and Control; the result must be Control alone, so the held keys
    // may not become part of the copy shortcut. Other state bits, such as Caps Lock, are ignored.
    EXPECT_EQ(client.lastCopyState() & held, XCB_MOD_MASK_CONTROL);

    const quint32 owner = client.selectionOwner("CLIPBOARD");
    EXPECT_NE(owner, 0u);
    EXPECT_NE(owner, editor);
    const QMimeData *restored = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->text(), QStringLiteral("before"));
    EXPECT_EQ(restored->data(custom), QByteArray("\x01\x02raw"));
}

TEST_F(SelectedTextReaderX11Test, CopyOutcomes)
{
    struct Case {
        const char *name;
        std::optional<Contents> before;
        std::optional<Contents> copy;
        // Unset means that the read gave nothing; a set but empty string means that it succeeded
        // with no characters. Qt compares null and empty strings as equal, so QString() matches a
        // copied "".
        std::optional<QString> expected;
        bool ownerAfterwards; // false: nobody owns CLIPBOARD afterwards
    } cases[] = {
        {"empty copied text counts", Contents{{utf8, "before"}}, Contents{{utf8, ""}}, QString(),
         true},
        {"non-text copy gives nothing, clipboard restored", Contents{{utf8, "before"}},
         Contents{{QStringLiteral("image/png"), "\x89PNG"}}, std::nullopt, true},
        {"empty clipboard before is left empty", std::nullopt, Contents{{utf8, "x"}},
         QStringLiteral("x"), false},
    };
    for (const Case &c : cases) {
        // The previous case can leave this process owning the restored clipboard. Without the
        // clear, the case with no clipboard beforehand would not start empty.
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
        X11TestClient editor;
        editor.serve(std::nullopt, c.before, c.copy);
        const std::optional<CapturedText> result = readFrom(editor);
        EXPECT_EQ(result ? std::optional<QString>(result->content) : std::nullopt, c.expected)
            << c.name;
        EXPECT_EQ(editor.selectionOwner("CLIPBOARD") != 0, c.ownerAfterwards) << c.name;
        if (c.ownerAfterwards) {
            EXPECT_EQ(QGuiApplication::clipboard()->text(QClipboard::Clipboard),
                      QStringLiteral("before"))
                << c.name;
        }
    }
}

TEST_F(SelectedTextReaderX11Test, APrimaryOwnerThatNeverAnswersIsPassedOverForTheCopy)
{
    client.setIgnoresPrimaryRequests(true);
    // The primary text differs from the copied one, so "copied" can only have come through the
    // fallback.
    client.serve(QStringLiteral("never sent"), Contents{{utf8, "before"}},
                 Contents{{utf8, "copied"}});
    const std::optional<CapturedText> text = read();
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->content, QStringLiteral("copied"));
    EXPECT_EQ(client.copyKeystrokes(), 1);
}

TEST_F(SelectedTextReaderX11Test, AProgramThatNeverCopiesLeavesTheClipboardAlone)
{
    client.serve(std::nullopt, Contents{{utf8, "before"}}, std::nullopt);
    const quint32 editor = client.selectionOwner("CLIPBOARD");
    EXPECT_FALSE(read().has_value());
    EXPECT_EQ(client.copyKeystrokes(), 1);
    // An unchanged owner shows that nothing was restored, since a restore would have moved
    // ownership away from the editor.
    EXPECT_EQ(client.selectionOwner("CLIPBOARD"), editor);
}
