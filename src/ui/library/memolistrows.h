#pragma once

#include "search/searchresult.h"

#include <QWidget>

#include <optional>

namespace quorlin::ui::design {
class FadeProgress;
class PaddedLabel;
class SymbolView;
} // namespace quorlin::ui::design

namespace quorlin::ui::library {

// The rows of the memo list besides the memo rows: the chat row, a wiki match, the section
// header, a folder row and the searching indicator. Each reports its click and leaves the
// action to the list.
//
// Threads: GUI thread only.

// A full-width plain button: hover fill, a click on release inside reports the event's modifiers.
class ListButtonRow : public QWidget {
    Q_OBJECT

public:
    explicit ListButtonRow(QWidget *parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void clicked(Qt::KeyboardModifiers modifiers);
    void contextMenuRequested(const QPoint &globalPos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    qreal hoverValue() const;

private:
    design::FadeProgress *m_hover = nullptr;
    bool m_pressed = false;
};

// "‘search’ 로 대화하기" on the raised surface; 6 points of space below it.
class ChatSearchRow : public ListButtonRow {
    Q_OBJECT

public:
    explicit ChatSearchRow(const QString &appliedSearch, QWidget *parent = nullptr);
    design::PaddedLabel *label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    design::PaddedLabel *m_label = nullptr;
};

// A wiki page found for the search: the "위키" badge, title, summary, "메모 N개" and a chevron
// on the soft accent fill.
class WikiMatchRow : public ListButtonRow {
    Q_OBJECT

public:
    explicit WikiMatchRow(const search::WikiSearchResult &match, QWidget *parent = nullptr);
    design::PaddedLabel *titleLabel() const { return m_title; }
    design::PaddedLabel *countLabel() const { return m_count; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    design::PaddedLabel *m_title = nullptr;
    design::PaddedLabel *m_count = nullptr;
};

// A list section's title and number.
class ListSectionHeader : public QWidget {
    Q_OBJECT

public:
    ListSectionHeader(const QString &title, int count, QWidget *parent = nullptr);
    design::PaddedLabel *titleLabel() const { return m_title; }
    design::PaddedLabel *countLabel() const { return m_count; }

private:
    design::PaddedLabel *m_title = nullptr;
    design::PaddedLabel *m_count = nullptr;
};

// A folder of the folder view: the disclosure chevron, the check mark while selecting, the
// folder symbol, the folder's name and its memo count. A drop target while something is
// dragged over it (the list decides what it accepts).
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
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool isOnChevron(const QPointF &point) const;

    QString m_path;
    design::PaddedLabel *m_name = nullptr;
    design::SymbolView *m_check = nullptr;
    design::SymbolView *m_chevron = nullptr;
    bool m_dropHighlighted = false;
    std::optional<QPoint> m_pressAt;
};

// "비어 있어요. 메모를 여기로 끌어다 놓으세요." in the body of an expanded empty folder.
class EmptyFolderHint : public QWidget {
    Q_OBJECT

public:
    explicit EmptyFolderHint(QWidget *parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    design::PaddedLabel *m_label;
};

// "찾는 중…" beside a small spinning arc, centred in at least 160 points of height.
class SearchingIndicator : public QWidget {
    Q_OBJECT

public:
    static inline const QString text = QStringLiteral("찾는 중…");
    explicit SearchingIndicator(QWidget *parent = nullptr);
};

} // namespace quorlin::ui::library
