#pragma once

#include "designfixture.h"
#include "support/layoutcheck.h"
#include "ui/design/theme/apptheme.h"

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QFont>
#include <QImage>
#include <QWidget>

#include <optional>

namespace quorlin::ui::design::test {

// What a dialog shell lets break the layout rules by design: its border is stroked over
// everything it holds, and its content frame keeps the content at its natural height, cutting
// off what does not fit.
inline quorlin::test::LayoutAllowances dialogShellAllowances()
{
    return {.mayOverlap = {QStringLiteral("dialogBorder")},
            .allows = [](const quorlin::test::LayoutProblem &problem) {
                return problem.kind == quorlin::test::LayoutProblem::Kind::outsideParent
                       && problem.other->objectName() == QStringLiteral("dialogContent");
            }};
}

// While it lives: instant animations and the font the program runs with, so Korean text and
// measurements use one face; both are put back when it goes.
class ProgramLook {
public:
    ProgramLook() : m_savedFont(QApplication::font())
    {
        AppTheme::setInstantAnimations(true);
        QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK KR")));
    }
    ~ProgramLook()
    {
        QApplication::setFont(m_savedFont);
        AppTheme::setInstantAnimations(false);
    }
    ProgramLook(const ProgramLook &) = delete;
    ProgramLook &operator=(const ProgramLook &) = delete;

private:
    QFont m_savedFont;
};

// DesignFixture with the program's look, and helpers to look at what a control drew.
class ControlsFixture : public DesignFixture {
protected:
    void SetUp() override
    {
        DesignFixture::SetUp();
        m_look.emplace();
    }
    void TearDown() override
    {
        m_look.reset();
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
    std::optional<ProgramLook> m_look;
};

} // namespace quorlin::ui::design::test
