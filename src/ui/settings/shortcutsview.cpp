#include "ui/settings/shortcutsview.h"

#include "app/shortcutcatalogue.h"
#include "platform/globalshortcuts.h"
#include "platform/settings.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/painted/paintshapes.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/painted/quorlinhairline.h"
#include "ui/design/painted/symbolview.h"
#include "ui/settings/globalshortcutrules.h"
#include "ui/settings/settingstext.h"
#include "ui/settings/shortcutgroupbox.h"
#include "ui/settings/shortcutkeycap.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace quorlin::ui::settings {

using app::ShortcutCatalogue;
using design::AppTheme;

const QString ShortcutsView::escapeText = QStringLiteral("열린 창·팝업 닫기. 쓰던 글이 있으면 먼저 물어봐요.");

namespace {

QString globalKeysText(const platform::GlobalShortcutName &name)
{
    const QString text = ShortcutCatalogue::display(platform::GlobalShortcuts::keys(name));
    return text.isEmpty() ? globalshortcutmessages::none : text;
}

} // namespace

ShortcutsView::ShortcutsView(std::function<void()> onDismiss, QWidget *parent)
    : QWidget(parent), m_onDismiss(std::move(onDismiss))
{
    setObjectName(QStringLiteral("shortcutsCard"));
    setFixedWidth(cardWidth);
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new QWidget(this);
    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(18, 12, 14, 12);
    header->setSpacing(8);
    header->addWidget(new design::SymbolView(QStringLiteral("keyboard"), 14, AppTheme::textSecondary, m_header));
    header->addWidget(settingsText(QStringLiteral("단축키"), 12.5, AppTheme::emphasisWeight, AppTheme::textPrimary, m_header));
    header->addStretch(1);
    m_close = new design::QuorlinButton(QStringLiteral("닫기"), design::QuorlinButtonStyle::outline(12.5), m_header);
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });
    header->addWidget(m_close);
    column->addWidget(m_header);
    column->addWidget(new design::QuorlinHairline(this));

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, m_close, &QAbstractButton::click);
    // A recorded or cleared global shortcut: read them again. Other stored changes (the
    // library's order, the last settings page) leave the card as it is.
    connect(&platform::Settings::notifier(), &platform::SettingsNotifier::changed, this,
            [this](const QString &key) {
                const QList<TitledGlobalShortcut> &all = titledGlobalShortcuts();
                if (std::none_of(all.cbegin(), all.cend(), [&](const TitledGlobalShortcut &shortcut) {
                        return key == platform::GlobalShortcuts::settingsKey(shortcut.name);
                    }))
                    return;
                ++m_revision;
                rebuild();
            });
    rebuild();
}

QWidget *ShortcutsView::group(const QString &title, const QString &note,
                              const QList<std::pair<QString, QString>> &rows, QWidget *parent)
{
    auto *made = new QWidget(parent);
    auto *column = new QVBoxLayout(made);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(6);
    design::PaddedLabel *titleLabel = settingsText(title, 11, AppTheme::emphasisWeight, AppTheme::textTertiary, made, 0.44);
    titleLabel->setObjectName(QStringLiteral("groupTitle"));
    heading->addWidget(titleLabel);
    if (!note.isEmpty())
        heading->addWidget(settingsText(note, 11, QFont::Normal, AppTheme::textTertiary, made));
    heading->addStretch(1);
    column->addLayout(heading);

    auto *box = new ShortcutGroupBox(made);
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(0, 0, 0, 0);
    boxColumn->setSpacing(0);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0)
            boxColumn->addWidget(new design::QuorlinHairline(box));
        auto *row = new QWidget(box);
        row->setObjectName(QStringLiteral("shortcutRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(12, 7, 12, 7);
        line->setSpacing(12);
        line->addWidget(settingsText(rows[i].first, 13, QFont::Normal, AppTheme::textPrimary, row));
        line->addStretch(1);
        line->addWidget(new ShortcutKeycap(rows[i].second, row));
        boxColumn->addWidget(row);
    }
    column->addWidget(box);
    return made;
}

void ShortcutsView::rebuild()
{
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(18, 16, 18, 18);
    column->setSpacing(20);

    QList<std::pair<QString, QString>> globalRows;
    for (const TitledGlobalShortcut &shortcut : titledGlobalShortcuts())
        globalRows.append({shortcut.title, globalKeysText(shortcut.name)});
    column->addWidget(group(QStringLiteral("화면 어디서나"), QStringLiteral("설정에서 바꿀 수 있어요."), globalRows, content));
    for (const ShortcutCatalogue::Section &section : ShortcutCatalogue::sections()) {
        QList<std::pair<QString, QString>> rows;
        for (const ShortcutCatalogue::Entry &entry : section.entries)
            rows.append({entry.label, entry.display()});
        column->addWidget(group(section.name, QString(), rows, content));
    }
    auto *escapeLine = new QHBoxLayout;
    escapeLine->setSpacing(8);
    escapeLine->addWidget(new ShortcutKeycap(QStringLiteral("esc"), content));
    escapeLine->addWidget(settingsText(escapeText, 11.5, QFont::Normal, AppTheme::textSecondary, content, 0, true), 1);
    column->addLayout(escapeLine);

    const int scrolled = m_scroll->verticalScrollBar()->value();
    if (QWidget *previous = m_scroll->takeWidget())
        previous->deleteLater();
    m_scroll->setWidget(content);
    m_scroll->verticalScrollBar()->setValue(scrolled);
    updateGeometry();
}

QList<design::PaddedLabel *> ShortcutsView::groupTitles() const
{
    QList<design::PaddedLabel *> titles;
    if (QWidget *content = m_scroll->widget())
        titles = content->findChildren<design::PaddedLabel *>(QStringLiteral("groupTitle"));
    return titles;
}

QSize ShortcutsView::sizeHint() const
{
    int content = 0;
    if (QWidget *widget = m_scroll->widget())
        content = widget->layout()->heightForWidth(cardWidth) > 0 ? widget->layout()->heightForWidth(cardWidth)
                                                                   : widget->sizeHint().height();
    const int height = m_header->sizeHint().height() + 1 + content;
    return {cardWidth, std::min(height, maxHeight)};
}

void ShortcutsView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 14, 14);
    painter.fillPath(path, AppTheme::raisedSurface.current());
    painter.setPen(QPen(AppTheme::dialogBorder.current(), 0.5));
    painter.drawPath(path);
}

// A click on the card stays with it instead of reaching the dimming behind.
void ShortcutsView::mousePressEvent(QMouseEvent *event) { event->accept(); }

} // namespace quorlin::ui::settings
