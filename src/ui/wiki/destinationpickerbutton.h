#pragma once

#include "wiki/destinationpickerrows.h"

#include <QAbstractButton>
#include <QPointer>

namespace quorlin::ui::design {
class QuorlinHoverHighlight;
}

namespace quorlin::ui::wiki {

class WikiDestinationPicker;

// A small button that opens a new WikiDestinationPicker (300 × 340, empty query, nothing
// selected) in a popup below itself on each click. A pick closes the popup first and then emits
// picked(); Escape or a click outside closes it without a choice. Outline style: a capsule
// with the surface fill and a border; quiet style: secondary text with the hover highlight.
//
// Threads: GUI thread only.
class DestinationPickerButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Style { outline, quiet };

    DestinationPickerButton(const QString &title, const QString &systemImage, Style style,
                            quorlin::wiki::DestinationPickerOffer offer, QWidget *parent = nullptr);

    Style style() const { return m_style; }
    const quorlin::wiki::DestinationPickerOffer &offer() const { return m_offer; }
    // The open popup's picker, or null while closed.
    WikiDestinationPicker *openPicker() const;
    bool isOpen() const { return openPicker() != nullptr; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void picked(const quorlin::wiki::DestinationChoice &choice);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void open();
    QFont labelFont() const;
    qreal symbolSpacing() const;
    QSizeF padding() const;

    QString m_systemImage;
    Style m_style;
    quorlin::wiki::DestinationPickerOffer m_offer;
    QPointer<QWidget> m_popup;
    design::QuorlinHoverHighlight *m_highlight = nullptr;
};

} // namespace quorlin::ui::wiki
