#pragma once

#include "ui/editors/editorsfixture.h"

#include <QTest>
#include <QWidget>

#include <memory>

namespace quorlin::ui::chat::test {

// The editors fixture (fresh settings, light scheme, instant animations, the program's font,
// typing helpers) with a shown, active page to put a widget on.
class ChatFixture : public editors::test::EditorsFixture {
protected:
    void TearDown() override
    {
        m_page.reset();
        EditorsFixture::TearDown();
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

    std::unique_ptr<QWidget> m_page;
};

} // namespace quorlin::ui::chat::test
