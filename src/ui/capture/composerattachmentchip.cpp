/*
 * Lays out one attached file as a row of symbol, name and remove button, and paints the rounded
 * fill behind them. The URL given at construction stays the chip's identity: a click on the button
 * only emits it in removeRequested, and whoever receives the signal takes the file off the list.
 */
#include "ui/capture/composerattachmentchip.h"

#include "ui/design/apptheme.h"
#include "ui/design/paddedlabel.h"
#include "ui/design/symbolview.h"
#include "ui/design/themedwidgets.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quorlin::ui::captureui {

namespace {

// A plain button that only shows its symbol.
class ChipRemoveButton : public QAbstractButton {
public:
    explicit ChipRemoveButton(QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        auto *symbol = new design::SymbolView(QStringLiteral("xmark"), 10,
                                              design::AppTheme::textSecondary, this);
        // Mouse events over the symbol go to the button beneath it, so a click on the mark itself
        // counts.
        symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(symbol);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("첨부 빼기"));
        setToolTip(QStringLiteral("첨부 빼기"));
    }

protected:
    // QAbstractButton leaves this pure virtual; the child symbol draws itself.
    void paintEvent(QPaintEvent *) override {}
};

} // namespace

ComposerAttachmentChip::ComposerAttachmentChip(const QUrl &url, QWidget *parent)
    : QWidget(parent), m_url(url)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(5);
    row->addWidget(new design::SymbolView(QStringLiteral("doc"), 10, design::AppTheme::textSecondary));
    // A path /tmp/a.pdf shows as a.pdf; one that ends in a slash gives an empty name.
    const QString name = QFileInfo(url.isLocalFile() ? url.toLocalFile() : url.path()).fileName();
    m_name = new design::PaddedLabel(
        name, design::PaddedLabel::oneLine(11, QFont::Normal, design::AppTheme::textSecondary));
    m_name->setToolTip(name);
    // The stretch hands the name all spare width, which keeps the button at the right edge.
    row->addWidget(m_name, 1);
    m_remove = new ChipRemoveButton;
    row->addWidget(m_remove);
    connect(m_remove, &QAbstractButton::clicked, this, [this] { Q_EMIT removeRequested(m_url); });
    design::followTheme(this);
}

QSize ComposerAttachmentChip::sizeHint() const
{
    // Only the hint is capped: a row that needs 500 px asks for 360, one that needs 200 keeps 200.
    QSize size = QWidget::sizeHint();
    size.setWidth(std::min(size.width(), maximumWidth));
    return size;
}

void ComposerAttachmentChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(shape, design::AppTheme::chipFill.current());
}

} // namespace quorlin::ui::captureui
