#include "ui/design/quorlinsettings.h"

#include "ui/design/appearance.h"
#include "ui/design/apptheme.h"
#include "ui/design/designfont.h"
#include "ui/design/fadeprogress.h"
#include "ui/design/paddedlabel.h"
#include "ui/design/quorlinhairline.h"
#include "ui/design/spacedtext.h"
#include "ui/design/themedwidgets.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quorlin::ui::design {

namespace {

constexpr qreal cardRadius = 11;

// The card behind the rows: raised surface with a hairline outline over it.
class SettingsCard : public QWidget {
public:
    explicit SettingsCard(QWidget *parent) : QWidget(parent)
    {
        auto *rows = new QVBoxLayout(this);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        connect(&Appearance::shared(), &Appearance::schemeChanged, this,
                qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintCard(painter, QRectF(rect()), cardRadius, AppTheme::hairline.current());
    }
};

} // namespace

QuorlinSettingsSection::QuorlinSettingsSection(const QString &label, const QList<QWidget *> &rows,
                                               QWidget *parent)
    : QWidget(parent)
{
    m_label = new PaddedLabel(
        label, PaddedLabel::oneLine(11.5, AppTheme::titleWeight, AppTheme::textTertiary, 0.345));
    m_card = new SettingsCard(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(labelGap);
    column->addWidget(m_label);
    column->addWidget(m_card);
    for (QWidget *row : rows)
        addRow(row);
    applyHidesLabel();
}

void QuorlinSettingsSection::addRow(QWidget *row)
{
    m_card->layout()->addWidget(row);
}

bool QuorlinSettingsSection::hidesLabel() const
{
    for (const QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        const QVariant value = ancestor->property(hidesLabelProperty);
        if (value.isValid())
            return value.toBool();
    }
    return false;
}

bool QuorlinSettingsSection::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        applyHidesLabel();
    return QWidget::event(event);
}

void QuorlinSettingsSection::applyHidesLabel()
{
    // A hidden widget takes no room in the layout, and the gap goes with it.
    m_label->setVisible(!hidesLabel());
}

QuorlinSettingsRow::QuorlinSettingsRow(const std::optional<QString> &title,
                                       const std::optional<QString> &caption, bool isFirst,
                                       QWidget *trailing, QWidget *parent)
    : QWidget(parent), m_trailing(trailing)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!isFirst) {
        m_hairline = new QuorlinHairline;
        column->addWidget(m_hairline);
    }

    auto *line = new QHBoxLayout;
    line->setContentsMargins(padding);
    line->setSpacing(0);
    if (title || caption) {
        auto *text = new QVBoxLayout;
        text->setContentsMargins(0, 0, 0, 0);
        text->setSpacing(3);
        if (title) {
            m_title = new PaddedLabel(*title, PaddedLabel::oneLine(13.5, AppTheme::rowTitleWeight,
                                                                   AppTheme::textPrimary, 0));
            text->addWidget(m_title);
        }
        if (caption) {
            m_caption = new SpacedText(*caption, designFont(12), captionLineHeight,
                                       [] { return AppTheme::textSecondary.current(); });
            text->addWidget(m_caption);
        }
        line->addLayout(text, 1);
        if (m_trailing) {
            line->addSpacing(minimumSpacer + spacing);
            line->addWidget(m_trailing, 0, Qt::AlignVCenter);
        }
    } else if (m_trailing) {
        // The control alone is centred, unless it asks for the whole width.
        const bool fills = m_trailing->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
        line->addWidget(m_trailing, fills ? 1 : 0, fills ? Qt::Alignment() : Qt::AlignCenter);
    }
    column->addLayout(line);
}

QuorlinToggle::QuorlinToggle(bool isOn, QWidget *parent)
    : QAbstractButton(parent), m_slide(new FadeProgress(this))
{
    setCheckable(true);
    setChecked(isOn);
    m_slide->reset(isOn);
    setFixedSize(trackSize);
    setCursor(Qt::PointingHandCursor);
    // Clicks and setChecked from outside both end up here, so both slide the knob.
    connect(this, &QAbstractButton::toggled, m_slide, &FadeProgress::setOn);
    connect(m_slide, &FadeProgress::changed, this, qOverload<>(&QWidget::update));
    followTheme(this);
}

qreal QuorlinToggle::knobPosition() const
{
    return m_slide->value();
}

void QuorlinToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal t = m_slide->value();
    const QRectF track(0, 0, trackSize.width(), trackSize.height());
    const qreal radius = track.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(track, radius, radius);
    painter.fillPath(capsule,
                     blend(AppTheme::toggleTrack.current(), AppTheme::accent().toColor(), t));

    const qreal travel = track.width() - 2 * knobInset - knobDiameter;
    const QRectF knob(knobInset + t * travel, (track.height() - knobDiameter) / 2, knobDiameter,
                      knobDiameter);
    // The knob's soft shadow: its blur radius drawn as a few fading rings below the knob.
    const AppTheme::Shadow &shadow = AppTheme::knobShadow;
    painter.setPen(Qt::NoPen);
    const int rings = 3;
    for (int ring = rings; ring >= 1; --ring) {
        const qreal grow = shadow.radius * ring / rings;
        QColor color = shadow.color.toColor();
        color.setAlphaF(float(shadow.color.opacity / rings));
        painter.setBrush(color);
        painter.drawEllipse(
            knob.translated(shadow.x, shadow.y).adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2));
    }
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
}

} // namespace quorlin::ui::design
