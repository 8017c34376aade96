#pragma once

#include "designfixture.h"
#include "ui/design/apptheme.h"

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QFont>
#include <QImage>
#include <QWidget>

namespace quorlin::ui::design::test {

// DesignFixture with instant animations, and helpers to look at what a control drew.
class ControlsFixture : public DesignFixture {
protected:
    void SetUp() override
    {
        DesignFixture::SetUp();
        AppTheme::setInstantAnimations(true);
        // The font the program runs with, so Korean text and measurements use one face.
        m_savedFont = QApplication::font();
        QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK KR")));
    }
    void TearDown() override
    {
        QApplication::setFont(m_savedFont);
        AppTheme::setInstantAnimations(false);
        DesignFixture::TearDown();
    }

    // The widget as drawn on a transparent background (no window or parent background).
    static QImage image(QWidget &widget)
    {
        QImage drawn(widget.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        widget.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        return drawn;
    }

    // The pointer entering or leaving, as the window system reports it.
    static void hover(QWidget &widget, bool inside)
    {
        if (inside) {
            const QPointF centre = QRectF(widget.rect()).center();
            QEnterEvent enter(centre, widget.mapToGlobal(centre), widget.mapToGlobal(centre));
            QCoreApplication::sendEvent(&widget, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(&widget, &leave);
        }
    }

    // Compared premultiplied, since a faint pixel's colour is only as precise as its alpha.
    static bool near(const QColor &actual, const QColor &expected, int tolerance = 5)
    {
        const QRgb a = qPremultiply(actual.rgba());
        const QRgb e = qPremultiply(expected.rgba());
        return std::abs(qRed(a) - qRed(e)) <= tolerance &&
                           std::abs(qGreen(a) - qGreen(e)) <= tolerance &&
                           std::abs(qBlue(a) - qBlue(e)) <= tolerance &&
                           std::abs(qAlpha(a) - qAlpha(e)) <= tolerance;
    }

    static QColor rgba(const QColor &color, qreal alpha)
    {
        QColor result = color;
        result.setAlphaF(float(alpha));
        return result;
    }

private:
    QFont m_savedFont;
};

} // namespace quorlin::ui::design::test
