/*
 * Shows a foldable revision history: a clickable header, a hint, and one row per entry built from
 * the local header, marker and row classes. show() is the single way in for data; it updates the
 * header and hint, drops the old rows and, if unfolded, creates new ones. Clicks and menu choices
 * only emit signals, so the display stays as it is until the owner calls show() again. Each past
 * version's menu is created in show(), used by the row and owned by it through the parent link.
 */
#include "ui/design/revisiontimeline.h"

#include "ui/design/apptheme.h"
#include "ui/design/datelabels.h"
#include "ui/design/paddedlabel.h"
#include "ui/design/quorliniconbutton.h"
#include "ui/design/symbolview.h"
#include "ui/design/themedwidgets.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace quorlin::ui::design {

namespace {

// The header: a chevron turned down while unfolded, and "갱신 이력 N"; the whole label clicks.
class HistoryHeader : public QAbstractButton {
public:
    explicit HistoryHeader(QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        m_chevron = new SymbolView(QStringLiteral("chevron.right"), 10, AppTheme::textTertiary);
        row->addWidget(m_chevron);
        m_label = new PaddedLabel(QString(), PaddedLabel::oneLine(12, QFont::Normal, AppTheme::textTertiary));
        row->addWidget(m_label);
        row->addStretch(1);
        // Runs after both children are in the layout, which has made them children of this button.
        // Mouse events then pass through them to the button; otherwise a press on the chevron or
        // the text would land on the child.
        for (QWidget *child : findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Hides QWidget::show(), so a caller needs the concrete type to reach it. The same text goes
    // to the button, to its accessible name and to the label, but only the label draws it. A count
    // of 3 gives "갱신 이력 3".
    void show(qsizetype count, bool unfolded)
    {
        const QString text = QStringLiteral("갱신 이력 ") + QString::number(count);
        setText(text);
        setAccessibleName(text);
        m_label->setText(text);
        m_chevron->setSymbol(unfolded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    // QAbstractButton leaves paintEvent pure virtual, so an override must exist; the chevron and
    // label paint themselves.
    void paintEvent(QPaintEvent *) override {}

private:
    SymbolView *m_chevron;
    PaddedLabel *m_label;
};

// The timeline dot of a row, with the line down to the next row's dot.
class TimelineMarker : public QWidget {
public:
    TimelineMarker(bool isCurrent, bool hasNext) : m_current(isCurrent), m_hasNext(hasNext)
    {
        // One fixed width for every marker keeps the dots and lines of successive rows in a single
        // vertical line.
        setFixedWidth(7);
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The default pen would add an outline and make the dot wider than 7.
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_current ? AppTheme::accent().toColor() : AppTheme::textTertiary.current());
        painter.drawEllipse(QRectF(0, 5, 7, 7));
        // The line starts at y = 12, where the dot ends (5 + 7), and spans x 3 to 4, centred on
        // the dot's 3.5. In a row 40 high it is 28 long and meets the row below.
        if (m_hasNext)
            painter.fillRect(QRectF(3, 12, 1, height() - 12), AppTheme::hairline.current());
    }

private:
    bool m_current;
    bool m_hasNext;
};

// One row: marker, "vN" ("현재"), the reason and date, and the menu of a kept revision, which
// the right click opens as well.
class HistoryRow : public QWidget {
public:
    HistoryRow(const RevisionTimeline::Entry &entry, bool hasNext, QMenu *menu)
        : m_menu(menu)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(new TimelineMarker(entry.isCurrent, hasNext));
        auto *text = new QVBoxLayout;
        // The space between rows is this margin rather than layout spacing. The marker fills the
        // row's full height, so its line also covers these 16 pixels; spacing between the rows
        // would leave a break in the line.
        text->setContentsMargins(0, 0, 0, 16);
        text->setSpacing(2);
        auto *versionRow = new QHBoxLayout;
        versionRow->setSpacing(6);
        const ThemeColor accent = AppTheme::accent();
        // The accent has one value for both schemes, so it fills both halves of the pair.
        PaddedLabel::Look versionLook =
            PaddedLabel::oneLine(13.5, AppTheme::titleWeight,
                                 entry.isCurrent ? AdaptiveColor{accent, accent} : AppTheme::textPrimary);
        versionLook.monospacedDigits = true;
        versionRow->addWidget(new PaddedLabel(QStringLiteral("v") + QString::number(entry.version), versionLook));
        if (entry.isCurrent)
            versionRow->addWidget(new PaddedLabel(QStringLiteral("현재"),
                                                  PaddedLabel::oneLine(11, QFont::Normal, AdaptiveColor{accent, accent})));
        versionRow->addStretch(1);
        text->addLayout(versionRow);
        // With a date the caption reads "label · date"; without one the separator is left out too.
        QString caption = entry.label;
        if (entry.date)
            caption += QStringLiteral(" · ") + fullDateTimeLabel(*entry.date);
        text->addWidget(new PaddedLabel(caption, PaddedLabel::oneLine(11.5, QFont::Normal, AppTheme::textTertiary)));
        row->addLayout(text, 1);
        row->addSpacing(10);
        // A null menu marks a row without actions: no button is made, and the lambda below can use
        // m_menu unchecked because it exists only in this branch.
        if (menu) {
            auto *button = new QuorlinIconButton(QStringLiteral("ellipsis"), QStringLiteral("버전 더 보기"),
                                                         IconButtonSize::small,
                                                         IconButtonTint::secondary, false,
                                                         QStringLiteral("이 버전으로 되돌리거나 삭제해요"));
            connect(button, &QAbstractButton::clicked, this,
                    [this, button] { m_menu->popup(button->mapToGlobal(QPoint(0, button->height()))); });
            row->addWidget(button, 0, Qt::AlignTop);
        }
    }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        // The button's null check does not cover this path, since a right click can reach any row.
        if (m_menu)
            m_menu->popup(event->globalPos());
    }

private:
    QMenu *m_menu;
};

} // namespace

RevisionTimeline::RevisionTimeline(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_header = new HistoryHeader;
    // Left alignment keeps the header at its own width, so the empty space to its right is not
    // clickable.
    column->addWidget(m_header, 0, Qt::AlignLeft);
    m_hint = new PaddedLabel(hintText, PaddedLabel::oneLine(11, QFont::Normal, AppTheme::textTertiary));
    m_hint->hide();
    column->addWidget(m_hint);
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(0);
    column->addLayout(m_rowsLayout);
    connect(m_header, &QAbstractButton::clicked, this, &RevisionTimeline::toggleRequested);
}

QMenu *RevisionTimeline::rowMenu(int index) const
{
    if (index < 0 || index >= m_rows.size())
        return nullptr;
    // Relies on show() having made the menu a direct child of the row. A row without a menu yields
    // null, the same answer as an index out of range.
    return m_rows[index]->findChild<QMenu *>(QString(), Qt::FindDirectChildrenOnly);
}

void RevisionTimeline::show(const QList<Entry> &entries, bool unfolded, bool hasPastVersions)
{
    // The cast holds because the constructor stores a HistoryHeader and nothing here replaces it.
    // The count covers all entries, the present version included, and is updated while folded too.
    static_cast<HistoryHeader *>(m_header)->show(entries.size(), unfolded);
    m_hint->setVisible(unfolded && hasPastVersions);
    // deleteLater: a row's menu may be the sender of the change that rebuilds the rows.
    for (QWidget *row : std::as_const(m_rows)) {
        // Deletion happens later, in the event loop; until then a visible old row would share the
        // layout with the new ones.
        row->hide();
        row->deleteLater();
    }
    // Must precede the folded return: a folded timeline then reports no rows, and rowMenu() gives
    // null for every index.
    m_rows.clear();
    if (!unfolded)
        return;
    for (int index = 0; index < entries.size(); ++index) {
        const Entry &entry = entries[index];
        QMenu *menu = nullptr;
        if (!entry.isCurrent) {
            menu = new QMenu;
            // The lambdas keep their own copy, as entries belongs to the caller and may be gone
            // when an item is chosen.
            const QString id = entry.id;
            connect(menu->addAction(restoreItemText), &QAction::triggered, this,
                    [this, id] { Q_EMIT restoreRequested(id); });
            menu->addSeparator();
            connect(menu->addAction(deleteItemText), &QAction::triggered, this,
                    [this, id] { Q_EMIT deleteRequested(id); });
        }
        // The last entry gets no line: with three entries, index 2 fails 2 < 2.
        auto *row = new HistoryRow(entry, index < entries.size() - 1, menu);
        // The row owns its menu (a popup, so its own window flags stay).
        if (menu)
            menu->setParent(row, menu->windowFlags());
        m_rowsLayout->addWidget(row);
        m_rows.append(row);
    }
}

} // namespace quorlin::ui::design
