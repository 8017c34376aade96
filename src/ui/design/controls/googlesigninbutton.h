#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace quorlin::ui::design {

class HoverTracker;

// The one button that starts signing in with a Google account: the logo (when the resource is
// there) and the caller's title on the button's own fixed colours, #F2F2F2 with #1F1F1F text in
// light and #131314 with #E3E3E3 text and a #8E918F border in dark, following a scheme switch at
// once. 40 high with radius 4 and 12 points of padding across; it hugs its content unless it
// fills the width. Hovering fades in an 8 % tint of the title colour; a disabled button is drawn
// at half opacity, never tints and ignores clicks. What a click does is the caller's
// (QAbstractButton::clicked).
//
// Threads: GUI thread only.
class GoogleSignInButton : public QAbstractButton {
    Q_OBJECT

public:
    // Where the logo is looked for; the program works without it.
    static constexpr const char *defaultLogoResource = ":/images/GoogleLogo.png";
    static constexpr int buttonHeight = 40;
    static constexpr int logoSide = 18;
    static constexpr int horizontalPadding = 12;
    static constexpr int spacing = 10;
    static constexpr qreal cornerRadius = 4;
    static constexpr qreal hoverTint = 0.08;
    static constexpr qreal disabledOpacity = 0.5;

    GoogleSignInButton(const QString &title, bool fillsWidth, QWidget *parent = nullptr,
                       const QString &logoResource = QString::fromLatin1(defaultLogoResource));

    bool hasLogo() const { return !m_logo.isNull(); }
    bool fillsWidth() const { return m_fillsWidth; }
    bool isHovered() const;

    // The fixed colours of a scheme.
    static QColor titleColor(bool dark);
    static QColor backgroundColor(bool dark);
    static QColor borderColor();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFont titleFont() const;
    int contentWidth() const;

    bool m_fillsWidth;
    QPixmap m_logo;
    HoverTracker *m_hover = nullptr;
};

} // namespace quorlin::ui::design
