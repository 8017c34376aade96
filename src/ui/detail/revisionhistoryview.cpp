#include "ui/detail/revisionhistoryview.h"

#include "ui/design/apptheme.h"
#include "ui/design/datelabels.h"
#include "ui/design/designfont.h"
#include "ui/design/paddedlabel.h"
#include "ui/design/quorliniconbutton.h"
#include "ui/design/symbolview.h"
#include "ui/design/themedwidgets.h"
#include "ui/detail/editfooter.h"
#include "ui/detail/sourcedetailmodel.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace quorlin::ui::detail {

using design::AdaptiveColor;
using design::AppTheme;
using design::PaddedLabel;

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
        m_chevron = new design::SymbolView(QStringLiteral("chevron.right"), 10, AppTheme::textTertiary);
        row->addWidget(m_chevron);
        m_label = new PaddedLabel(QString(), PaddedLabel::oneLine(12, QFont::Normal, AppTheme::textTertiary));
        row->addWidget(m_label);
        row->addStretch(1);
        for (QWidget *child : findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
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
    void paintEvent(QPaintEvent *) override {}

private:
    design::SymbolView *m_chevron;
    PaddedLabel *m_label;
};

// The timeline dot of a row, with the line down to the next row's dot.
class TimelineMarker : public QWidget {
public:
    TimelineMarker(bool isCurrent, bool hasNext) : m_current(isCurrent), m_hasNext(hasNext)
    {
        setFixedWidth(7);
        design::followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_current ? AppTheme::accent().toColor() : AppTheme::textTertiary.current());
        painter.drawEllipse(QRectF(0, 5, 7, 7));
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
    HistoryRow(const SourceDetailModel::HistoryEntry &entry, bool hasNext, QMenu *menu)
        : m_menu(menu)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(new TimelineMarker(entry.isCurrent, hasNext));
        auto *text = new QVBoxLayout;
        text->setContentsMargins(0, 0, 0, 16);
        text->setSpacing(2);
        auto *versionRow = new QHBoxLayout;
        versionRow->setSpacing(6);
        const design::ThemeColor accent = AppTheme::accent();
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
        QString caption = entry.label;
        if (entry.date)
            caption += QStringLiteral(" · ") + design::fullDateTimeLabel(*entry.date);
        text->addWidget(new PaddedLabel(caption, PaddedLabel::oneLine(11.5, QFont::Normal, AppTheme::textTertiary)));
        row->addLayout(text, 1);
        row->addSpacing(10);
        if (menu) {
            auto *button = new design::QuorlinIconButton(QStringLiteral("ellipsis"), QStringLiteral("버전 더 보기"),
                                                         design::IconButtonSize::small,
                                                         design::IconButtonTint::secondary, false,
                                                         QStringLiteral("이 버전으로 되돌리거나 삭제해요"));
            connect(button, &QAbstractButton::clicked, this,
                    [this, button] { m_menu->popup(button->mapToGlobal(QPoint(0, button->height()))); });
            row->addWidget(button, 0, Qt::AlignTop);
        }
    }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        if (m_menu)
            m_menu->popup(event->globalPos());
    }

private:
    QMenu *m_menu;
};

} // namespace

RevisionHistoryView::RevisionHistoryView(SourceDetailModel &model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 26, 0, 0);
    column->setSpacing(10);
    auto *header = new HistoryHeader;
    m_header = header;
    column->addWidget(m_header, 0, Qt::AlignLeft);
    m_hint = new PaddedLabel(hintText, PaddedLabel::oneLine(11, QFont::Normal, AppTheme::textTertiary));
    column->addWidget(m_hint);
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(0);
    column->addLayout(m_rowsLayout);
    m_error = new ErrorLine(11);
    column->addWidget(m_error);
    connect(m_header, &QAbstractButton::clicked, &m_model, &SourceDetailModel::toggleHistory);
    connect(&m_model, &SourceDetailModel::changed, this, &RevisionHistoryView::sync);
    sync();
}

QMenu *RevisionHistoryView::rowMenu(int index) const
{
    if (index < 0 || index >= m_rows.size())
        return nullptr;
    return m_rows[index]->findChild<QMenu *>(QString(), Qt::FindDirectChildrenOnly);
}

void RevisionHistoryView::sync()
{
    const QList<SourceDetailModel::HistoryEntry> entries = m_model.historyEntries();
    static_cast<HistoryHeader *>(m_header)->show(entries.size(), m_model.showsHistory());
    m_hint->setVisible(m_model.showsHistory() && !m_model.revisions().isEmpty());
    // deleteLater: a row's menu may be the sender of this change.
    for (QWidget *row : std::as_const(m_rows)) {
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    if (m_model.showsHistory()) {
        for (int index = 0; index < entries.size(); ++index) {
            const auto &entry = entries[index];
            QMenu *menu = nullptr;
            if (entry.revision) {
                menu = new QMenu;
                const storage::SourceRevision revision = *entry.revision;
                QObject::connect(menu->addAction(restoreItemText), &QAction::triggered, &m_model,
                                 [this, revision] { m_model.restore(revision); });
                menu->addSeparator();
                QObject::connect(menu->addAction(deleteItemText), &QAction::triggered, &m_model,
                                 [this, revision] { m_model.askDelete(revision); });
            }
            auto *made = new HistoryRow(entry, index < entries.size() - 1, menu);
            // The row owns its menu (a popup, so its own window flags stay).
            if (menu)
                menu->setParent(made, menu->windowFlags());
            m_rowsLayout->addWidget(made);
            m_rows.append(made);
        }
    }
    m_error->setError(m_model.restoreError());
}

} // namespace quorlin::ui::detail
