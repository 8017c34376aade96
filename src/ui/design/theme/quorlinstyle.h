#pragma once

#include <QProxyStyle>

namespace quorlin::ui::design {

// The program's style over the platform's, for what every screen shows the same way without
// building it itself:
// - Scroll bars: a thin bar laid over the trailing (or bottom) edge of the content, no arrow
//   buttons and no track, only a rounded handle in the scheme's colours, darker while the bar is
//   hovered or dragged; nothing is drawn while there is nothing to scroll. The handle is as long
//   as the visible share of the content, never shorter than handleMinimumLength.
// - Alerts: Qt's message boxes and input dialogs are at least alertWidth wide, so a short title
//   does not squeeze the message under it into a column; a message box is wider still, up to
//   maximumAlertWidth, where a line of its message needs it, so that no line wraps.
// Everything else is the base style's.
//
// Threads: GUI thread only (as every QStyle).
class QuorlinStyle : public QProxyStyle {
    Q_OBJECT

public:
    static constexpr int scrollBarExtent = 10;
    static constexpr int handleThickness = 6;
    static constexpr int handleMinimumLength = 28;
    // As wide as the design's folder sheet.
    static constexpr int alertWidth = 420;
    // The widest a message box grows to fit a line of its message; longer lines wrap.
    static constexpr int maximumAlertWidth = 720;

    // Takes base over (null: Qt's default style).
    explicit QuorlinStyle(QStyle *base = nullptr);

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returned = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl part,
                         const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;

    using QProxyStyle::polish;
    void polish(QWidget *widget) override;

private:
    // The width a message box needs for the longest line of its informative text beside its
    // icon; 0 for other widgets or without such text.
    static int messageLineWidth(const QWidget *alert);
};

// Puts a QuorlinStyle over the application's current style, once; later calls do nothing.
// Widgets already shown are polished again. GUI thread only.
void installQuorlinStyle();

} // namespace quorlin::ui::design
