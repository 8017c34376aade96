#include "ui/library/folderpathbar.h"

#include "ui/design/apptheme.h"
#include "ui/design/designfont.h"
#include "ui/design/fadeprogress.h"
#include "ui/design/paddedlabel.h"
#include "ui/design/symbolview.h"
#include "ui/design/themedwidgets.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace quorlin::ui::library {

using design::AppTheme;

namespace {

// A plain text button with a rounded hover fill.
class PathCrumb : public QAbstractButton {
public:
    explicit PathCrumb(const QString &name) : m_hover(new design::FadeProgress(this))
    {
        setText(name);
        setToolTip(name + QStringLiteral(" 로 올라가기"));
        setFont(design::designFont(12.5));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        connect(m_hover, &design::FadeProgress::changed, this, qOverload<>(&QWidget::update));
        design::followTheme(this);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 8, metrics.height() + 4};
    }

protected:
    void enterEvent(QEnterEvent *event) override
    {
        m_hover->setOn(true);
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        m_hover->setOn(false);
        QAbstractButton::leaveEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_hover->value() > 0) {
            QColor fill = AppTheme::hoverFill.current();
            fill.setAlphaF(fill.alphaF() * m_hover->value());
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 6, 6);
            painter.fillPath(shape, fill);
        }
        painter.setPen(AppTheme::textSecondary.current());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    design::FadeProgress *m_hover;
};

} // namespace

FolderPathBar::FolderPathBar(const QString &path, Navigate navigate, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 2);
    row->setSpacing(4);
    const auto addCrumb = [&](const QString &name, const workspace::LibraryItem &item) {
        auto *crumb = new PathCrumb(name);
        connect(crumb, &QAbstractButton::clicked, this, [navigate, item] {
            if (navigate)
                navigate(item);
        });
        m_crumbs.append(crumb);
        row->addWidget(crumb);
    };
    addCrumb(QStringLiteral("전체 메모"), workspace::LibraryItem::all());
    const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < components.size(); ++i) {
        row->addWidget(new design::SymbolView(QStringLiteral("chevron.right"), 10, AppTheme::textTertiary));
        ++m_chevrons;
        if (i + 1 == components.size()) {
            m_current = new design::PaddedLabel(components.at(i),
                                                design::PaddedLabel::oneLine(12.5, AppTheme::labelWeight, AppTheme::textSecondary));
            row->addWidget(m_current);
        } else {
            addCrumb(components.at(i),
                     workspace::LibraryItem::folder(components.mid(0, i + 1).join(QLatin1Char('/'))));
        }
    }
    row->addStretch(1);
}

} // namespace quorlin::ui::library
