#pragma once

#include "ui/design/controlsfixture.h"
#include "ui/design/designfont.h"

#include <QInputMethodEvent>
#include <QTest>
#include <QWidget>

#include <memory>

namespace quorlin::ui::chat::test {

// The controls fixture (fresh settings, light scheme, instant animations, the program's font)
// with a shown, active page to put a widget on, and input helpers.
class ChatFixture : public design::test::ControlsFixture {
protected:
    void TearDown() override
    {
        m_page.reset();
        ControlsFixture::TearDown();
    }

    // Shows widget alone on an active page of the given size.
    template <typename W>
    W &showOnPage(W *widget, QSize size)
    {
        m_page = std::make_unique<QWidget>();
        widget->setParent(m_page.get());
        widget->setGeometry(QRect(QPoint(), size));
        m_page->resize(size);
        m_page->show();
        m_page->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_page.get()));
        return *widget;
    }

    // The height a widget wants at a width: by its width when it says so, else its hint's.
    static int heightAt(const QWidget &widget, int width)
    {
        const int byWidth = widget.hasHeightForWidth() ? widget.heightForWidth(width) : -1;
        return byWidth > 0 ? byWidth : widget.sizeHint().height();
    }

    // One step of an input method composing text before the caret.
    static void preedit(QWidget *target, const QString &text)
    {
        QList<QInputMethodEvent::Attribute> attributes{
            {QInputMethodEvent::Cursor, int(text.size()), 1, QVariant()}};
        QInputMethodEvent event(text, attributes);
        QCoreApplication::sendEvent(target, &event);
    }

    // Types text key by key as a keyboard with those characters would (QTest::keyClicks knows
    // ASCII only).
    static void typeText(QWidget *target, const QString &text)
    {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    // A font's size in the design points designFont takes.
    static qreal points(const QFont &font)
    {
        return font.pointSizeF() / design::designFont(1).pointSizeF();
    }

    std::unique_ptr<QWidget> m_page;
};

} // namespace quorlin::ui::chat::test
