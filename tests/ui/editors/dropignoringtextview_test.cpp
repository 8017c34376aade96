#include "ui/editors/dropignoringtextview.h"

#include "capture/droppedfile.h"
#include "editorsfixture.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace quorlin::ui::editors {
namespace {

using design::AppTheme;

class DropIgnoringTextViewTest : public test::EditorsFixture {
protected:
    void SetUp() override
    {
        EditorsFixture::SetUp();
        m_view.resize(320, 120);
        m_view.show();
        m_view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_view));
        m_view.setFocus();
    }

    // Whether the viewport shows text in the tertiary colour: more than the few edge pixels of
    // another text's antialiasing.
    bool placeholderDrawn() { return placeholderPixels() > 20; }

    // How many pixels of the viewport are drawn in the tertiary text colour.
    int placeholderPixels()
    {
        const QImage drawn = m_view.viewport()->grab().toImage();
        const QColor tertiary = AppTheme::textTertiary.current();
        int count = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x)
                count += near(drawn.pixelColor(x, y), tertiary, 10) ? 1 : 0;
        }
        return count;
    }

    // The centre of the character at position, in viewport coordinates.
    QPoint pointAt(int position)
    {
        QTextCursor cursor(m_view.document());
        cursor.setPosition(position);
        const QRect caret = m_view.cursorRect(cursor);
        return QPoint(caret.left() + 2, caret.center().y());
    }

    DropIgnoringTextView m_view;
};

TEST_F(DropIgnoringTextViewTest, PlaceholderShowsOnlyWhileEmpty)
{
    const struct {
        const char *name;
        std::optional<QString> placeholder;
        QString text;
        bool drawn;
    } cases[] = {
        {"set, empty text", QStringLiteral("메모를 입력하세요"), {}, true},
        {"set, with text", QStringLiteral("메모를 입력하세요"), QStringLiteral("x"), false},
        {"empty placeholder", QString(), {}, false},
        {"no placeholder", std::nullopt, {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_view.setPlainText(c.text);
        m_view.setPlaceholder(c.placeholder);
        EXPECT_EQ(placeholderDrawn(), c.drawn);
    }

    // Back at once when the last character goes; gone while a syllable is composed.
    m_view.setPlaceholder(QStringLiteral("메모를 입력하세요"));
    m_view.clear();
    QTest::keyClicks(&m_view, QStringLiteral("a"));
    EXPECT_FALSE(placeholderDrawn());
    QTest::keyClick(&m_view, Qt::Key_Backspace);
    EXPECT_TRUE(placeholderDrawn());
    preedit(&m_view, QStringLiteral("ㅎ"));
    EXPECT_FALSE(m_view.showsPlaceholder());
    EXPECT_FALSE(placeholderDrawn());
}

TEST_F(DropIgnoringTextViewTest, PlaceholderTakesTheFormatsSizeElse14)
{
    EXPECT_EQ(points(m_view.placeholderFont()), 14);
    EXPECT_EQ(m_view.placeholderFont().weight(), QFont::Normal);
    QTextCharFormat format;
    format.setFontPointSize(design::designFont(17).pointSizeF());
    format.setFontWeight(QFont::Bold);
    m_view.setCurrentCharFormat(format);
    EXPECT_NEAR(points(m_view.placeholderFont()), 17, 0.01);
    EXPECT_EQ(m_view.placeholderFont().weight(), QFont::Normal); // regular, not the typing font
}

// Each composing step is a change that shows the uncommitted syllable.
TEST_F(DropIgnoringTextViewTest, EveryPreeditStepIsAChange)
{
    QTest::keyClicks(&m_view, QStringLiteral("ab"));
    QStringList seen;
    QObject::connect(&m_view, &DropIgnoringTextView::composedTextChanged, &m_view,
            [&] { seen.append(m_view.composedText()); });
    preedit(&m_view, QStringLiteral("ㅎ"));
    preedit(&m_view, QStringLiteral("하"));
    preedit(&m_view, QStringLiteral("한"));
    EXPECT_EQ(m_view.toPlainText(), QStringLiteral("ab"));
    commit(&m_view, QStringLiteral("한"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("abㅎ"), QStringLiteral("ab하"),
                                 QStringLiteral("ab한"), QStringLiteral("ab한")}));
    EXPECT_EQ(m_view.toPlainText(), QStringLiteral("ab한"));
    EXPECT_FALSE(m_view.hasPreedit());
}

// A press commits the syllable being composed (with no input method to do it, the view keeps
// it as typed text) and then the caret goes where the click landed.
TEST_F(DropIgnoringTextViewTest, ClickCommitsTheCompositionThenPlacesTheCaret)
{
    QTest::keyClicks(&m_view, QStringLiteral("abc"));
    preedit(&m_view, QStringLiteral("한"));
    const QPoint start = pointAt(0);
    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, start);
    EXPECT_EQ(m_view.toPlainText(), QStringLiteral("abc한"));
    EXPECT_FALSE(m_view.hasPreedit());
    EXPECT_EQ(m_view.textCursor().position(), 0);
    EXPECT_FALSE(m_view.textCursor().hasSelection());

    // A click where the caret stands changes nothing; one inside a selection collapses it there.
    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, start);
    EXPECT_EQ(m_view.textCursor().position(), 0);
    m_view.selectAll();
    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, pointAt(2));
    EXPECT_FALSE(m_view.textCursor().hasSelection());
    EXPECT_EQ(m_view.textCursor().position(), 2);
}

