#pragma once

#include "ui/library/listbuttonrow.h"

namespace quorlin::ui::design {
class PaddedLabel;
class SymbolView;
} // namespace quorlin::ui::design

namespace quorlin::ui::library {

// A folder of the folder view: the disclosure chevron, the check mark while selecting, the
// folder symbol, the folder's name and its memo count. A drop target while something is
// dragged over it (the list decides what it accepts).
//
// Threads: GUI thread only.
class FolderRow : public ListButtonRow {
    Q_OBJECT

public:
    FolderRow(const QString &path, int count, bool expanded, bool hasChildren, bool isSelecting,
              bool isChecked, QWidget *parent = nullptr);
    static inline const QString expandHint = QStringLiteral("누르면 펼쳐져요");
    static inline const QString collapseHint = QStringLiteral("누르면 접혀요");

    const QString &path() const { return m_path; }
    design::PaddedLabel *nameLabel() const { return m_name; }
    design::SymbolView *checkMark() const { return m_check; }
    design::SymbolView *chevron() const { return m_chevron; }
    bool isDropHighlighted() const { return m_dropHighlighted; }
    void setDropHighlighted(bool highlighted);

Q_SIGNALS:
    // The chevron was clicked: expand or collapse, in selection mode too; never a check.
    void chevronClicked();
    // The header was dragged past the start distance.
    void dragRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool isOnChevron(const QPointF &point) const;

    QString m_path;
    design::PaddedLabel *m_name = nullptr;
    design::SymbolView *m_check = nullptr;
    design::SymbolView *m_chevron = nullptr;
    bool m_dropHighlighted = false;
};

} // namespace quorlin::ui::library
