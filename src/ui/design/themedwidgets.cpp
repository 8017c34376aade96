#include "ui/design/themedwidgets.h"

#include "ui/design/accentcolorstore.h"
#include "ui/design/appearance.h"
#include "ui/design/apptheme.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace quorlin::ui::design {

void followTheme(QWidget *widget)
{
    QObject::connect(&AccentColorStore::shared(), &AccentColorStore::hexChanged, widget,
                     qOverload<>(&QWidget::update));
    QObject::connect(&Appearance::shared(), &Appearance::schemeChanged, widget,
                     qOverload<>(&QWidget::update));
}

namespace {

// Holds a label's text colour and puts it on the label whenever asked.
class TextColorFollower : public QObject {
public:
    TextColorFollower(QLabel *label, std::function<QColor()> color)
        : QObject(label), m_label(label), m_color(std::move(color))
    {
        setObjectName(QStringLiteral("textColorFollower"));
        connect(&AccentColorStore::shared(), &AccentColorStore::hexChanged, this, &TextColorFollower::apply);
        connect(&Appearance::shared(), &Appearance::schemeChanged, this, &TextColorFollower::apply);
    }
    void apply()
    {
        m_label->setStyleSheet(QStringLiteral("color: %1;").arg(m_color().name(QColor::HexArgb)));
    }

private:
    QLabel *m_label;
    std::function<QColor()> m_color;
};

TextColorFollower *textColorFollower(QLabel *label)
{
    return label->findChild<TextColorFollower *>(QStringLiteral("textColorFollower"), Qt::FindDirectChildrenOnly);
}

} // namespace

void followTextColor(QLabel *label, std::function<QColor()> color)
{
    delete textColorFollower(label);
    (new TextColorFollower(label, std::move(color)))->apply();
}

void paintCard(QPainter &painter, const QRectF &rect, qreal radius, const QColor &stroke)
{
    QPainterPath path;
    path.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(path, AppTheme::raisedSurface.current());
    QPen pen(stroke, 1);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.drawPath(path);
}

} // namespace quorlin::ui::design