// No drag is ever accepted, by the view or its viewport, so a drop reaches the screen around.
TEST_F(DropIgnoringTextViewTest, RefusesEveryDrag)
{
    EXPECT_FALSE(m_view.acceptDrops());
    EXPECT_FALSE(m_view.viewport()->acceptDrops());
    QMimeData mime;
    mime.setText(QStringLiteral("끌어온 글"));
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.pdf"))});
    const QPoint at(20, 20);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(m_view.viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(m_view.viewport(), &move);
    EXPECT_FALSE(move.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(m_view.viewport(), &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_TRUE(m_view.toPlainText().isEmpty());
}

// What a paste hands to the files handler, and what it pastes as text: file URLs before text,
// text before an image, TIFF as PNG; a declined list, no handler or a failed image write paste
// text as usual.
TEST_F(DropIgnoringTextViewTest, PasteHandsFilesToTheHandlerElsePastesText)
{
    const QString pdf = QDir(tempPath()).filePath(QStringLiteral("회의록.pdf"));
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const auto imageData = [&](const char *format) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, format);
        return buffer.data();
    };
    enum class Handler { none, takes, declines };
    const struct {
        const char *name;
        std::function<void(QMimeData &)> fill;
        Handler handler;
        bool stagingFails;
        int filesOffered; // -1: the handler is not asked
        QString pasted;
    } cases[] = {
        {"file and text", [&](QMimeData &m) { m.setUrls({QUrl::fromLocalFile(pdf)}); m.setText(QStringLiteral("경로")); },
         Handler::takes, false, 1, QString()},
        {"text and image", [&](QMimeData &m) { m.setText(QStringLiteral("글")); m.setData(QStringLiteral("image/png"), imageData("PNG")); },
         Handler::takes, false, -1, QStringLiteral("글")},
        {"PNG only", [&](QMimeData &m) { m.setData(QStringLiteral("image/png"), imageData("PNG")); },
         Handler::takes, false, 1, QString()},
        {"TIFF only", [&](QMimeData &m) { m.setData(QStringLiteral("image/tiff"), imageData("TIFF")); },
         Handler::takes, false, 1, QString()},
        {"declined", [&](QMimeData &m) { m.setUrls({QUrl::fromLocalFile(pdf)}); m.setText(QStringLiteral("경로")); },
         Handler::declines, false, 1, QStringLiteral("경로")},
        {"no handler", [&](QMimeData &m) { m.setUrls({QUrl::fromLocalFile(pdf)}); m.setText(QStringLiteral("경로")); },
         Handler::none, false, -1, QStringLiteral("경로")},
        {"image write fails", [&](QMimeData &m) { m.setData(QStringLiteral("image/png"), imageData("PNG")); },
         Handler::takes, true, -1, QString()},
    };
    // A file where the staging folder would be: nothing can be written under it.
    const QString blocked = QDir(tempPath()).filePath(QStringLiteral("blocked"));
    QFile(blocked).open(QIODevice::WriteOnly);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        capture::DroppedFile::setStagingFolder(c.stagingFails ? blocked + QStringLiteral("/staging")
                                                              : QDir(tempPath()).filePath(QStringLiteral("staging")));
        m_view.clear();
        QList<QList<QUrl>> offered;
        if (c.handler == Handler::none) {
            m_view.setPasteFilesHandler({});
        } else {
            m_view.setPasteFilesHandler([&, takes = c.handler == Handler::takes](const QList<QUrl> &files) {
                offered.append(files);
                return takes;
            });
        }
        auto *mime = new QMimeData;
        c.fill(*mime);
        QGuiApplication::clipboard()->setMimeData(mime);
        m_view.paste();
        ASSERT_EQ(offered.size(), c.filesOffered < 0 ? 0 : 1);
        if (c.filesOffered > 0) {
            ASSERT_EQ(offered.at(0).size(), c.filesOffered);
            const QString path = offered.at(0).at(0).toLocalFile();
            if (path != pdf) {
                EXPECT_TRUE(path.endsWith(QStringLiteral(".png")));
                EXPECT_EQ(QImageReader(path).format(), QByteArray("png"));
            }
        }
        EXPECT_EQ(m_view.toPlainText(), c.pasted);
    }
    capture::DroppedFile::setStagingFolder(QString());
}

// A syllable being composed stays as typed text when files are pasted.
TEST_F(DropIgnoringTextViewTest, PastingFilesCommitsTheComposition)
{
    QList<QUrl> offered;
    m_view.setPasteFilesHandler([&](const QList<QUrl> &files) {
        offered = files;
        return true;
    });
    preedit(&m_view, QStringLiteral("한"));
    auto *mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(QDir(tempPath()).filePath(QStringLiteral("a.txt")))});
    QGuiApplication::clipboard()->setMimeData(mime);
    m_view.paste();
    EXPECT_EQ(offered.size(), 1);
    EXPECT_EQ(m_view.toPlainText(), QStringLiteral("한"));
    EXPECT_FALSE(m_view.hasPreedit());
}

} // namespace
} // namespace quorlin::ui::editors
