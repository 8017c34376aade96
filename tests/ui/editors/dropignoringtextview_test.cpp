#include "ui/editors/dropignoringtextview.h"

#include "editorsfixture.h"
#include "ui/design/apptheme.h"
#include "ui/design/designfont.h"

#include <QDragEnterEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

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

    static void preedit(QWidget *view, const QString &text)
    {
        QList<QInputMethodEvent::Attribute> attributes{
            {QInputMethodEvent::Cursor, int(text.size()), 1, QVariant()}};
        QInputMethodEvent event(text, attributes);
        QCoreApplication::sendEvent(view, &event);
    }

    static void commit(QWidget *view, const QString &text)
    {
        QInputMethodEvent event;
        event.setCommitString(text);
        QCoreApplication::sendEvent(view, &event);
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

} // namespace
} // namespace quorlin::ui::editors
