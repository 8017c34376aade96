#pragma once

#include <QAbstractButton>
#include <QRectF>
#include <QString>

class QPainter;

namespace quorlin::ui::library {

// A filter chip: a capsule with an optional symbol and a text, outlined while idle, tinted with
// the accent while active. Kept at its natural size.
//
// Threads: GUI thread only.
class FilterChip : public QAbstractButton {
    Q_OBJECT

public:
    FilterChip(const QString &symbol, const QString &text, QWidget *parent = nullptr);
    void setSymbol(const QString &symbol);
    void setActive(bool active);
    bool isActive() const { return m_active; }
    // Right padding (8, or 4 when a clear button follows inside the same capsule).
    void setTrailingPadding(int padding);
    // Draw no capsule of its own (the date chip draws one around both of its buttons).
    void setBare(bool bare);
    QSize sizeHint() const override;

    // The chip's capsule inside rect: a hairline outline, or the accent's tint and outline
    // while active. Turns antialiasing on.
    static void paintCapsule(QPainter &painter, const QRectF &rect, bool active);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    bool m_active = false;
    bool m_bare = false;
    int m_trailing = 8;
};

} // namespace quorlin::ui::library
