#pragma once

#include "storage/source.h"
#include "ui/library/rowpress.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace quorlin::ui::design {
class HoverTracker;
class PaddedLabel;
class SymbolView;
} // namespace quorlin::ui::design

namespace quorlin::ui::library {

// The row of one memo in the memo library: the check mark while selecting, the kind icon, the
// title with "처리 중" or the failure mark, the preview (at most two lines, left out when
// compact) and the details (three topic chips, two wiki chips then "+N", the folder chip, the
// facts). The fill fades in while the pointer is over it; a selected row's fill and outline win.
//
// The row acts on nothing itself: a left click reports the modifiers of its own mouse event, a
// drag past the start distance and a context-menu request are reported for the list to handle.
//
// Threads: GUI thread only.
class MemoryRowView : public QWidget {
    Q_OBJECT

public:
    struct Input {
        storage::Source source;
        bool isSelected = false;
        QStringList wikiTitles;
        std::optional<QString> folderLabel;
        bool isSelecting = false;
        bool isChecked = false;
        bool compact = false;
        QDateTime now; // the facts' day is measured against it; invalid: the current time
    };

    static constexpr int topicChipLimit = 3;
    static constexpr int wikiChipLimit = 2;
    static constexpr qreal cornerRadius = 11;
    static constexpr qreal previewLineHeight = 19.375;
    static inline const QString processingText = QStringLiteral("처리 중");
    static inline const QString failedName = QStringLiteral("처리 실패");

    explicit MemoryRowView(Input input, QWidget *parent = nullptr);

    const storage::Source &source() const { return m_input.source; }
    bool isHovered() const;

    // What the tests and screenshots look at; null when the row shows no such part.
    design::SymbolView *checkMark() const { return m_check; }
    QWidget *kindIcon() const { return m_kindIcon; }
    design::PaddedLabel *titleLabel() const { return m_title; }
    QWidget *statusMark() const { return m_status; }
    QWidget *preview() const { return m_preview; }
    QString previewText() const;
    QStringList topicChipTexts() const;
    QStringList wikiChipTexts() const;
    design::PaddedLabel *moreWikisLabel() const { return m_moreWikis; }
    QWidget *folderChip() const { return m_folderChip; }
    design::PaddedLabel *factsLabel() const { return m_facts; }
    QWidget *factsView() const { return m_factsView; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    // A left click released over the row, with the modifiers of that mouse event.
    void clicked(Qt::KeyboardModifiers modifiers);
    // The left button moved past the drag distance from its press.
    void dragRequested();
    void contextMenuRequested(const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QWidget *buildStatusMark();
    QWidget *buildDetails();

    Input m_input;
    design::HoverTracker *m_hover = nullptr;
    design::SymbolView *m_check = nullptr;
    QWidget *m_kindIcon = nullptr;
    design::PaddedLabel *m_title = nullptr;
    QWidget *m_status = nullptr;
    QWidget *m_preview = nullptr;
    QList<design::PaddedLabel *> m_topicChips;
    QList<design::PaddedLabel *> m_wikiChips;
    design::PaddedLabel *m_moreWikis = nullptr;
    QWidget *m_folderChip = nullptr;
    design::PaddedLabel *m_facts = nullptr;
    QWidget *m_factsView = nullptr;
    RowPress m_press;
};

} // namespace quorlin::ui::library
