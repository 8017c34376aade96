#include "ui/design/quorlinemptystate.h"

#include "ui/design/appearance.h"
#include "ui/design/apptheme.h"
#include "ui/design/designfont.h"
#include "ui/design/symbolicons.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>

namespace quorlin::ui::design {

namespace {

// The symbol on its rounded tile.
class EmptyStateTile : public QWidget {
public:
    EmptyStateTile(const QString &symbol, QWidget *parent) : QWidget(parent), m_symbol(symbol)
    {
        setFixedSize(QuorlinEmptyState::tileSide, QuorlinEmptyState::tileSide);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), QuorlinEmptyState::tileRadius,
                            QuorlinEmptyState::tileRadius);
        painter.fillPath(path, AppTheme::subtleFill.current());
        SymbolIcons::paint(painter, QRectF(rect()), 22, m_symbol,
                           AppTheme::textTertiary.current());
    }

private:
    QString m_symbol;
};

} // namespace

// The message: centred lines at least 20.15 points apart (the font's own spacing when that is
// larger), wrapping within 320 points or the width offered when less.
class EmptyStateMessage : public QWidget {
public:
    EmptyStateMessage(const QString &text, QWidget *parent) : QWidget(parent)
    {
        m_document.setDocumentMargin(0);
        m_document.setDefaultFont(designFont(13));
        QTextCursor cursor(&m_document);
        QTextBlockFormat block;
        block.setAlignment(Qt::AlignHCenter);
        block.setLineHeight(QuorlinEmptyState::messageLineHeight, QTextBlockFormat::MinimumHeight);
        cursor.setBlockFormat(block);
        cursor.insertText(text);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setMaximumWidth(QuorlinEmptyState::messageMaxWidth);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        layoutAt(width);
        return int(std::ceil(m_document.size().height()));
    }
    QSize sizeHint() const override
    {
        return QSize(QuorlinEmptyState::messageMaxWidth,
                     heightForWidth(QuorlinEmptyState::messageMaxWidth));
    }
    // Height follows the width (heightForWidth); the minimum is only a floor for layouts.
    QSize minimumSizeHint() const override
    {
        return QSize(40, heightForWidth(QuorlinEmptyState::messageMaxWidth));
    }
    int lineCount() const
    {
        layoutAt(width());
        return m_document.firstBlock().layout()->lineCount();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        layoutAt(width());
        QPainter painter(this);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, AppTheme::textSecondary.current());
        m_document.documentLayout()->draw(&painter, context);
    }

private:
    void layoutAt(int width) const
    {
        const qreal textWidth = std::min(width, QuorlinEmptyState::messageMaxWidth);
        if (m_document.textWidth() != textWidth)
            m_document.setTextWidth(textWidth);
    }

    mutable QTextDocument m_document;
};

QuorlinEmptyState::QuorlinEmptyState(const QString &systemImage, const QString &title,
                                     const QString &message, QWidget *actions, QWidget *parent)
    : QWidget(parent), m_actions(actions)
{
    m_tile = new EmptyStateTile(systemImage, this);
    m_title = new QLabel(title, this);
    m_title->setFont(designFont(15, AppTheme::emphasisWeight));
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    m_message = new EmptyStateMessage(message, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, bottomPadding);
    column->setSpacing(spacing);
    column->addStretch(1);
    column->addWidget(m_tile, 0, Qt::AlignHCenter);
    column->addWidget(m_title);
    column->addWidget(m_message, 0, Qt::AlignHCenter);
    if (m_actions) {
        m_actions->setParent(this);
        column->addWidget(m_actions, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);

    auto applyColors = [this] {
        QPalette palette = m_title->palette();
        palette.setColor(QPalette::WindowText, AppTheme::textPrimary.current());
        m_title->setPalette(palette);
        update();
    };
    applyColors();
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, applyColors);
}

QWidget *QuorlinEmptyState::messageView() const
{
    return m_message;
}

} // namespace quorlin::ui::design
